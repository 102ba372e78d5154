// SPDX-License-Identifier: GPL-3.0-or-later
// Option handlers that shape outputs: target presets, preset files, stream ids, new streams.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FFLog.h"
#include "job/FFmpegJob.h"
#include "options/FFmpegOptionText.h"
#include "options/FFmpegValues.h"

namespace {

// The values index FrameRates, so their order must match that table.
enum TNorm { nPAL, nNTSC, nFILM };

// One target preset; empty texts are settings the target does not make.
struct TTargetPreset {
  const char* Name;
  const char* VideoCodec;
  const char* AudioCodec;
  const char* Format;
  const char* SizePAL;
  const char* SizeNTSC;  // also FILM
  const char* PixFmtPAL;
  const char* PixFmtNTSC;  // also FILM
  const char* GopPAL;
  const char* GopNTSC;  // also FILM
  const char* BitRate;
  const char* MaxRate;
  const char* MinRate;
  const char* BufSize;
  // The mpeg2video encoder's scan offset; the libraries no longer offer it as a "flags" value.
  const char* ScanOffset;
  const char* AudioBitRate;
  int SampleRate;
  const char* PacketSize;
  const char* MuxRate;
  bool ForceStereo;  // 2 channels, otherwise only mono becomes stereo
  float MuxPreload;  // 0: unchanged
  const char* Aspect;
  bool AspectOfSource;  // the aspect is the nearer of 4:3 and 16:9 to the source's shape
};

// Each row is read by apply_target; a row is found by Name, so names must stay unique.
constexpr TTargetPreset TargetPresets[] = {
    {"vcd", "mpeg1video", "mp2",     "vcd",     "352x288", "352x240", "",   "",
     "15",  "18",         "1150000", "1150000", "1150000", "327680",  "",   "224000",
     44100, "2324",       "1411200", true,      0.44f,     "4:3",     false},
    {"svcd", "mpeg2video", "mp2",     "svcd",    "480x576", "480x480", "yuv420p", "yuv420p",
     "15",   "18",         "2040000", "2516000", "0",       "1835008", "1",       "224000",
     44100,  "2324",       "",        false,     0.0f,      "4:3",     false},
    {"dvd", "mpeg2video", "ac3",      "dvd",     "720x576", "720x480", "yuv420p", "yuv420p",
     "15",  "18",         "6000000",  "9000000", "0",       "1835008", "",        "448000",
     48000, "2048",       "10080000", false,     0.0f,      "16:9",    true},
    {"dv", "", "", "dv", "720x576", "720x480", "yuv420p", "yuv411p", "",   "", "",   "",
     "",   "", "", "",   48000,     "",        "",        true,      0.0f, "", false},
    {"dv50", "", "", "dv", "720x576", "720x480", "yuv422p", "yuv422p", "",   "", "",   "",
     "",     "", "", "",   48000,     "",        "",        true,      0.0f, "", false},
};

const char* const FrameRates[] = {"25", "30000/1001", "24000/1001"};  // by TNorm

// Rounds the rate to thousandths: 30000/1001 gives 29970.03, stored as 29970. A zero denominator
// gives 0, which KnownRate rejects.
int RateTimes1000(AVRational ARate) {
  return ARate.den == 0 ? 0 : static_cast<int>(std::lround(ARate.num * 1000.0 / ARate.den));
}

// ANorm is written only on a match. 23976 maps to NTSC, so a detected rate never yields nFILM.
bool KnownRate(int ARate, TNorm& ANorm) {
  if (ARate == 25000)
    ANorm = nPAL;
  else if (ARate == 29970 || ARate == 23976)
    ANorm = nNTSC;
  else
    return false;
  return true;
}

// Tries the job's own frame rate first, then the first video input whose rate is known. Otherwise
// it uses ADefaultNorm, where any text other than "film" or "ntsc" means PAL.
TNorm AutomaticNorm(const TCustomFFmpeg& AJob, const std::string& ADefaultNorm) {
  TNorm norm = nPAL;
  if (KnownRate(RateTimes1000(AJob.Fframe_rate), norm)) return norm;
  for (int i = 0; i < AJob.Fnb_input_streams; ++i) {
    const AVStream* st = AJob.Finput_streams[i].st;
    if (st && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        KnownRate(RateTimes1000(st->r_frame_rate), norm))
      return norm;
  }
  return ADefaultNorm == "film" ? nFILM : ADefaultNorm == "ntsc" ? nNTSC : nPAL;
}

// The nearer of 4:3 and 16:9 to the display shape of the first video input (square pixels where
// the input names none); AFallback without one.
const char* NearerAspectOfSource(const TCustomFFmpeg& AJob, const char* AFallback) {
  for (int i = 0; i < AJob.Fnb_input_streams; ++i) {
    const AVStream* st = AJob.Finput_streams[i].st;
    const AVCodecParameters* par = st ? st->codecpar : nullptr;
    if (!par || par->codec_type != AVMEDIA_TYPE_VIDEO || par->width <= 0 || par->height <= 0)
      continue;
    // The stream's sample aspect wins over the codec parameters' one whenever its numerator is
    // nonzero.
    AVRational sar =
        st->sample_aspect_ratio.num ? st->sample_aspect_ratio : par->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
    const double shape = static_cast<double>(par->width) * sar.num / (par->height * sar.den);
    // For 720x576 with SAR 16:15 the shape is 768/576 = 1.333, which gives 4:3. For 720x480
    // square, 1.5 is 0.167 from 4:3 and 0.278 from 16:9, so it also gives 4:3. A tie gives 16:9.
    return std::fabs(shape - 4.0 / 3) < std::fabs(shape - 16.0 / 9) ? "4:3" : "16:9";
  }
  return AFallback;
}

// Empty preset texts are skipped, so options the preset does not make keep the user's value.
void SetIf(TCustomFFmpeg& AJob, const char* AName, const char* AValue) {
  if (*AValue) AJob.SetExtOption(AName, AValue);
}

}  // namespace

