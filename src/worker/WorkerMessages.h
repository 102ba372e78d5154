// SPDX-License-Identifier: GPL-3.0-or-later
// The messages between a program and a worker process, as plain values with their fields in
// wire order. A conversion worker gets wmSetup and wmConvert, answers wmHello and wmPrepared,
// converts on wmStart and tells wmProgress, wmLog and wmEnded, then ends; Pause, Resume and Stop
// reach it at any time. A probe worker gets wmSetup, answers wmHello, then answers each wmProbe
// with wmProbed and each wmPreview with wmPreviewLines, then wmPreviewMade (wmLog lines between)
// until its channel closes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Bitmap.h"
#include "FFEncodeRecords.h"
#include "FFLog.h"
#include "FilePicture.h"
#include "RowConverter.h"
#include "RowOrder.h"
#include "RowRequest.h"
#include "WireFormat.h"

enum TWorkerMessageType : std::uint8_t {
  wmSetup = 1,     // program: TWorkerSetup
  wmConvert,       // program: TRowOrder, the row to prepare
  wmStart,         // program: start the prepared row
  wmPause,         // program: the conversion waits
  wmResume,        // program: it goes on
  wmStop,          // program: it stops (the file is finished and kept)
  wmProbe,         // program: TPathFileName, a file to probe
  wmHello,         // worker: TSandboxReport, once set up
  wmPrepared,      // worker: TWorkerPrepared
  wmProgress,      // worker: TProgressInfo
  wmLog,           // worker: TWorkerLogLine
  wmEnded,         // worker: TWorkerEnd
  wmProbed,        // worker: TWorkerProbe
  wmPreview,       // program: TPreviewOrder, a file's preview to make
  wmPreviewLines,  // worker: TWorkerPreview, its lines, the picture still to come
  wmPreviewMade,   // worker: TWorkerPreview, whole
  wmLastType = wmPreviewMade,
};

// What a worker is set up with.
struct TWorkerSetup {
  TPathFileName LibraryPath;  // the folder the FFmpeg libraries are loaded from, as the program's
  TLogLevel LogLevel = llInfo;
  int ProgressInterval = 500;  // milliseconds
  int ReadTimeout = 10000;     // milliseconds
  bool HaltOnInvalidOption = true;
  int Verbose = 1;
  bool Sandbox = true;  // confine the worker where the kernel allows it
};

// What confines a worker: the Landlock ABI it uses (0: none) and whether a seccomp filter is on,
// or why neither could be.
struct TSandboxReport {
  std::int32_t LandlockABI = 0;
  bool Seccomp = false;
  std::string Problem;  // why a part of the sandbox is missing; empty when all is on
  bool Confined() const { return LandlockABI > 0 || Seccomp; }
};

struct TWorkerLogLine {
  TLogLevel Level = llInfo;
  std::string Text;
};

// A row as the worker prepared it: how it went, and the file its output is planned as.
struct TWorkerPrepared {
  TRowStart Start;
  TPathFileName Output;
};

// The end of a row in a worker: the task's terminate notice (none when the task never ran, and
// the row ended with LastError), the worker's last failure and the output file.
struct TWorkerEnd {
  std::optional<TTerminateInfo> Task;
  TFailure LastError;
  TPathFileName Output;
};

// A probe's result: the facts, and when the file could not be opened, the probe's message.
struct TWorkerProbe {
  TProbeFacts Facts;
  std::string Error;
};

// A file's preview to make: its picture fits a square of Box pixels.
struct TPreviewOrder {
  TPathFileName File;
  std::int32_t Box = 0;
};

// A picture's pixels as TBitmap stores them: Height rows of the bitmap's row size, bottom row
// first.
struct TWorkerPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TBMPPixelFormat Format = pf24bit;
  std::string Bits;
};
TWorkerPicture WorkerPictureOf(const TBitmap& ABitmap);
// The bitmap of a picture sent; false (ABitmap untouched) when its sizes do not fit its pixels.
bool BitmapOf(const TWorkerPicture& APicture, TBitmap& ABitmap);

// A file's preview as sent: TFilePreview with its picture's pixels.
struct TWorkerPreview {
  bool Opened = false;
  std::vector<std::string> Lines;
  bool HasPicture = false;
  TWorkerPicture Picture;
  std::string Error;
};
TWorkerPreview WorkerPreviewOf(const TFilePreview& APreview);
// Fills APreview; false when its picture is unreadable.
bool FilePreviewOf(const TWorkerPreview& AReceived, TFilePreview& APreview);

// The ranges of the enumerations sent.
constexpr int WireEnumLast(TFailureKind*) {
  return fkLastKind;
}
constexpr int WireEnumLast(TLogLevel*) {
  return llDebug;
}
constexpr int WireEnumLast(TRowStart::TKind*) {
  return TRowStart::rkHalted;
}
constexpr int WireEnumLast(TBMPPixelFormat*) {
  return pf32bit;
}

