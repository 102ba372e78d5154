// SPDX-License-Identifier: GPL-3.0-or-later
// The media probe: TCustomDecoder opens a media file and describes its streams; TFFDecoder is
// the component the program places.
#include "FFDecode.h"

#include <algorithm>
#include <climits>

#include "Exceptions.h"
#include "FFLog.h"
#include "FFUtils.h"
#include "FileSystem.h"
#include "LibraryURL.h"
#include "MainThread.h"
#include "ProbeReport.h"
#include "ProbeText.h"
#include "SafeDecoders.h"
#include "TextFormat.h"
#include "UnicodeProtocol.h"

namespace {

// Used for any query made while no file is open; it is reported as a warning, not an error.
constexpr const char* FileNotLoaded = "file not loaded.";

// The words of the per-kind messages ("no video stream.", "stream #%d is not audio stream.").
const char* KindName(AVMediaType AType) {
  // Any type other than video or audio is named "subtitle", the only other kind SelectStream is
  // asked for.
  switch (AType) {
    case AVMEDIA_TYPE_VIDEO:
      return "video";
    case AVMEDIA_TYPE_AUDIO:
      return "audio";
    default:
      return "subtitle";
  }
}

// The library's 64-bit values are saturated to the int range rather than wrapped. Example: a bit
// rate above INT_MAX becomes INT_MAX.
int ClampToInt(std::int64_t AValue) {
  return static_cast<int>(std::clamp<std::int64_t>(AValue, INT_MIN, INT_MAX));
}

// The library's no-timestamp marker becomes -1, so callers can test for a value below 0.
std::int64_t ValueOrUnset(std::int64_t AValue) {
  return AValue == AV_NOPTS_VALUE ? -1 : AValue;
}

// The container's "creation_time" (ISO 8601, UTC) in seconds since 1970; 0 without one.
std::int64_t CreationTime(const AVDictionary* ATags) {
  // av_parse_time with a last argument of 0 reads a date and yields microseconds; the division
  // truncates them to whole seconds. A text the library rejects also gives 0.
  std::string text = TagValue(ATags, "creation_time");
  std::int64_t micros = 0;
  if (text.empty() || FF.av_parse_time(&micros, text.c_str(), 0) < 0) return 0;
  return micros / 1000000;
}

// "year", else the first four characters of "date" ("2011-05-01").
int YearOf(const AVDictionary* ATags) {
  std::string year = TagValue(ATags, "year");
  return TagToInt(year.empty() ? TagValue(ATags, "date").substr(0, 4) : year);
}

// Language, codec, start time and duration, shared by the video and audio records; the
// stream's zero time-base denominator is replaced first so that the rescaling can work.
template <typename TInfo>
void FillStreamTimes(AVStream* AStream, TInfo& AInfo) {
  AInfo.Language = TagValue(AStream->metadata, "language");
  AInfo.CodecName = CodecDisplayName(AStream->codecpar, csDecoder);
  // This writes into the stream itself, so the repaired time base stays for later users of the
  // context. A 0/0 base becomes 0/1 and n/0 becomes n/n.
  if (AStream->time_base.den == 0)
    AStream->time_base.den = AStream->time_base.num ? AStream->time_base.num : 1;
  // The raw StartTime and Duration stay in the stream's time-base units and keep the unset marker.
  // The scaled microsecond fields are written only when the value is set.
  const AVRational micro{1, 1000000};
  AInfo.StartTime = AStream->start_time;
  if (AStream->start_time != AV_NOPTS_VALUE)
    AInfo.StartTimeScaled = FF.av_rescale_q(AStream->start_time, AStream->time_base, micro);
  AInfo.Duration = AStream->duration;
  if (AStream->duration != AV_NOPTS_VALUE)
    AInfo.DurationScaled = FF.av_rescale_q(AStream->duration, AStream->time_base, micro);
}

}  // namespace

TCustomDecoder::TCustomDecoder(TObject* AOwner) : TFFBaseComponent(AOwner) {}

// The qualified call always runs this class's CloseFile, freeing the owned context and the custom
// I/O context.
TCustomDecoder::~TCustomDecoder() {
  TCustomDecoder::CloseFile();
}

