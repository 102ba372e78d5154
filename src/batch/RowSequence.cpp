// SPDX-License-Identifier: GPL-3.0-or-later
// The row sequence on an encoder: task, probe facts, request, output.
#include "RowSequence.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "FFEncodeText.h"
#include "OutputPath.h"
#include "options/FFmpegOptionText.h"
#include "records/FFmpegOutputStream.h"

namespace {

TRowStart Failed(TFailure AFailure) {
  TRowStart start;
  start.Kind = TRowStart::rkFailed;
  start.Failure = std::move(AFailure);
  return start;
}

// Sets the task's output; a refusal removes the task.
TRowStart WithOutput(TFFEncoder& AEncoder, const TPathFileName& AOutput, TOutputOptions& AOptions) {
  if (AEncoder.SetOutputFile(0, AOutput, &AOptions)) return {};
  TRowStart failed = Failed(AEncoder.LastError());
  AEncoder.RemoveTask(0);
  return failed;
}

TRowStart PreparePreset(TFFEncoder& AEncoder, TFFDecoder& AProbe, const TRowOrder& AOrder,
                        const TPresetOrder& APreset) {
  const TPathFileName& input = AOrder.Inputs.front();
  // The policy is chosen now, in row order; the engine takes a free name that is none of the
  // batch's other outputs, and the next such one should it be taken when the file goes in place.
  const TOutputName output =
      RowOutputName(OutputPathOf(OutputFolderOf(APreset), input, APreset.Extension, true),
                    AOrder.Overwrite, AOrder.ReservedOutputs, AOrder.OwnEarlier);
  TInputOptions inputOptions;
  inputOptions.FileName = input;
  if (AEncoder.AddTask(input, &inputOptions) < 0) return Failed(AEncoder.LastError());
  if (!AProbe.AVLibLoaded() && !AProbe.LoadAVLib(ProgramFolder())) {
    TRowStart halted;
    halted.Kind = TRowStart::rkHalted;
    return halted;
  }
  const TProbeFacts facts = ProbeFactsOf(AProbe, input);
  TRowRequest request = BuildRowRequest(
      APreset.Selections, facts, {output.Policy, AOrder.ProtectedInputs, AOrder.ReservedOutputs});
  if (request.Failure) {
    // The unused task goes now, so that no later Stop reports it as this row's end.
    AEncoder.RemoveTask(0);
    return Failed(*request.Failure);
  }
  request.Options.KeepStopped = AOrder.KeepStopped;
  // The folder of a kept tree is made once the row is sure to write into it.
  if (!APreset.SubFolder.empty())
    if (const int error = CreateFolders(OutputFolderOf(APreset))) {
      AEncoder.RemoveTask(0);
      return Failed({fkOpenOutput, 0, "output folder",
                     OutputFolderOf(APreset) + ": " + std::strerror(error)});
    }
  TRowStart start = WithOutput(AEncoder, output.Name, request.Options);
  if (start.Kind == TRowStart::rkReady) {
    start.Expected = ExpectationOf(request.Options, facts);
    start.Expected.Bytes = EstimatedBytes(request.Options, start.Expected);
  }
  return start;
}

// The seek of an input's options: its "ss" line, or the record's start, which applies after the
// text; 0 without either.
std::int64_t InputSeekOf(const TInputOptions& AOptions) {
  if (AOptions.TimeStart != cNoTimeValue) return AOptions.TimeStart;
  std::int64_t seek = 0;
  ApplyOptionLines(AOptions.ExtOptions, true,
                   [&](const std::string& AName, const std::string& AValue) {
                     if (AName == "ss") seek = parse_time_value(AName, AValue, true);
                   });
  return seek;
}

// The input whose length the output's is measured by: the one every stream map names, the first
// with the default mapping (several inputs then give each kind the first stream they have of
// it); -1 when the maps name several inputs, or the output joins them all one after the other.
int MeasuringInput(const TFFmpeg& ATask) {
  if (ATask.FJoinMode) return -1;
  int input = 0;
  for (int i = 0; i < ATask.Fnb_stream_maps; ++i) {
    if (i > 0 && ATask.Fstream_maps[i].file_index != input) return -1;
    input = ATask.Fstream_maps[i].file_index;
  }
  return input < ATask.nb_input_files() ? input : -1;
}

// What the option text asks of the task's output, by the rule of a preset's request: the streams
// the output was made with, of the input it is measured by, from the options' start ("ss" of the
// input, which seeks, and of the output, which skips what it decodes before) for the "t" length.
// An output that is not one local file written under a temporary name (a device or FIFO, a
// protocol's address, the files a muxer opens by itself: an image pattern, segments, "tee",
// "null") or whose file is no media the probe reads back (a checksum, raw samples) is not
// probed, as is one whose length several inputs make: the check is skipped for them, neither
// failing nor passing them. A frame count, a size limit or the shortest stream end the output
// before its length: it is still compared with what was converted.
TOutputExpectation OptionTextExpectation(TFFmpeg& ATask) {
  TOutputExpectation expected;
  expected.Probed = false;
  const int input = MeasuringInput(ATask);
  if (ATask.Foutput_targets[0].Direct() ||
      !MuxerFileIsMedia(ATask.OutputContext(0)->oformat->name) || input < 0)
    return expected;
  TOutputOptions asked;
  asked.DisableVideo = asked.DisableAudio = true;
  for (int i = 0; i < ATask.Fnb_output_streams_for_file[0]; ++i) {
    const AVMediaType kind = ATask.Foutput_streams_for_file[0][i]->enc_ctx->codec_type;
    if (kind == AVMEDIA_TYPE_VIDEO) asked.DisableVideo = false;
    if (kind == AVMEDIA_TYPE_AUDIO) asked.DisableAudio = false;
  }
  const std::optional<TInputOptions>& inputOptions = ATask.InputOptions(input);
  asked.TimeStart = (inputOptions ? InputSeekOf(*inputOptions) : 0) + ATask.Fstart_time;
  if (ATask.Frecording_time != NoTimeLimit) asked.TimeLength = ATask.Frecording_time;
  expected = ExpectationOf(asked, FactsOfOpenFile(ATask.Decoder(input)));
  const bool limited = std::any_of(ATask.Fmax_frames.begin(), ATask.Fmax_frames.end(),
                                   [](int AFrames) { return AFrames != INT32_MAX; }) ||
                       ATask.Flimit_filesize != 0 || ATask.Fopt_shortest;
  if (limited) expected.Duration = -1;
  return expected;
}

TRowStart PrepareOptionText(TFFEncoder& AEncoder, const TRowOrder& AOrder,
                            const TOptionTextOrder& AText) {
  // One task holds every input and the output.
  AEncoder.SetCustomMaxFiles(static_cast<int>(AOrder.Inputs.size()) + 1);
  bool added = AEncoder.AddTask(AOrder.Inputs.front(), AText.InputOptions) >= 0;
  for (std::size_t i = 1; added && i < AOrder.Inputs.size(); ++i)
    added = AEncoder.AddInputFile(0, AOrder.Inputs[i], AText.InputOptions);
  if (!added) {
    TRowStart failed = Failed(AEncoder.LastError());
    if (AEncoder.TasksCount() > 0) AEncoder.RemoveTask(0);
    return failed;
  }
  // An existing file of the output's name is replaced only when asked.
  TOutputOptions options = OutputOptionsFromText(AText.OutputOptions);
  options.OutputPolicy = AOrder.Overwrite ? opReplace : opKeepExisting;
  options.ProtectedFiles = AOrder.ProtectedInputs;
  options.DeviceOutput = true;  // the user named the output, a device or FIFO too
  options.KeepStopped = AOrder.KeepStopped;
  TRowStart start = WithOutput(AEncoder, AText.Output, options);
  if (start.Kind == TRowStart::rkReady) start.Expected = OptionTextExpectation(AEncoder.Task(0));
  return start;
}

}  // namespace

TRowStart PrepareRow(TFFEncoder& AEncoder, TFFDecoder& AProbe, const TRowOrder& AOrder) {
  AEncoder.ClearTasks();
  if (const auto* preset = std::get_if<TPresetOrder>(&AOrder.Request))
    return PreparePreset(AEncoder, AProbe, AOrder, *preset);
  return PrepareOptionText(AEncoder, AOrder, std::get<TOptionTextOrder>(AOrder.Request));
}