void TCustomFFmpeg::apply_target(const std::string& ATarget, const std::string& ANorm,
                                 const std::string& ADefaultNorm) {
  const TFailureStage stage(fkOption, "options");
  const TTargetPreset* preset = nullptr;
  // There is no break; with unique names, the last match is the only one.
  for (const TTargetPreset& p : TargetPresets)
    if (ATarget == p.Name) preset = &p;
  if (!preset) throw FFmpegException("Unknown target type");

  TNorm norm;
  if (ANorm == "pal") {
    norm = nPAL;
  } else if (ANorm == "ntsc") {
    norm = nNTSC;
  } else if (ANorm == "film") {
    norm = nFILM;
  } else {
    norm = AutomaticNorm(*this, ADefaultNorm);
    // The log names NTSC for FILM as well.
    if (Fverbose > 0)
      GetLogger().Log(this, llVerbose, "Assuming %s for target.", norm == nPAL ? "PAL" : "NTSC");
  }
  const bool pal = norm == nPAL;

  SetIf(*this, "vcodec", preset->VideoCodec);
  SetIf(*this, "acodec", preset->AudioCodec);
  // The format is set even for rows without codecs, such as dv.
  Flast_asked_format = preset->Format;
  SetIf(*this, "s", pal ? preset->SizePAL : preset->SizeNTSC);
  SetIf(*this, "pix_fmt", pal ? preset->PixFmtPAL : preset->PixFmtNTSC);
  // The frame rate is always set from the norm, unlike the optional settings around it.
  SetExtOption("r", FrameRates[norm]);
  SetIf(*this, "g", pal ? preset->GopPAL : preset->GopNTSC);
  SetIf(*this, "b", preset->BitRate);
  SetIf(*this, "maxrate", preset->MaxRate);
  SetIf(*this, "minrate", preset->MinRate);
  SetIf(*this, "bufsize", preset->BufSize);
  SetIf(*this, "scan_offset", preset->ScanOffset);
  SetIf(*this, "ab", preset->AudioBitRate);
  Faudio_sample_rate = preset->SampleRate;
  SetIf(*this, "packetsize", preset->PacketSize);
  SetIf(*this, "muxrate", preset->MuxRate);
  // vcd, dv and dv50 always get 2 channels. For svcd and dvd only mono is raised, so a 6-channel
  // dvd job keeps 6.
  if (preset->ForceStereo || Faudio_channels == 1) Faudio_channels = 2;
  if (preset->MuxPreload > 0.0f) Fmux_preload = preset->MuxPreload;
  // An aspect is applied only when none was asked for (a ratio of 0 means unset). For dvd, a 4:3
  // source turns the preset's 16:9 into 4:3.
  if (*preset->Aspect && Fframe_aspect_ratio == 0.0f) {
    const char* aspect =
        preset->AspectOfSource ? NearerAspectOfSource(*this, preset->Aspect) : preset->Aspect;
    SetExtOption("aspect", aspect);
    GetLogger().Log(this, llInfo, "Assuming %s for aspect ratio", aspect);
  }
}

