// SPDX-License-Identifier: GPL-3.0-or-later
// The video filter pipeline: building the segments and moving pictures through the stages.
#include "filters/FFmpegFilterPipeline.h"

#include "FFLog.h"
#include "TextFormat.h"
#include "filters/FFmpegFilterChain.h"

namespace {

// What a configured sink delivers: the geometry the next stage receives.
TVideoGeometry GeometryOfSink(AVFilterContext* ASink) {
  TVideoGeometry g;
  g.Width = FF.av_buffersink_get_w(ASink);
  g.Height = FF.av_buffersink_get_h(ASink);
  g.Format = static_cast<AVPixelFormat>(FF.av_buffersink_get_format(ASink));
  g.TimeBase = FF.av_buffersink_get_time_base(ASink);
  g.FrameRate = FF.av_buffersink_get_frame_rate(ASink);
  g.SampleAspect = FF.av_buffersink_get_sample_aspect_ratio(ASink);
  return g;
}

// Frees through avfilter_inout_free, which takes the pointer's address and frees the whole list
// starting at it.
struct TInOutDeleter {
  void operator()(AVFilterInOut* p) const { FF.avfilter_inout_free(&p); }
};
using TInOutPtr = std::unique_ptr<AVFilterInOut, TInOutDeleter>;

// Builds a one-entry AVFilterInOut for pad 0 of AFilter under AName; the name is a copy owned by
// the entry. It gives null when the allocation fails, and the caller checks for that.
TInOutPtr NamedEnd(const char* AName, AVFilterContext* AFilter) {
  TInOutPtr end(FF.avfilter_inout_alloc());
  if (!end) return end;
  end->name = FF.av_strdup(AName);
  end->filter_ctx = AFilter;
  end->pad_idx = 0;
  end->next = nullptr;
  return end;
}

// The chain text between ALast (open output "in") and the sink (open input "out").
int InsertChain(AVFilterGraph* AGraph, const std::string& AChain, AVFilterContext* ALast,
                AVFilterContext* ASink) {
  // The parser joins a chain text without labels to an open output named "in" and an open input
  // named "out": here, ALast's output pad and the sink's input pad.
  TInOutPtr outputs = NamedEnd("in", ALast);
  TInOutPtr inputs = NamedEnd("out", ASink);
  if (!outputs || !inputs) return AVERROR(ENOMEM);
  // avfilter_graph_parse_ptr takes the lists and rewrites the pointers. Whatever it hands back is
  // owned again at the resets below, so it is freed on every return.
  AVFilterInOut* in = inputs.release();
  AVFilterInOut* out = outputs.release();
  const int ret = FF.avfilter_graph_parse_ptr(AGraph, AChain.c_str(), &in, &out, nullptr);
  inputs.reset(in);
  outputs.reset(out);
  return ret;
}

// The parts of the chain: library texts around the native filters (one text when there is none).
struct TChainParts {
  // Texts always holds one more entry than Natives: text i comes before native i, and the last
  // text follows the last native. Any text may be empty.
  std::vector<std::string> Texts;
  std::vector<const TChainFilter*> Natives;
};

}  // namespace

