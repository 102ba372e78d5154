// SPDX-License-Identifier: GPL-3.0-or-later
// Copying the set-up parameters of an unopened encoder context into a new one.
#include "setup/EncoderTemplate.h"

#include <cstring>

#include "job/FFmpegJob.h"

namespace {

// A copy of an av_malloc'ed table, nullptr for nullptr.
template <typename T>
T* TableCopy(const T* ASource, std::size_t ACount) {
  // A null source or a zero count yields nullptr, so the callers pass 0 for an absent table and
  // get no allocation.
  if (!ASource || ACount == 0) return nullptr;
  auto* copy = static_cast<T*>(FF.av_malloc(sizeof(T) * ACount));
  if (!copy) throw FFmpegException("av_malloc failed");
  std::memcpy(copy, ASource, sizeof(T) * ACount);
  return copy;
}

}  // namespace

TCodecContextPtr CopyEncoderSettings(const AVCodecContext* ASource, const AVCodec* ACodec) {
  TCodecContextPtr copy(FF.avcodec_alloc_context3(ACodec));
  if (!copy) throw FFmpegException("avcodec_alloc_context failed");
  AVCodecContext* c = copy.get();
  // This copies only the AVOption-visible generic settings. Private options need a second copy,
  // done only when the codec has a private class and both contexts actually got private data.
  if (FF.av_opt_copy(c, ASource) < 0) throw FFmpegException("av_malloc failed");
  if (ACodec && ACodec->priv_class && c->priv_data && ASource->priv_data &&
      FF.av_opt_copy(c->priv_data, ASource->priv_data) < 0)
    throw FFmpegException("av_malloc failed");
  // The fields below are filled by set-up and are not reached by av_opt_copy, so they are assigned
  // one by one.
  c->codec_type = ASource->codec_type;
  c->codec_id = ASource->codec_id;
  c->codec_tag = ASource->codec_tag;
  c->time_base = ASource->time_base;
  c->framerate = ASource->framerate;
  c->width = ASource->width;
  c->height = ASource->height;
  c->pix_fmt = ASource->pix_fmt;
  c->sample_aspect_ratio = ASource->sample_aspect_ratio;
  c->bits_per_raw_sample = ASource->bits_per_raw_sample;
  c->chroma_sample_location = ASource->chroma_sample_location;
  c->sample_fmt = ASource->sample_fmt;
  c->sample_rate = ASource->sample_rate;
  // Uninit first: av_channel_layout_copy overwrites the destination, and the layout allocated with
  // the context would otherwise leak.
  FF.av_channel_layout_uninit(&c->ch_layout);
  if (FF.av_channel_layout_copy(&c->ch_layout, &ASource->ch_layout) < 0)
    throw FFmpegException("av_malloc failed");
  // Quantisation matrices always have 64 entries when present.
  c->intra_matrix = TableCopy(ASource->intra_matrix, ASource->intra_matrix ? 64 : 0);
  c->inter_matrix = TableCopy(ASource->inter_matrix, ASource->inter_matrix ? 64 : 0);
  c->rc_override = TableCopy(ASource->rc_override, ASource->rc_override_count);
  // Keeps the count consistent with the table: 0 when the source had no overrides.
  c->rc_override_count = c->rc_override ? ASource->rc_override_count : 0;
  if (ASource->subtitle_header) {
    // Copies one byte past subtitle_header_size, so the source buffer must have that byte
    // allocated.
    c->subtitle_header = TableCopy(ASource->subtitle_header, ASource->subtitle_header_size + 1);
    c->subtitle_header_size = ASource->subtitle_header_size;
  }
  return copy;
}