void TCustomFFmpeg::apply_preset_file(const std::string& AOption, const std::string& AFileName) {
  const TFailureStage stage(fkOption, "options");
  // Only options starting with a, f, s or v are handled; any other option, or an empty name,
  // returns without reading anything.
  if (AOption.empty() || AFileName.empty() ||
      std::string("afsv").find(AOption[0]) == std::string::npos)
    return;
  // Only regular files: a device or pipe name would never end.
  std::error_code error;
  std::ifstream file(AFileName, std::ios::binary);
  // The error_code overload keeps filesystem errors from throwing; they count as "not found", just
  // like a failed open.
  if (!std::filesystem::is_regular_file(AFileName, error) || !file)
    throw FFmpegException(Format("Preset file \"%s\" not found", AFileName.c_str()));
  std::stringstream content;
  content << file.rdbuf();
  std::string text = TrimText(content.str());
  std::string normalised;
  // Turns CR and CRLF into LF, so getline splits lines with any of the three endings; a lone LF
  // passes through unchanged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      normalised += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      normalised += text[i];
    }
  }
  std::istringstream lines(normalised);
  for (std::string raw; std::getline(lines, raw);) {
    const std::string line = TrimText(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    // A line without "=" gets an empty value, so "key", "key=" and "=value" all raise the syntax
    // error.
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (key.empty() || value.empty())
      throw FFmpegException(Format("%s: Invalid syntax: \"%s\"", AFileName.c_str(), line.c_str()));
    const std::string lower = LowerCase(key);
    // Codec keys are stored in lower case; every other key reaches set_generic_option as written.
    if (lower == "acodec" || lower == "vcodec" || lower == "scodec" || lower == "dcodec") {
      SetExtOption(lower, value);
    } else if (const TOptionResult result = FOptions.set_generic_option(key, value);
               !result && HaltOnInvalidOption) {
      TFailure failure = *result.Rejection;
      // The file and line context is appended to the rejection's own message after a CRLF.
      failure.Message = Format(
          "%s\r\n%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
          failure.Message.c_str(), AFileName.c_str(), line.c_str(), key.c_str(), value.c_str());
      throw FFmpegException(std::move(failure));
    }
  }
}

void TCustomFFmpeg::add_stream_to_last_output(const std::string& AKind) {
  if (Fnb_output_files <= 0) throw FFmpegException("At least one output file must be specified");
  // New streams always go to the most recently added output file. An unknown kind adds nothing.
  const int slot = Fnb_output_files - 1;
  AVFormatContext* output = OutputContext(slot);
  if (AKind == "newvideo")
    new_video_stream(output, slot);
  else if (AKind == "newaudio")
    new_audio_stream(output, slot);
  else if (AKind == "newsubtitle")
    new_subtitle_stream(output, slot);
  else if (AKind == "newdata")
    new_data_stream(output, slot);
}

void TCustomFFmpeg::set_stream_id(const std::string& AOption, const std::string& AText) {
  int index = 0;
  int id = 0;
  if (!ParseStreamId(AText, index, id))
    throw FFmpegException(
        Format("Invalid value \"%s\" for option \"%s\", required syntax is \"index:value\"",
               AText.c_str(), AOption.c_str()));
  // Grows the table so that index is valid. ParseStreamId has already limited index to [0,
  // MaxStreams).
  grow_table(Fstreamid_map, Fnb_streamid_map, index + 1);
  Fstreamid_map[index] = id;
}