// Each segment is its own graph: a "buffer" source described by AInput, optionally a scale, the
// chain text, and a "buffersink" limited to AFormats. The segment is kept only when every step
// succeeds, so FSegments holds configured graphs only.
int TVideoFilterPipeline::BuildSegment(const std::string& AText, const TVideoGeometry& AInput,
                                       bool AScale, int AWidth, int AHeight,
                                       const std::vector<AVPixelFormat>& AFormats, int ASwsFlags) {
  TSegment segment;
  segment.Graph.reset(FF.avfilter_graph_alloc());
  AVFilterGraph* graph = segment.Graph.get();
  if (!graph) return AVERROR(ENOMEM);
  // Named options: libavfilter 8 reads positional ones in its own option order.
  const std::string args =
      Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", AInput.Width,
             AInput.Height, AInput.Format, AInput.TimeBase.num, AInput.TimeBase.den,
             AInput.SampleAspect.num, AInput.SampleAspect.den);
  int ret = FF.avfilter_graph_create_filter(&segment.Source, FF.avfilter_get_by_name("buffer"),
                                            "src", args.c_str(), nullptr, graph);
  if (ret < 0) return ret;
  // The sink is allocated rather than created, so that "pix_fmts" can be set before
  // avfilter_init_str initialises it.
  segment.Sink =
      FF.avfilter_graph_alloc_filter(graph, FF.avfilter_get_by_name("buffersink"), "out");
  if (!segment.Sink) return AVERROR(ENOMEM);
  // The option is a binary array whose size is in bytes. For example, one format gives
  // sizeof(AVPixelFormat) bytes.
  ret = FF.av_opt_set_bin(
      segment.Sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(AFormats.data()),
      static_cast<int>(AFormats.size() * sizeof(AVPixelFormat)), AV_OPT_SEARCH_CHILDREN);
  if (ret < 0 || (ret = FF.avfilter_init_str(segment.Sink, nullptr)) < 0) return ret;

  AVFilterContext* last = segment.Source;
  // Only the first segment scales (Build passes AScale for i == 0), and only when the size really
  // changes.
  if (AScale && (AWidth != AInput.Width || AHeight != AInput.Height)) {
    AVFilterContext* scale = nullptr;
    const std::string scaleArgs = Format("%d:%d:sws_flags=%d", AWidth, AHeight, ASwsFlags);
    ret = FF.avfilter_graph_create_filter(&scale, FF.avfilter_get_by_name("scale"), "scale",
                                          scaleArgs.c_str(), nullptr, graph);
    if (ret < 0 || (ret = FF.avfilter_link(last, 0, scale, 0)) < 0) return ret;
    last = scale;
  }
  // These sws flags reach the scale filters the library inserts by itself to convert formats
  // between filters.
  graph->scale_sws_opts = FF.av_strdup(Format("flags=0x%X", ASwsFlags).c_str());
  // An empty text links straight to the sink; AText == "" would not parse as a chain.
  ret = AText.empty() ? FF.avfilter_link(last, 0, segment.Sink, 0)
                      : InsertChain(graph, AText, last, segment.Sink);
  // Configuring negotiates the formats and sizes. Only after this do the sink's getters give the
  // geometry GeometryOfSink reads.
  if (ret < 0 || (ret = FF.avfilter_graph_config(graph, nullptr)) < 0) return ret;
  FSegments.push_back(std::move(segment));
  return 0;
}

// The chain is split into library texts and native filters. Then segment 0, stage 0, segment 1 and
// so on are built in turn, each from the geometry the one before puts out, which leaves one more
// segment than stages.
int TVideoFilterPipeline::Build(TObject* ASender, const std::string& AChain,
                                const TVideoGeometry& ASource, int AWidth, int AHeight,
                                AVPixelFormat AFormat, int ASwsFlags) {
  FSegments.clear();
  FStages.clear();
  const TChainSplit split = SplitFilterChain(AChain);
  TChainParts parts;
  // This is the text before any native filter; each native opens a new one.
  parts.Texts.emplace_back();
  bool labels = split.HasSemicolon;
  for (const TChainFilter& f : split.Filters) {
    labels = labels || f.HasLabel;
    if (FindNativeFilter(f.Name)) {
      parts.Natives.push_back(&f);
      parts.Texts.emplace_back();
    } else if (!f.Text.empty()) {
      std::string& text = parts.Texts.back();
      text += (text.empty() ? "" : ",") + f.Text;
    }
  }
  if (parts.Natives.empty()) {
    // The original text is passed on rather than the rejoined one, so labels, ";" and quoting
    // reach the parser unchanged.
    parts.Texts = {AChain};  // the library parses a chain of its own filters as written
  } else if (labels) {
    GetLogger().Log(ASender, llError, "filter '%s' can only be used in a simple filter chain",
                    parts.Natives.front()->Name.c_str());
    return AVERROR(EINVAL);
  }

  TVideoGeometry geometry = ASource;
  for (std::size_t i = 0; i < parts.Texts.size(); ++i) {
    const bool last = i + 1 == parts.Texts.size();
    const TNativeFilterInfo* native = last ? nullptr : FindNativeFilter(parts.Natives[i]->Name);
    // A sink before a native filter offers only that filter's formats, so the picture arrives in
    // one it can take.
    const std::vector<AVPixelFormat> formats =
        last ? std::vector<AVPixelFormat>{AFormat} : native->Formats;
    if (int ret =
            BuildSegment(parts.Texts[i], geometry, i == 0, AWidth, AHeight, formats, ASwsFlags);
        ret < 0)
      return ret;
    // The next stage, or the next segment's "buffer", is described by what this sink delivers
    // after configuration.
    geometry = GeometryOfSink(FSegments.back().Sink);
    if (last) break;
    std::unique_ptr<TNativeVideoFilter> stage = native->Create(parts.Natives[i]->Args);
    if (!stage) return AVERROR(EINVAL);
    TVideoGeometry output = geometry;
    // A stage may change the geometry: for example, rotate by 90 turns 640x480 into 480x640. The
    // next segment's source is built from that output.
    if (int ret = stage->Configure(geometry, output); ret < 0) return ret;
    geometry = output;
    FStages.push_back(std::move(stage));
  }
  return 0;
}

