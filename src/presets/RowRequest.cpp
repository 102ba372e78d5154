// SPDX-License-Identifier: GPL-3.0-or-later
// The request of one list row from the selections, what the probe found and the row's paths.
#include "RowRequest.h"

#include "FFDecode.h"
#include "SourceFit.h"

namespace {

// The request keeps default Options; only Failure and its reason are set.
TRowRequest Failed(TRowFailure AFailure, std::string AReason) {
  TRowRequest request;
  request.Failure = AFailure;
  request.FailureReason = std::move(AReason);
  return request;
}

// A source without video gives the output no video: the request's video fields go back to the
// record's defaults, so none describes a picture.
void WithoutVideo(TOutputOptions& AOptions) {
  const TOutputOptions defaults;
  AOptions.DisableVideo = true;
  AOptions.VideoCodec = defaults.VideoCodec;
  AOptions.VideoTag = defaults.VideoTag;
  AOptions.FrameSize = defaults.FrameSize;
  AOptions.FrameRate = defaults.FrameRate;
  AOptions.FrameAspectRatio = defaults.FrameAspectRatio;
  AOptions.VideoBitrate = defaults.VideoBitrate;
}

}  // namespace

TRowRequest BuildRowRequest(const TPresetSelections& ASelections, const TProbeFacts& AProbe,
                            const TRowOutput& AOutput) {
  // An input that could not be opened is not refused here. It goes on with an empty probed size,
  // so CollectPresetSettings gives 640x480, and the audio and video checks below are skipped.
  if (AProbe.Opened && !AProbe.HasAudio) return Failed(rfNoAudio, "This file has no audio");
  const std::string probedSize =
      AProbe.Opened ? ProbedSizeText(AProbe.VideoWidth, AProbe.VideoHeight) : std::string();
  TCollectResult collected = CollectPresetSettings(ASelections, probedSize);
  if (!collected.Success) return Failed(rfBadNumber, collected.ErrorMsg);
  TRowRequest request;
  request.Options = std::move(collected.Options);
  // The disc norm is fitted before the original size is rounded. The video fields are reset last,
  // so neither fit leaves a frame size or rate in an output that has no video.
  FitDiscNorm(request.Options, ASelections,
              {AProbe.VideoWidth, AProbe.VideoHeight, AProbe.VideoFrameRate});
  FitOriginalSize(request.Options, ASelections);
  if (AProbe.Opened && !AProbe.HasVideo) WithoutVideo(request.Options);
  // With Overwrite an existing output is replaced; otherwise a free name is taken. The inputs
  // still waiting in the batch are passed as files the output must not hit.
  request.Options.OutputPolicy = AOutput.Overwrite ? opReplace : opFreeName;
  request.Options.ProtectedFiles = AOutput.PendingInputs;
  return request;
}

// When the file cannot be opened the facts keep their defaults. Otherwise the decoder is closed
// before returning, so AProbe holds no file afterwards.
TProbeFacts ProbeFactsOf(TFFDecoder& AProbe, const TPathFileName& AInput) {
  TProbeFacts facts;
  facts.Opened = AProbe.LoadFile(AInput);
  if (!facts.Opened) return facts;
  const TVideoStreamInfo video = AProbe.FirstVideoStreamInfo();
  facts.VideoWidth = video.Width;
  facts.VideoHeight = video.Height;
  // A rate with a zero part is left at its default rather than divided. FitDiscNorm then treats a
  // rate of 0 or less as unknown.
  if (video.FrameRate.num > 0 && video.FrameRate.den > 0)
    facts.VideoFrameRate = av_q2d(video.FrameRate);
  facts.HasAudio = AProbe.FirstAudioStreamIndex() != -1;
  // Attached pictures such as cover art are video streams to the probe but do not count as video.
  // An audio file with cover art therefore gets an output without video.
  for (int stream = 0; stream < AProbe.StreamCount(); ++stream) {
    const bool picture =
        AProbe.FileHandle()->streams[stream]->disposition & AV_DISPOSITION_ATTACHED_PIC;
    if (AProbe.IsVideoStream(stream) && !picture) facts.HasVideo = true;
  }
  facts.Duration = AProbe.FileStreamInfo().Duration;
  AProbe.CloseFile();
  return facts;
}
