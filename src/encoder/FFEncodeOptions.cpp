// SPDX-License-Identifier: GPL-3.0-or-later
// What the fields of an options record do to a conversion job.
#include "FFEncodeOptions.h"

#include <array>

#include "FFEncodeTime.h"
#include "TextFormat.h"

namespace {

// JobFieldName indexes this table by TJobField value, so its entries must follow the enum's order
// from the first field up to jfOptProgramId.
constexpr std::array<const char*, jfOptProgramId + 1> cJobFieldNames{
    "Fmux_max_delay",
    "Fmux_preload",
    "Faudio_disable",
    "Faudio_volume",
    "Faudio_language",
    "Faudio_sync_method",
    "Fvideo_disable",
    "Fvideo_sync_method",
    "Fvideo_language",
    "Fsubtitle_disable",
    "Fsubtitle_language",
    "Finput_sync",
    "Fcopy_ts",
    "Fstart_time",
    "Frecording_time",
    "FTotalOutputDuration",
    "Frecording_timestamp",
    "Fopt_programid",
};

// Indexed by TOptionTargetType; ttIgnore names no preset.
constexpr std::array<const char*, ttDVD + 1> cTargetTypeNames{"", "vcd", "svcd", "dvd"};

// Renders a field value for OptionStepText. Floats use %g, text is quoted, and booleans read true
// or false. For example a float 1.5 gives 1.5 and the text eng gives "eng".
std::string ValueText(const TJobFieldValue& AValue) {
  struct TVisitor {
    std::string operator()(bool AFlag) const { return AFlag ? "true" : "false"; }
    std::string operator()(int ANumber) const { return std::to_string(ANumber); }
    std::string operator()(std::int64_t ANumber) const { return std::to_string(ANumber); }
    std::string operator()(float ANumber) const { return Format("%g", ANumber); }
    std::string operator()(const std::string& AText) const { return "\"" + AText + "\""; }
  };
  return std::visit(TVisitor{}, AValue);
}

// Collects the steps of one record in order.
class TStepList {
 public:
  void Option(const char* AName, const std::string& AValue) {
    FSteps.push_back(TOptionCall{AName, AValue});
  }
  // Always records the option, even for 0 or a negative value. Only GenericIfSet and Metadata drop
  // unset values.
  void Option(const char* AName, int AValue) { Option(AName, std::to_string(AValue)); }
  // Only values above zero become generic options, so 0 and negatives leave the library default in
  // place.
  void GenericIfSet(const char* AName, int AValue) {
    if (AValue > 0) FSteps.push_back(TGenericCall{AName, std::to_string(AValue)});
  }
  void Field(TJobField AField, TJobFieldValue AValue) {
    FSteps.push_back(TFieldAssign{AField, std::move(AValue)});
  }
  // Empty text adds no entry, so a blank field never overwrites metadata that the job already
  // holds.
  void Metadata(const char* AKey, const std::string& AValue) {
    if (!AValue.empty()) FSteps.push_back(TMetadataEntry{AKey, AValue});
  }
  // Numbers of 0 or below count as unset. For example Year 0 adds nothing, and Year 2001 adds
  // year=2001.
  void Metadata(const char* AKey, int AValue) {
    if (AValue > 0) Metadata(AKey, std::to_string(AValue));
  }
  // Moves the collected steps out, so each record gets a fresh list that is taken once.
  std::vector<TOptionStep> Take() { return std::move(FSteps); }

 private:
  std::vector<TOptionStep> FSteps;
};

// A negative AudioVolume leaves the job's volume unchanged. The ac and ar options are always
// passed, even when they are 0. The audio bitrate goes in only when no target preset is chosen.
void AddAudioSteps(TStepList& ASteps, const TOutputOptions& AOptions) {
  if (AOptions.DisableAudio) ASteps.Field(jfAudioDisable, true);
  if (AOptions.AudioVolume >= 0) ASteps.Field(jfAudioVolume, AOptions.AudioVolume);
  ASteps.Option("ac", AOptions.AudioChannels);
  ASteps.Option("ar", AOptions.AudioSampleRate);
  if (AOptions.AudioBitrate > 0 && AOptions.TargetType == ttIgnore)
    ASteps.Option("ab", AOptions.AudioBitrate);
  ASteps.GenericIfSet("abt", AOptions.AudioBitRateTolerance);
  ASteps.Field(jfAudioLanguage, AOptions.AudioLanguage);
  ASteps.Field(jfAudioSyncMethod, AOptions.AudioSyncMethod);
  ASteps.Option("atag", AOptions.AudioTag);
}

// Frame rate and aspect are always passed as options, and the video bitrate only without a target
// preset. The language and sync method are assigned in every case.
void AddVideoSteps(TStepList& ASteps, const TOutputOptions& AOptions) {
  if (AOptions.DisableVideo) ASteps.Field(jfVideoDisable, true);
  ASteps.Option("r", AOptions.FrameRate);
  ASteps.Option("aspect", AOptions.FrameAspectRatio);
  ASteps.GenericIfSet("g", AOptions.GroupPictureSize);
  if (AOptions.VideoBitrate > 0 && AOptions.TargetType == ttIgnore)
    ASteps.Option("vb", AOptions.VideoBitrate);
  ASteps.GenericIfSet("maxrate", AOptions.VideoMaxRate);
  ASteps.GenericIfSet("minrate", AOptions.VideoMinRate);
  ASteps.GenericIfSet("bt", AOptions.VideoBitRateTolerance);
  ASteps.GenericIfSet("bufsize", AOptions.VideoBufSize);
  ASteps.Field(jfVideoSyncMethod, AOptions.VideoSyncMethod);
  ASteps.Option("vtag", AOptions.VideoTag);
  ASteps.Field(jfVideoLanguage, AOptions.VideoLanguage);
}

void AddTimeSteps(TStepList& ASteps, const TOutputOptions& AOptions, const TLocalClock& AClock) {
  if (AOptions.TimeStart != cNoTimeValue) ASteps.Field(jfStartTime, AOptions.TimeStart);
  if (AOptions.TimeLength != cNoTimeValue) {
    ASteps.Field(jfRecordingTime, AOptions.TimeLength);
    ASteps.Field(jfTotalOutputDuration, AOptions.TimeLength);
  }
  const TDateTime stamp = AOptions.Info.TimeStamp;
  if (stamp == 0.0) {
    ASteps.Field(jfRecordingTimestamp, LocalDateTimeToUnixTime(AClock.Now, AClock.StandardOffset));
  } else if (stamp > 0.0) {
    ASteps.Field(jfRecordingTimestamp, LocalDateTimeToUnixTime(stamp, AClock.StandardOffset));
  }
}

void AddMetadataSteps(TStepList& ASteps, const TStreamInfo& AInfo) {
  ASteps.Metadata("year", AInfo.Year);
  ASteps.Metadata("track", AInfo.Track);
  ASteps.Metadata("title", AInfo.Title);
  ASteps.Metadata("author", AInfo.Author);
  ASteps.Metadata("copyright", AInfo.Copyright);
  ASteps.Metadata("comment", AInfo.Comment);
  ASteps.Metadata("album", AInfo.Album);
  ASteps.Metadata("genre", AInfo.Genre);
}

}  // namespace