// Loading, checking and unloading all pass this same list to the loader.
TLibraries TCustomDecoder::Libraries() {
  return {avCodec, avFormat, avUtil, swScale, swResample, myUtil};
}

// The path is set on the loader before each load attempt. On failure the loader's message is kept
// in FLastErrMsg.
bool TCustomDecoder::LoadAVLib(const TPathFileName& APath) {
  FFLoader().SetLibraryPath(APath);
  if (FFLoader().Load(Libraries())) return true;
  FLastErrMsg = FFLoader().LastErrMsg();
  return false;
}

bool TCustomDecoder::AVLibLoaded() const {
  return FFLoader().Loaded(Libraries());
}

void TCustomDecoder::UnloadAVLib() {
  FFLoader().Unload(Libraries());
}

// This throws rather than returning, so LoadFile and SetFileHandle stop before touching any
// context when the core libraries are missing.
void TCustomDecoder::CheckLibrariesLoaded() const {
  if (const char* missing = MissingCoreLibraryMessage()) throw Exception(missing);
}

// Each report goes to the logger at the mapped level and also replaces FLastErrMsg, so callers
// read the last message reported.
void TCustomDecoder::ReportError(int ALevel, const std::string& AText) {
  GetLogger().Log(this, LibraryToLogLevel(ALevel), AText);
  FLastErrMsg = AText;
}

int TCustomDecoder::OpenInput(AVFormatContext*& AContext, const TPathFileName& AFileName,
                              const AVInputFormat* AFormat) {
  // Every name is opened here, by the engine's rule: a file name is the file, whatever it reads
  // like. A "unicode:" name is served by our own I/O context, which the library then leaves open
  // (custom I/O) for CloseFile to free after the context.
  const std::string url = LibraryURL(AFileName, false, AFormat && (AFormat->flags & AVFMT_NOFILE));
  // For a "unicode:" URL the custom I/O is opened first and attached as pb before
  // avformat_open_input, so the library reads through it instead of opening the name.
  if (IsUnicodeURL(url)) {
    if (int ret = OpenUnicodeIO(url, AVIO_FLAG_READ, FUnicodeIO); ret < 0) {
      // On this failure the context allocated by LoadFile is freed through the owning pointer and
      // AContext is set to null. LoadFile then sees null, as it does after a failed
      // avformat_open_input.
      TFormatContextPtr unopened(AContext);
      AContext = nullptr;
      return ret;
    }
    AContext->pb = FUnicodeIO.get();
  }
  const int ret = FF.avformat_open_input(&AContext, url.c_str(), AFormat, nullptr);
  // The file name, not its "file:" URL, is what the probe reports.
  if (ret >= 0 && url != FileNameToUTF8(AFileName)) {
    FF.av_freep(&AContext->url);
    AContext->url = FF.av_strdup(FileNameToUTF8(AFileName).c_str());
  }
  return ret;
}

bool TCustomDecoder::LoadFile(const TPathFileName& AFileName, const std::string& AFormatName) {
  // Any earlier file is closed first, so a failed load leaves the decoder with no file rather than
  // the previous one.
  CheckLibrariesLoaded();
  CloseFile();
  const AVInputFormat* format = nullptr;
  // An empty format name lets the library detect the format. A named format that is unknown fails
  // before anything is allocated.
  if (!AFormatName.empty()) {
    format = FF.av_find_input_format(AFormatName.c_str());
    if (!format) {
      FLastErrMsg = Format("Unknown input format: %s", AFormatName.c_str());
      return false;
    }
  }
  AVFormatContext* context = FF.avformat_alloc_context();
  // ENOMEM is the result only when allocation fails; otherwise OpenInput's result replaces it.
  int ret = AVERROR(ENOMEM);
  if (context) {
    // Non-blocking reads and the interrupt callback are set before opening, so both apply to the
    // open and to the stream probe.
    context->flags |= AVFMT_FLAG_NONBLOCK;
    context->interrupt_callback = LibraryInterruptCB();
    // On failure the library frees the context and sets it to null.
    ret = OpenInput(context, AFileName, format);
  }
  if (ret < 0) {
    ReportError(AV_LOG_ERROR, ffmpeg_error_text(AFileName, ret));
    // CloseFile also frees a "unicode:" I/O context that was opened, which FUnicodeIO still holds
    // after the format context is gone.
    CloseFile();
    return false;
  }
  // Ownership passes to FOwnHandle only after a successful open. FFileHandle is set before the
  // event below, so its handler and the queries see the context.
  FOwnHandle.reset(context);
  FFileHandle = context;
  DoBeforeFindStreamInfo();
  // The decoder restriction comes before avformat_find_stream_info, which may open decoders to
  // probe the streams.
  AllowOnlySafeDecoders(context);
  if (FF.avformat_find_stream_info(context, nullptr) < 0) {
    FLastErrMsg = Format("%s: could not find codec parameters", AFileName.c_str());
    CloseFile();
    return false;
  }
  // Counts and first indices are computed from the streams as probed. The forced format name is
  // recorded only on success.
  RefreshStreamInfo();
  FForceFormat = AFormatName;
  return true;
}