TVideoGeometry TVideoFilterPipeline::Output() const {
  return GeometryOfSink(Sink());
}

// With flags 0, the source takes each frame's reference, and the emptied frames are then dropped.
int TVideoFilterPipeline::FeedSegment(std::size_t ASegment, std::vector<TFramePtr>& AFrames) {
  for (TFramePtr& frame : AFrames) {
    const int ret = FF.av_buffersrc_add_frame_flags(FSegments[ASegment].Source, frame.get(), 0);
    if (ret < 0) return ret;
  }
  AFrames.clear();
  return 0;
}

// Stage i drains sink i and feeds segment i+1 before the loop moves on, so one pass carries
// pictures from segment AFrom through to the last sink. EAGAIN and EOF both end a sink's draining.
int TVideoFilterPipeline::Propagate(std::size_t AFrom) {
  for (std::size_t i = AFrom; i < FStages.size(); ++i) {
    std::vector<TFramePtr> produced;
    for (;;) {
      TFramePtr frame(FF.av_frame_alloc());
      if (!frame) return AVERROR(ENOMEM);
      const int ret = FF.av_buffersink_get_frame(FSegments[i].Sink, frame.get());
      if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
      if (ret < 0) return ret;
      if (int r = FStages[i]->Filter(std::move(frame), produced); r < 0) return r;
    }
    if (int ret = FeedSegment(i + 1, produced); ret < 0) return ret;
  }
  return 0;
}

int TVideoFilterPipeline::Push(const AVFrame* AFrame) {
  // AV_BUFFERSRC_FLAG_KEEP_REF makes the source take its own reference, which leaves the caller's
  // frame unchanged; the const_cast relies on that.
  const int ret = FF.av_buffersrc_add_frame_flags(Source(), const_cast<AVFrame*>(AFrame),
                                                  AV_BUFFERSRC_FLAG_KEEP_REF);
  return ret < 0 ? ret : Propagate(0);
}

int TVideoFilterPipeline::Pull(TFramePtr& AFrame) {
  AFrame.reset(FF.av_frame_alloc());
  if (!AFrame) return AVERROR(ENOMEM);
  const int ret = FF.av_buffersink_get_frame(Sink(), AFrame.get());
  // On EAGAIN, EOF or an error the caller gets null, not an empty frame.
  if (ret < 0) AFrame.reset();
  return ret;
}

// The segments end in order. Segment i+1 is sent its end only on the next turn, after everything
// stage i still held has been fed into it. The last segment has no stage after it, so the loop
// stops once its end is sent.
int TVideoFilterPipeline::Flush() {
  for (std::size_t i = 0; i < FSegments.size(); ++i) {
    if (int ret = FF.av_buffersrc_add_frame_flags(FSegments[i].Source, nullptr, 0); ret < 0)
      return ret;
    if (i == FStages.size()) break;
    if (int ret = Propagate(i); ret < 0) return ret;
    // Propagate moved segment i's pictures on; the stage now gives what it still holds.
    std::vector<TFramePtr> rest;
    if (int ret = FStages[i]->Flush(rest); ret < 0) return ret;
    if (int ret = FeedSegment(i + 1, rest); ret < 0) return ret;
  }
  return 0;
}

void TVideoFilterPipelineDelete::operator()(TVideoFilterPipeline* APipeline) const {
  delete APipeline;
}

TVideoFilterPipelinePtr NewVideoFilterPipeline() {
  return TVideoFilterPipelinePtr(new TVideoFilterPipeline());
}