// at() throws std::out_of_range for a value past jfOptProgramId rather than reading outside the
// table.
const char* JobFieldName(TJobField AField) {
  return cJobFieldNames.at(AField);
}

// Describes a step as text. For example TFieldAssign{jfAudioVolume, 256} with an int gives
// "Faudio_volume := 256", and a generic call for g with the value 12 gives "generic g=12".
std::string OptionStepText(const TOptionStep& AStep) {
  struct TVisitor {
    std::string operator()(const TOptionCall& ACall) const {
      return ACall.Name + "=" + ACall.Value;
    }
    std::string operator()(const TGenericCall& ACall) const {
      return "generic " + ACall.Name + "=" + ACall.Value;
    }
    std::string operator()(const TFieldAssign& AAssign) const {
      return std::string(JobFieldName(AAssign.Field)) + " := " + ValueText(AAssign.Value);
    }
    std::string operator()(const TMetadataEntry& AEntry) const {
      return "metadata " + AEntry.Key + "=" + AEntry.Value;
    }
  };
  return std::visit(TVisitor{}, AStep);
}

// The format option is added even when ForceFormat is empty. A ProgramID of 0 counts as set, and
// only negative values skip it.
std::vector<TOptionStep> InputRecordSteps(const TInputOptions& AOptions) {
  TStepList steps;
  steps.Option("f", AOptions.ForceFormat);
  if (AOptions.TimeStart != cNoTimeValue) steps.Field(jfStartTime, AOptions.TimeStart);
  if (AOptions.ProgramID >= 0) steps.Field(jfOptProgramId, AOptions.ProgramID);
  return steps.Take();
}

// The order of the steps here is the order ApplyOptionSteps applies them: format and mux settings,
// then audio, video, subtitles, sync, time and metadata.
std::vector<TOptionStep> OutputRecordSteps(const TOutputOptions& AOptions,
                                           const TLocalClock& AClock) {
  TStepList steps;
  steps.Option("f", AOptions.ForceFormat);
  steps.GenericIfSet("packetsize", AOptions.PacketSize);
  steps.GenericIfSet("muxrate", AOptions.MuxRate);
  if (AOptions.MuxDelay > 0) steps.Field(jfMuxMaxDelay, AOptions.MuxDelay);
  if (AOptions.MuxPreload > 0) steps.Field(jfMuxPreload, AOptions.MuxPreload);
  AddAudioSteps(steps, AOptions);
  AddVideoSteps(steps, AOptions);
  if (AOptions.DisableSubtitle) steps.Field(jfSubtitleDisable, true);
  steps.Field(jfSubtitleLanguage, AOptions.SubtitleLanguage);
  steps.Field(jfInputSync, AOptions.InputSync);
  if (AOptions.CopyTimestamp) steps.Field(jfCopyTs, true);
  AddTimeSteps(steps, AOptions, AClock);
  AddMetadataSteps(steps, AOptions.Info);
  return steps.Take();
}

// No request is made for ttIgnore. A NormType other than ntPAL or ntNTSC gives "auto", and the
// default norm is "pal" only for ntPAL, otherwise "ntsc". For example ttDVD with an unset norm and
// an ntPAL default gives dvd, auto, pal.
std::optional<TTargetRequest> TargetRecordOf(const TOutputOptions& AOptions) {
  if (AOptions.TargetType == ttIgnore) return std::nullopt;
  const char* norm = AOptions.NormType == ntPAL    ? "pal"
                     : AOptions.NormType == ntNTSC ? "ntsc"
                                                   : "auto";
  return TTargetRequest{cTargetTypeNames.at(AOptions.TargetType), norm,
                        AOptions.NormDefault == ntPAL ? "pal" : "ntsc"};
}