bool TCustomDecoder::Seekable() const {
  // The file is seekable only when an I/O context exists and reports normal seeking; a context
  // without pb never is.
  return FFileHandle && FFileHandle->pb && (FFileHandle->pb->seekable & AVIO_SEEKABLE_NORMAL);
}

void TCustomDecoder::DoBeforeFindStreamInfo() {
  if (!FOnBeforeFindStreamInfo) return;
  auto fire = [this] { FOnBeforeFindStreamInfo(this, FFileHandle); };
  // With FTriggerEventInMainThread set, a load on another thread runs the handler through
  // CallInMainThread. Otherwise it is called directly.
  if (FTriggerEventInMainThread && !IsMainThread())
    CallInMainThread(fire);
  else
    fire();
}

void TCustomDecoder::CloseFile() {
  FForceFormat.clear();
  // The owned context is freed before the custom I/O context it may read through. The counts are
  // then reset with no handle.
  FOwnHandle.reset();
  FUnicodeIO.reset();
  FFileHandle = nullptr;
  RefreshStreamInfo();
}

void TCustomDecoder::SetFileHandle(AVFormatContext* AValue) {
  // Setting the same handle again does nothing. Otherwise the current file is closed, and the new
  // context is used without being owned, so CloseFile will not free it.
  if (AValue == FFileHandle) return;
  CheckLibrariesLoaded();
  CloseFile();
  FFileHandle = AValue;
  RefreshStreamInfo();
}

void TCustomDecoder::RefreshStreamInfo() {
  // Every count and index is -1 while no file is open. With a file the counts start at 0, and the
  // first index of a kind that is absent stays -1.
  FFileSize = -1;
  FStreamCount = FProgramCount = -1;
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
  FFirstAudioStreamIndex = FFirstVideoStreamIndex = FFirstSubtitleStreamIndex = -1;
  if (!FFileHandle) return;
  std::int64_t size = FFileHandle->pb ? FF.avio_size(FFileHandle->pb) : 0;
  TPathFileName name = FileName();
  // When the I/O size is not positive and the name is an existing file, the size comes from the
  // file system. Otherwise the I/O size stands; without pb it is 0.
  FFileSize = size > 0 || name.empty() || !FileExists(name) ? size : FileSizeOf(name);
  FStreamCount = ClampToInt(FFileHandle->nb_streams);
  FProgramCount = ClampToInt(FFileHandle->nb_programs);
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
  for (int i = 0; i < FStreamCount; ++i) {
    // Each stream is counted, and i is kept as the first index of its kind only while that index
    // is still -1.
    auto count = [i](int& ACount, int& AFirst) {
      ++ACount;
      if (AFirst < 0) AFirst = i;
    };
    switch (FFileHandle->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        count(FVideoStreamCount, FFirstVideoStreamIndex);
        break;
      case AVMEDIA_TYPE_AUDIO:
        count(FAudioStreamCount, FFirstAudioStreamIndex);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        count(FSubtitleStreamCount, FFirstSubtitleStreamIndex);
        break;
      default:
        break;
    }
  }
}

TPathFileName TCustomDecoder::FileName() const {
  // The name it was opened by, as bytes (UTF-8 or not).
  return FFileHandle && FFileHandle->url ? TPathFileName(FFileHandle->url) : TPathFileName();
}

