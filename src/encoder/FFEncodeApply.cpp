// SPDX-License-Identifier: GPL-3.0-or-later
// Carries out the option steps of a record on a conversion job.
#include "FFEncodeApply.h"

#include <variant>

namespace {

// std::get throws std::bad_variant_access unless the value holds exactly the field's type, so a
// step built with an int for a field of another numeric type fails instead of converting.
template <class T>
void Store(T& AField, const TJobFieldValue& AValue) {
  AField = std::get<T>(AValue);
}

// Copies one step's value into the job member that the step's TJobField names. A field value
// without a case below leaves the job unchanged.
void AssignField(TCustomFFmpeg& AJob, const TFieldAssign& AAssign) {
  const TJobFieldValue& v = AAssign.Value;
  switch (AAssign.Field) {
    case jfMuxMaxDelay:
      return Store(AJob.Fmux_max_delay, v);
    case jfMuxPreload:
      return Store(AJob.Fmux_preload, v);
    case jfAudioDisable:
      return Store(AJob.Faudio_disable, v);
    case jfAudioVolume:
      return Store(AJob.Faudio_volume, v);
    case jfAudioLanguage:
      return Store(AJob.Faudio_language, v);
    case jfAudioSyncMethod:
      return Store(AJob.Faudio_sync_method, v);
    case jfVideoDisable:
      return Store(AJob.Fvideo_disable, v);
    case jfVideoSyncMethod:
      return Store(AJob.Fvideo_sync_method, v);
    case jfVideoLanguage:
      return Store(AJob.Fvideo_language, v);
    case jfSubtitleDisable:
      return Store(AJob.Fsubtitle_disable, v);
    case jfSubtitleLanguage:
      return Store(AJob.Fsubtitle_language, v);
    case jfInputSync:
      return Store(AJob.Finput_sync, v);
    case jfCopyTs:
      return Store(AJob.Fcopy_ts, v);
    case jfStartTime:
      return Store(AJob.Fstart_time, v);
    case jfRecordingTime:
      return Store(AJob.Frecording_time, v);
    case jfTotalOutputDuration:
      return Store(AJob.FTotalOutputDuration, v);
    case jfRecordingTimestamp:
      return Store(AJob.Frecording_timestamp, v);
    case jfOptProgramId:
      return Store(AJob.Fopt_programid, v);
  }
}

// Ownership of the job's dictionary is handed to av_dict_set and then taken back. av_dict_set
// needs a pointer to the pointer, and may create the dictionary when it is null or change its
// address when it grows, so the holder must take back whatever pointer it leaves.
void SetMetadata(TCustomFFmpeg& AJob, const TMetadataEntry& AEntry) {
  AVDictionary* dictionary = AJob.Fmetadata.release();
  FF.av_dict_set(&dictionary, AEntry.Key.c_str(), AEntry.Value.c_str(), 0);
  AJob.Fmetadata.reset(dictionary);
}

}  // namespace

// Runs the steps in list order. If one throws, the steps before it stay applied to the job and the
// rest are skipped.
void ApplyOptionSteps(TCustomFFmpeg& AJob, const std::vector<TOptionStep>& ASteps) {
  struct TVisitor {
    TCustomFFmpeg& Job;
    // The option goes by name through the job's own option handling, the same way an extended
    // option string is handled.
    void operator()(const TOptionCall& ACall) const { Job.SetExtOption(ACall.Name, ACall.Value); }
    void operator()(const TGenericCall& ACall) const {
      // Generic options are stored as name and value text only, with no check that the name is
      // known.
      Job.FOptions.set_generic_option(ACall.Name, ACall.Value);
    }
    void operator()(const TFieldAssign& AAssign) const { AssignField(Job, AAssign); }
    void operator()(const TMetadataEntry& AEntry) const { SetMetadata(Job, AEntry); }
  };
  for (const TOptionStep& step : ASteps) std::visit(TVisitor{AJob}, step);
}