// The fields of each record, in wire order.
template <class A>
void WireFields(A& AArchive, TFailure& ARecord) {
  AArchive(ARecord.Kind, ARecord.Code, ARecord.Where, ARecord.Message);
}
template <class A>
void WireFields(A& AArchive, TProgressInfo& ARecord) {
  AArchive(ARecord.TaskIndex, ARecord.FileIndex, ARecord.FrameNumber, ARecord.FPS, ARecord.Quality,
           ARecord.BitRate, ARecord.CurrentSize, ARecord.CurrentDuration, ARecord.TotalDuration);
}
template <class A>
void WireFields(A& AArchive, TTerminateInfo& ARecord) {
  AArchive(ARecord.TaskIndex, ARecord.Finished, ARecord.Exception, ARecord.Failure,
           ARecord.ConvertedDuration, ARecord.DurationEstimated);
}
template <class A>
void WireFields(A& AArchive, TOutputExpectation& ARecord) {
  AArchive(ARecord.Video, ARecord.Audio, ARecord.Duration, ARecord.Bytes, ARecord.Probed);
}
template <class A>
void WireFields(A& AArchive, TProbeFacts& ARecord) {
  AArchive(ARecord.Opened, ARecord.VideoWidth, ARecord.VideoHeight, ARecord.HasAudio,
           ARecord.HasVideo, ARecord.Duration, ARecord.FrameRateNum, ARecord.FrameRateDen,
           ARecord.Seekable);
}
template <class A>
void WireFields(A& AArchive, TPresetSelections& ARecord) {
  AArchive(ARecord.ComboText, ARecord.OutputCell, ARecord.VideoCodec, ARecord.VideoSize,
           ARecord.VideoBitrate, ARecord.VideoFramerate, ARecord.VideoFramerateRow,
           ARecord.AudioCodec, ARecord.AudioBitrate, ARecord.SamplingRate, ARecord.AudioChannels,
           ARecord.AspectRatioRow, ARecord.VolumePosition);
}
template <class A>
void WireFields(A& AArchive, TPresetOrder& ARecord) {
  AArchive(ARecord.Selections, ARecord.OutputFolder, ARecord.Extension, ARecord.SubFolder);
}
template <class A>
void WireFields(A& AArchive, TOptionTextOrder& ARecord) {
  AArchive(ARecord.InputOptions, ARecord.OutputOptions, ARecord.Output);
}
template <class A>
void WireFields(A& AArchive, TRowOrder& ARecord) {
  AArchive(ARecord.Inputs, ARecord.Request, ARecord.Overwrite, ARecord.SkipExisting,
           ARecord.DoneEarlier, ARecord.OwnEarlier, ARecord.KeepStopped, ARecord.ProtectedInputs,
           ARecord.ReservedOutputs);
}
template <class A>
void WireFields(A& AArchive, TRowStart& ARecord) {
  AArchive(ARecord.Kind, ARecord.Failure, ARecord.Expected);
}
template <class A>
void WireFields(A& AArchive, TWorkerPrepared& ARecord) {
  AArchive(ARecord.Start, ARecord.Output);
}
template <class A>
void WireFields(A& AArchive, TWorkerSetup& ARecord) {
  AArchive(ARecord.LibraryPath, ARecord.LogLevel, ARecord.ProgressInterval, ARecord.ReadTimeout,
           ARecord.HaltOnInvalidOption, ARecord.Verbose, ARecord.Sandbox);
}
template <class A>
void WireFields(A& AArchive, TSandboxReport& ARecord) {
  AArchive(ARecord.LandlockABI, ARecord.Seccomp, ARecord.Problem);
}
template <class A>
void WireFields(A& AArchive, TWorkerLogLine& ARecord) {
  AArchive(ARecord.Level, ARecord.Text);
}
template <class A>
void WireFields(A& AArchive, TWorkerEnd& ARecord) {
  AArchive(ARecord.Task, ARecord.LastError, ARecord.Output);
}
template <class A>
void WireFields(A& AArchive, TWorkerProbe& ARecord) {
  AArchive(ARecord.Facts, ARecord.Error);
}
template <class A>
void WireFields(A& AArchive, TPreviewOrder& ARecord) {
  AArchive(ARecord.File, ARecord.Box);
}
template <class A>
void WireFields(A& AArchive, TWorkerPicture& ARecord) {
  AArchive(ARecord.Width, ARecord.Height, ARecord.Format, ARecord.Bits);
}
template <class A>
void WireFields(A& AArchive, TWorkerPreview& ARecord) {
  AArchive(ARecord.Opened, ARecord.Lines, ARecord.HasPicture, ARecord.Picture, ARecord.Error);
}

// A message as a frame.
template <class R>
std::string MessageFrame(TWorkerMessageType AType, const R& ARecord) {
  return EncodeFrame(AType, WireBytes(ARecord));
}
inline std::string MessageFrame(TWorkerMessageType AType) {
  return EncodeFrame(AType, {});
}
