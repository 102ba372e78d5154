// Conversions whose outputs were once wrong, each output read back for what was wrong: text
// subtitles re-encoded (header, each event's start and end, a start time), bit rates.
#include <algorithm>
#include <cmath>
#include <functional>

#include "EngineMediaSupport.h"
#include "options/FFmpegOptionText.h"

namespace {

struct TEvent {
  double Start, End;  // seconds
  bool operator==(const TEvent&) const = default;
};

std::ostream& operator<<(std::ostream& AOut, const TEvent& AEvent) {
  return AOut << "[" << AEvent.Start << ", " << AEvent.End << "]";
}

// One stream of an output file as read back: its codec and every packet's timing.
struct TStreamRead {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  std::string Codec;   // the codec's name ("ass", "subrip", "mp3")
  std::string Header;  // extradata as text
  std::int64_t BitRate = 0;
  std::vector<double> Pts;     // seconds, in file order
  std::vector<TEvent> Events;  // packet start and end
};

struct TFileRead {
  std::string Format;
  double Seconds = -1;
  std::vector<TStreamRead> Streams;

  const TStreamRead* First(AVMediaType AKind) const {
    for (const TStreamRead& s : Streams)
      if (s.Kind == AKind) return &s;
    return nullptr;
  }
};

TFileRead ReadOutput(const std::string& AFile) {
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
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const AVCodecParameters* par = ic->streams[i]->codecpar;
    TStreamRead s;
    s.Kind = par->codec_type;
    const AVCodecDescriptor* descriptor = FF.avcodec_descriptor_get(par->codec_id);
    s.Codec = descriptor ? descriptor->name : "";
    if (par->extradata)
      s.Header.assign(reinterpret_cast<const char*>(par->extradata), par->extradata_size);
    s.BitRate = par->bit_rate;
    file.Streams.push_back(s);
  }
  const TPacketPtr pkt(FF.av_packet_alloc());
  while (FF.av_read_frame(ic.get(), pkt.get()) >= 0) {
    const AVStream* st = ic->streams[pkt->stream_index];
    TStreamRead& s = file.Streams.at(pkt->stream_index);
    const double base = av_q2d(st->time_base);
    if (pkt->pts != AV_NOPTS_VALUE) {
      s.Pts.push_back(pkt->pts * base);
      s.Events.push_back({pkt->pts * base, (pkt->pts + pkt->duration) * base});
    }
    FF.av_packet_unref(pkt.get());
  }
  return file;
}

// Rounded to milliseconds, as containers keep them.
std::vector<TEvent> Rounded(const std::vector<TEvent>& AEvents) {
  std::vector<TEvent> result;
  for (const TEvent& e : AEvents)
    result.push_back({std::round(e.Start * 1000) / 1000, std::round(e.End * 1000) / 1000});
  return result;
}

class ProbedConversions : public MediaTest {
 protected:
  // Runs one job on this thread: the input, the output's option text, the output. False with a
  // test failure when the job could not be set up or failed.
  bool Convert(TFixture AInput, const std::string& AOptions, const std::string& AOutput) {
    Job = std::make_unique<TCustomFFmpeg>(4);
    const auto set = [this](const std::string& n, const std::string& v) {
      Job->SetExtOption(n, v);
    };
    if (!Job->add_input_file(FixturePath(AInput))) {
      ADD_FAILURE() << Job->LastErrMsg();
      return false;
    }
    ApplyOptionLines(AOptions, true, set);
    if (Job->add_output_file(AOutput, false) < 0) {
      ADD_FAILURE() << Job->LastErrMsg();
      return false;
    }
    Job->StartConvert(false);
    EXPECT_FALSE(Job->FatalException()) << Job->FatalMessage();
    return !Job->FatalException();
  }
};

// The input's events from a start time on, moved as the start time moves every stream.
std::vector<TEvent> EventsFrom(const std::vector<TEvent>& AEvents, double AStart) {
  std::vector<TEvent> result;
  for (const TEvent& e : AEvents)
    if (e.Start >= AStart) result.push_back({e.Start - AStart, e.End - AStart});
  return Rounded(result);
}

void ExpectSubtitles(const TFileRead& AOut, const char* ACodec,
                     const std::vector<TEvent>& AEvents) {
  const TStreamRead* s = AOut.First(AVMEDIA_TYPE_SUBTITLE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Codec, ACodec);
  EXPECT_EQ(Rounded(s->Events), AEvents);
  if (std::string(ACodec) == "ass") {
    EXPECT_EQ(s->Header.rfind("[Script Info]", 0), 0u) << s->Header;
  }
}

// An output read back with the warnings its conversion logged.
struct TConverted {
  TFileRead Out;
  std::vector<std::string> Warnings;

  bool Warned(const std::string& AText) const {
    return std::any_of(Warnings.begin(), Warnings.end(),
                       [&](const std::string& w) { return w.find(AText) != std::string::npos; });
  }
};

struct TCase {
  const char* What;
  TFixture Input;
  const char* Options;
  const char* Output;
  std::function<void(const TConverted& AConverted)> Check;
};

}  // namespace
