// SPDX-License-Identifier: GPL-3.0-or-later
// An output file read back with the bare demuxer: its streams, every packet's timing, and what
// each stream says of its pictures or sound.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "FFLoad.h"
#include "FFOwners.h"

struct TEvent {
  double Start, End;  // seconds
  bool operator==(const TEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& AOut, const TEvent& AEvent) {
  return AOut << "[" << AEvent.Start << ", " << AEvent.End << "]";
}

// One stream of an output file as read back: its codec and every packet's timing.
struct TStreamRead {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  std::string Codec;   // the codec's name ("ass", "subrip", "mp3")
  std::string Header;  // extradata as text
  std::int64_t BitRate = 0;
  int Width = 0, Height = 0;
  double DisplayAspect = 0;  // width x sample aspect / height; the stream's aspect when it has one
  AVFieldOrder FieldOrder = AV_FIELD_UNKNOWN;
  std::vector<double> Pts;     // seconds (the container's start not taken off), in file order
  std::vector<TEvent> Events;  // packet start and end

  // The earliest packet time, seconds.
  double First() const {
    return Pts.empty() ? std::numeric_limits<double>::quiet_NaN()
                       : *std::min_element(Pts.begin(), Pts.end());
  }
};

struct TFileRead {
  std::string Format;
  double Seconds = -1;
  double Start = 0;  // the container's start time, seconds
  std::vector<TStreamRead> Streams;

  const TStreamRead* First(AVMediaType AKind) const {
    for (const TStreamRead& s : Streams)
      if (s.Kind == AKind) return &s;
    return nullptr;
  }
};

inline TFileRead ReadOutput(const std::string& AFile) {
  TFileRead file;
  AVFormatContext* opened = nullptr;
  if (FF.avformat_open_input(&opened, AFile.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << AFile;
    return file;
  }
  const TInputFormatPtr ic(opened);
  if (FF.avformat_find_stream_info(ic.get(), nullptr) < 0) ADD_FAILURE() << "no stream info";
  file.Format = ic->iformat->name;
  file.Seconds = ic->duration == AV_NOPTS_VALUE ? -1 : ic->duration / 1e6;
  file.Start = ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time / 1e6;
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const AVStream* st = ic->streams[i];
    const AVCodecParameters* par = st->codecpar;
    TStreamRead s;
    s.Kind = par->codec_type;
    const AVCodecDescriptor* descriptor = FF.avcodec_descriptor_get(par->codec_id);
    s.Codec = descriptor ? descriptor->name : "";
    if (par->extradata)
      s.Header.assign(reinterpret_cast<const char*>(par->extradata), par->extradata_size);
    s.BitRate = par->bit_rate;
    s.Width = par->width;
    s.Height = par->height;
    const AVRational sar =
        st->sample_aspect_ratio.num ? st->sample_aspect_ratio : par->sample_aspect_ratio;
    if (par->height > 0) s.DisplayAspect = par->width * (sar.num ? av_q2d(sar) : 1.0) / par->height;
    s.FieldOrder = par->field_order;
    file.Streams.push_back(s);
  }
  const TPacketPtr pkt(FF.av_packet_alloc());
  while (FF.av_read_frame(ic.get(), pkt.get()) >= 0) {
    const AVStream* st = ic->streams[pkt->stream_index];
    TStreamRead& s = file.Streams.at(pkt->stream_index);
    const double base = av_q2d(st->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) {
      const double pts = pkt->pts * base;
      s.Pts.push_back(pts);
      s.Events.push_back({pts, pts + pkt->duration * base});
    }
    FF.av_packet_unref(pkt.get());
  }
  return file;
}

// Rounded to milliseconds, as containers keep them.
inline std::vector<TEvent> Rounded(const std::vector<TEvent>& AEvents) {
  std::vector<TEvent> result;
  for (const TEvent& e : AEvents)
    result.push_back({std::round(e.Start * 1000) / 1000, std::round(e.End * 1000) / 1000});
  return result;
}
