// SPDX-License-Identifier: GPL-3.0-or-later
// The request of one list row from the selections, what the probe found and the row's paths.
#include "RowRequest.h"

#include "FFDecode.h"
#include "LibraryURL.h"
#include "SourceFit.h"

namespace {

TRowRequest Failed(TFailureKind AKind, std::string AReason) {
  TRowRequest request;
  request.Failure = TFailure{AKind, 0, "request", std::move(AReason)};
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

// Pictures per second of the first video stream; 0 when unknown.
double FrameRateOf(const TProbeFacts& AProbe) {
  return AProbe.FrameRateNum > 0 && AProbe.FrameRateDen > 0
             ? static_cast<double>(AProbe.FrameRateNum) / AProbe.FrameRateDen
             : 0;
}

}  // namespace

TRowRequest BuildRowRequest(const TPresetSelections& ASelections, const TProbeFacts& AProbe,
                            const TRowOutput& AOutput) {
  if (!AProbe.Seekable)
    return Failed(fkRequest,
                  "This input is a stream (a pipe, FIFO or device) that cannot be read again from "
                  "its start: its conversion would miss what the probe read");
  if (AProbe.Opened && !AProbe.HasAudio) return Failed(fkNoAudio, "This file has no audio");
  const std::string probedSize =
      AProbe.Opened ? ProbedSizeText(AProbe.VideoWidth, AProbe.VideoHeight) : std::string();
  TCollectResult collected = CollectPresetSettings(ASelections, probedSize);
  if (!collected.Success) return Failed(fkRequest, collected.ErrorMsg);
  TRowRequest request;
  request.Options = std::move(collected.Options);
  FitDiscNorm(request.Options, ASelections,
              {AProbe.VideoWidth, AProbe.VideoHeight, FrameRateOf(AProbe)});
  FitOriginalSize(request.Options, ASelections);
  if (AProbe.Opened && !AProbe.HasVideo) WithoutVideo(request.Options);
  request.Options.OutputPolicy = AOutput.Policy;
  request.Options.ProtectedFiles = AOutput.ProtectedInputs;
  request.Options.ReservedNames = AOutput.ReservedOutputs;
  return request;
}

TProbeFacts ProbeFactsOf(TFFDecoder& AProbe, const TPathFileName& AInput) {
  if (!AProbe.LoadFile(AInput)) {
    TProbeFacts facts;
    // A stream the probe could not open is one still, and what it read is gone all the same.
    facts.Seekable = !IsStreamFile(AInput);
    return facts;
  }
  const TProbeFacts facts = FactsOfOpenFile(AProbe);
  AProbe.CloseFile();
  return facts;
}

TProbeFacts FactsOfOpenFile(TFFDecoder& AProbe) {
  TProbeFacts facts;
  facts.Opened = AProbe.FileHandle() != nullptr;
  if (!facts.Opened) return facts;
  facts.Seekable = AProbe.Seekable();
  // An audio file has no video stream to ask about (the probe would report its absence).
  const TVideoStreamInfo video =
      AProbe.FirstVideoStreamIndex() >= 0 ? AProbe.FirstVideoStreamInfo() : TVideoStreamInfo();
  facts.VideoWidth = video.Width;
  facts.VideoHeight = video.Height;
  facts.FrameRateNum = video.FrameRate.num;
  facts.FrameRateDen = video.FrameRate.den;
  facts.HasAudio = AProbe.FirstAudioStreamIndex() != -1;
  for (int stream = 0; stream < AProbe.StreamCount(); ++stream) {
    const bool picture =
        AProbe.FileHandle()->streams[stream]->disposition & AV_DISPOSITION_ATTACHED_PIC;
    if (AProbe.IsVideoStream(stream) && !picture) facts.HasVideo = true;
  }
  facts.Duration = AProbe.FileStreamInfo().Duration;
  return facts;
}