std::string TCustomDecoder::FormatName() const {
  return FFileHandle && FFileHandle->iformat ? UTF8ToText(FFileHandle->iformat->name)
                                             : std::string();
}

std::string TCustomDecoder::FormatLongName() const {
  return FFileHandle && FFileHandle->iformat ? UTF8ToText(FFileHandle->iformat->long_name)
                                             : std::string();
}

bool TCustomDecoder::IsStreamOfType(int AStreamIndex, AVMediaType AType) {
  if (!FFileHandle) {
    ReportError(AV_LOG_WARNING, FileNotLoaded);
    return false;
  }
  // The bound is FStreamCount from the last RefreshStreamInfo, not the context's live stream
  // count.
  if (AStreamIndex < 0 || AStreamIndex >= FStreamCount) {
    ReportError(AV_LOG_ERROR, Format("stream index #%d is invalid.", AStreamIndex));
    return false;
  }
  return FFileHandle->streams[AStreamIndex]->codecpar->codec_type == AType;
}

bool TCustomDecoder::IsAudioStream(int AStreamIndex) {
  return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_AUDIO);
}
bool TCustomDecoder::IsVideoStream(int AStreamIndex) {
  return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_VIDEO);
}
bool TCustomDecoder::IsSubtitleStream(int AStreamIndex) {
  return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
}

AVStream* TCustomDecoder::SelectStream(AVMediaType AType, int AStreamIndex) {
  if (!FFileHandle) {
    ReportError(AV_LOG_WARNING, FileNotLoaded);
    return nullptr;
  }
  // A negative index selects the first stream of the kind. An explicit index of the wrong kind is
  // refused with an error.
  if (AStreamIndex < 0) {
    AStreamIndex = AType == AVMEDIA_TYPE_VIDEO   ? FFirstVideoStreamIndex
                   : AType == AVMEDIA_TYPE_AUDIO ? FFirstAudioStreamIndex
                                                 : FFirstSubtitleStreamIndex;
    if (AStreamIndex < 0) {
      ReportError(AV_LOG_ERROR, Format("no %s stream.", KindName(AType)));
      return nullptr;
    }
  }
  if (AStreamIndex >= FStreamCount) {
    ReportError(AV_LOG_ERROR, Format("stream index #%d is invalid.", AStreamIndex));
    return nullptr;
  }
  AVStream* st = FFileHandle->streams[AStreamIndex];
  if (st->codecpar->codec_type != AType) {
    ReportError(AV_LOG_ERROR,
                Format("stream #%d is not %s stream.", AStreamIndex, KindName(AType)));
    return nullptr;
  }
  return st;
}

void TCustomDecoder::GetVideoStreamInfo(int AStreamIndex, TVideoStreamInfo& AInfo) {
  // The record is reset first, so on any failure the caller gets a default record.
  AInfo = TVideoStreamInfo();
  AVStream* st = SelectStream(AVMEDIA_TYPE_VIDEO, AStreamIndex);
  if (!st) return;
  FillStreamTimes(st, AInfo);
  const AVCodecParameters* par = st->codecpar;
  AInfo.BitRate = ClampToInt(par->bit_rate);
  AInfo.Height = par->height;
  AInfo.Width = par->width;
  AInfo.PixFmt = static_cast<AVPixelFormat>(par->format);
  // A 0/1 sample aspect gives 0; a zero denominator or height gives inf or NaN, never an error.
  AInfo.AspectRatio = static_cast<float>(
      par->width *
      (static_cast<double>(par->sample_aspect_ratio.num) / par->sample_aspect_ratio.den) /
      par->height);
  // The average frame rate is preferred; when either of its parts is zero, r_frame_rate is used
  // instead.
  AInfo.FrameRate =
      st->avg_frame_rate.num && st->avg_frame_rate.den ? st->avg_frame_rate : st->r_frame_rate;
}

void TCustomDecoder::GetAudioStreamInfo(int AStreamIndex, TAudioStreamInfo& AInfo) {
  AInfo = TAudioStreamInfo();
  AVStream* st = SelectStream(AVMEDIA_TYPE_AUDIO, AStreamIndex);
  if (!st) return;
  FillStreamTimes(st, AInfo);
  const AVCodecParameters* par = st->codecpar;
  AInfo.BitRate = ClampToInt(par->bit_rate);
  // The channel count is taken from ch_layout.
  AInfo.Channels = par->ch_layout.nb_channels;
  AInfo.SampleRate = par->sample_rate;
  AInfo.SampleFormat = static_cast<AVSampleFormat>(par->format);
}

