// SPDX-License-Identifier: GPL-3.0-or-later
// The video filter pipeline of one encoded stream.
#include "setup/FFmpegVideoFilter.h"

#include "filters/FFmpegFilterPipeline.h"
#include "setup/PixelAspect.h"

// The filter chain text in AOst.avfilter is used once and then cleared, whether Build succeeds or
// fails. On failure the source and sink handles keep whatever they held before.
int build_video_filter_graph(TObject* ASender, TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext* codec = AOst.enc_ctx.get();
  const AVCodecContext* icodec = AIst.dec_ctx.get();
  TVideoGeometry source;
  source.Width = icodec->width;
  source.Height = icodec->height;
  source.Format = icodec->pix_fmt;
  // The source gets a fixed time base of one millionth of a second instead of the decoder's own.
  source.TimeBase = {1, 1000000};
  source.SampleAspect = SourceSampleAspect(AIst);
  AOst.graph = NewVideoFilterPipeline();
  const int ret = AOst.graph->Build(ASender, AOst.avfilter, source, codec->width, codec->height,
                                    codec->pix_fmt, AOst.sws_flags);
  // Cleared before the error check, so a second call on the same stream builds without the chain
  // text.
  AOst.avfilter.clear();
  if (ret < 0) return ret;
  AOst.input_video_filter = AOst.graph->Source();
  AOst.output_video_filter = AOst.graph->Sink();
  const TVideoGeometry output = AOst.graph->Output();
  // The encoder's size is replaced by what the sink delivers, which can differ from the size asked
  // when the chain text scales the picture.
  codec->width = output.Width;
  codec->height = output.Height;
  // Without an aspect asked, pictures of an unknown one keep the shape set-up gave them.
  if (AOst.frame_aspect_ratio != 0.0f)
    codec->sample_aspect_ratio =
        FF.av_d2q(AOst.frame_aspect_ratio * codec->height / codec->width, 255);
  else if (output.SampleAspect.num)
    codec->sample_aspect_ratio = output.SampleAspect;
  // The stream and the encoder end with the same sample aspect. For example, frame_aspect_ratio
  // 1.7778 on a 720x576 output gives 1.7778*576/720 ≈ 1.4222, which av_d2q with a bound of 255
  // turns into 64/45.
  AOst.st->sample_aspect_ratio = codec->sample_aspect_ratio;
  return 0;
}