void TCustomDecoder::GetSubtitleStreamInfo(int AStreamIndex, TSubtitleStreamInfo& AInfo) {
  AInfo = TSubtitleStreamInfo();
  AVStream* st = SelectStream(AVMEDIA_TYPE_SUBTITLE, AStreamIndex);
  if (!st) return;
  AInfo.Language = TagValue(st->metadata, "language");
  AInfo.CodecName = CodecDisplayName(st->codecpar, csDecoder);
}

// Passing -1 selects the first stream of that kind. Without one, an error is reported and a
// default record returned.
TVideoStreamInfo TCustomDecoder::FirstVideoStreamInfo() {
  TVideoStreamInfo info;
  GetVideoStreamInfo(-1, info);
  return info;
}

TAudioStreamInfo TCustomDecoder::FirstAudioStreamInfo() {
  TAudioStreamInfo info;
  GetAudioStreamInfo(-1, info);
  return info;
}

TSubtitleStreamInfo TCustomDecoder::FirstSubtitleStreamInfo() {
  TSubtitleStreamInfo info;
  GetSubtitleStreamInfo(-1, info);
  return info;
}

TFileStreamInfo TCustomDecoder::FileStreamInfo() {
  TFileStreamInfo info;
  if (!FFileHandle) {
    ReportError(AV_LOG_WARNING, FileNotLoaded);
    return info;
  }
  const AVDictionary* tags = FFileHandle->metadata;
  // Start time and duration are in AV_TIME_BASE units (microseconds), or -1 when unset.
  info.StartTime = ValueOrUnset(FFileHandle->start_time);
  info.Duration = ValueOrUnset(FFileHandle->duration);
  info.BitRate = ClampToInt(FFileHandle->bit_rate);
  info.TimeStamp = CreationTime(tags);
  info.Year = YearOf(tags);
  info.Track = TagToInt(TagValue(tags, "track"));
  info.Title = TagValue(tags, "title");
  info.Author = TagOrNewer(tags, "author", "artist");
  info.Copyright = TagValue(tags, "copyright");
  info.Comment = TagValue(tags, "comment");
  info.Album = TagValue(tags, "album");
  info.Genre = TagValue(tags, "genre");
  return info;
}

std::string TCustomDecoder::FileInfoText() {
  if (!FFileHandle) {
    ReportError(AV_LOG_WARNING, FileNotLoaded);
    return std::string();
  }
  TReportLines lines;
  // FileStreamInfo's own no-file check cannot fire below, since the handle is known to exist here.
  lines.push_back("File Name: " + FileName());
  lines.push_back("Format Name: " + FormatName());
  if (std::string longName = FormatLongName(); !longName.empty())
    lines.push_back("Format Long Name: " + longName);
  lines.push_back("File Size: " + FormatFileSize(FFileSize));
  TFileStreamInfo info = FileStreamInfo();
  lines.push_back("Duration: " + (info.Duration < 0 ? "N/A" : FormatTimeText(info.Duration)));
  if (info.StartTime >= 0) lines.push_back("StartTime: " + FormatSecondsText(info.StartTime));
  // Below 1 the bit rate shows N/A; otherwise it is divided by 1000 as an integer, e.g. 1500000
  // gives "1500 kb/s".
  lines.push_back(info.BitRate < 1 ? std::string("Bit Rate: N/A")
                                   : Format("Bit Rate: %d kb/s", info.BitRate / 1000));
  // Only a positive creation time is shown, formatted with the local standard-time offset.
  if (info.TimeStamp > 0)
    lines.push_back("Time Stamp: " + FormatDateTimeText(info.TimeStamp, LocalStandardOffset()));
  AppendMetadataLines(lines, FFileHandle->metadata, "");
  AppendChapterProgramAndStreamLines(lines, FFileHandle);
  std::string text;
  // Every line, the last included, ends with CR LF.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
