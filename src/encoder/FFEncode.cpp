// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder component: task list, records into job options, running the tasks, their events.
#include "FFEncode.h"

#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "FFEncodeApply.h"
#include "FFEncodeOptions.h"
#include "FFEncodeText.h"
#include "FFEncodeTime.h"
#include "FFLog.h"
#include "MainThread.h"
#include "ProbeText.h"
#include "TextFormat.h"
#include "options/FFmpegOptionText.h"

namespace {

// Acquires a lock; a main thread that has to wait keeps serving the main-thread calls, since
// the holder may be a worker handing an event to the main thread.
template <class TLock>
class TServingLock {
 public:
  // Retries try_lock until it succeeds. On the main thread each miss waits up to 10 ms and runs
  // queued main-thread calls, so a worker that holds the lock while its event waits for the main
  // thread can finish and release it. Other threads sleep 1 ms per miss.
  explicit TServingLock(TLock& ALock) : FLock(ALock) {
    while (!FLock.try_lock()) {
      if (IsMainThread())
        WaitForMainThreadCalls(std::chrono::milliseconds(10));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The constructor only returns once it holds the lock, so this unlock always matches one
  // acquisition.
  ~TServingLock() { FLock.unlock(); }
  TServingLock(const TServingLock&) = delete;
  TServingLock& operator=(const TServingLock&) = delete;

 private:
  TLock& FLock;
};

// Gathers the record's codec for each stream kind, its file preset, frame size and video filters:
// the defaults the stream option queue collects along with the option text.
TStreamDefaults StreamDefaultsOf(const TOutputOptions& AOptions) {
  return {AOptions.AudioCodec, AOptions.VideoCodec, AOptions.SubtitleCodec, AOptions.DataCodec,
          AOptions.FilePreset, AOptions.FrameSize,  AOptions.VideoFilters};
}

// Must run inside a catch handler, because the bare throw rethrows the exception being handled.
// Its text is logged as an error and the exception is then dropped; a non-standard exception is
// logged as "Unknown exception".
void LogHandlerFailure(TObject* ASender) {
  try {
    throw;
  } catch (const std::exception& e) {
    GetLogger().Log(ASender, llError, e.what());
  } catch (...) {
    GetLogger().Log(ASender, llError, "Unknown exception");
  }
}

}  // namespace

// The component owns its decoder, made with the component as owner; the destructor destroys it
// last.
TCustomEncoder::TCustomEncoder(TObject* AOwner)
    : TFFBaseComponent(AOwner), FDecoder(std::make_unique<TFFDecoder>(this)) {}

TCustomEncoder::~TCustomEncoder() {
  // No task reaches the component any more, and no new task starts.
  FPendingTasks = 0;
  // A detached task counts as silenced, so from here on each Do... method returns at once for any
  // event the task still raises.
  for (int i = 0; i < FFFmpegList.Count(); ++i) FFFmpegList.Items(i).Detach();
  // With each handler emptied, the Do... methods that check their handler copy find none and
  // return before building an event.
  Assign(FOnAudioHook, {});
  Assign(FOnBeforeFindStreamInfo, {});
  Assign(FOnProgress, {});
  Assign(FOnTerminate, {});
  Assign(FOnPreviewBitmap, {});
  Assign(FOnInputVideoHook, {});
  Assign(FOnOutputVideoHook, {});
  Assign(FOnInputFrameHook, {});
  Assign(FOnOutputFrameHook, {});
  // Through each family's lock, so that an event being delivered completes first.
  { TServingLock lock(FAudioHookLock); }
  { TServingLock lock(FPreviewLock); }
  { TServingLock lock(FVideoHookLock); }
  { TServingLock lock(FFrameHookLock); }
  { TServingLock lock(FFindStreamLock); }
  { TServingLock lock(FProgressLock); }
  { TServingLock lock(FTerminateLock); }
  // Notifications on their way are dropped.
  FTerminateThread.Cancel();
  // Every task stops and waits.
  FFFmpegList.Clear();
  // Reset only after the task list is cleared.
  FDecoder.reset();
}

// Loading, checking and unloading all use this one set, so the three always refer to the same
// libraries.
TLibraries TCustomEncoder::Libraries() {
  return TLibraries::All();
}

// The path is set before loading. On failure FLastError gets a libraries failure carrying the
// loader's message.
bool TCustomEncoder::LoadAVLib(const TPathFileName& APath) {
  FFLoader().SetLibraryPath(APath);
  if (FFLoader().Load(Libraries())) return true;
  FLastError = {fkLibraries, 0, "loading", FFLoader().LastErrMsg()};
  return false;
}

bool TCustomEncoder::AVLibLoaded() const {
  return FFLoader().Loaded(Libraries());
}

void TCustomEncoder::UnloadAVLib() {
  FFLoader().Unload(Libraries());
}

// Guards calls that change the task list or its options. The message names AName, so Start reports
// "Cannot StartTask while working.".
void TCustomEncoder::CheckNotWorking(const char* AName) const {
  if (FWorking) throw Exception(Format("Cannot %s while working.", AName));
}

std::unique_ptr<TFFmpeg> TCustomEncoder::NewTask(int AMaxFiles) {
  return std::make_unique<TFFmpeg>(AMaxFiles, this);
}

// Only a TFFmpeg that has been detached is silenced. Any other sender, including null (for which
// dynamic_cast yields null), still has its events handled.
bool TCustomEncoder::Silenced(TObject* ASender) {
  const auto* task = dynamic_cast<const TFFmpeg*>(ASender);
  return task && !task->Attached();
}

// ---- tasks and their inputs ------------------------------------------------------------------

void TCustomEncoder::ApplyInputRecord(TFFmpeg& ATask, int ASlot, TInputOptions& AOptions,
                                      const TPathFileName& AFileName) {
  // The record is changed in place: an empty FileName takes the given name, and the record is
  // stored in the slot before anything is applied.
  if (AOptions.FileName.empty()) AOptions.FileName = AFileName;
  ATask.SetInputOptions(ASlot, AOptions);
  // The record's own settings are applied after its option text lines, so they come last for this
  // input.
  ATask.ApplyOptionLines(AOptions.ExtOptions, true);
  ApplyOptionSteps(ATask, InputRecordSteps(AOptions));
}

bool TCustomEncoder::OpenInput(TFFmpeg& ATask, const TPathFileName& AFileName) {
  // The slot is the input count before the add, so it is the index of the input this call opens.
  const int slot = ATask.nb_input_files();
  ATask.SetReadTimeout(FReadTimeout);
  if (!ATask.add_input_file(AFileName)) {
    // The task's error becomes the component's, so the caller can read it through LastError.
    FLastError = ATask.LastError();
    return false;
  }
  // The slot's decoder is handed the context the task opened, so FactsOfOpenFile can read that
  // input without opening it again.
  ATask.Decoder(slot).SetFileHandle(ATask.Finput_files[slot].ctx.get());
  return true;
}

void TCustomEncoder::ConnectTask(TFFmpeg& ATask) {
  ATask.SetOnProgress([this](TObject* ASender, int AFileIndex, int AFrameNumber, int AFPS,
                             float AQuality, float ABitRate, std::int64_t ACurrentSize,
                             std::int64_t ACurrentDuration, std::int64_t ATotalDuration) {
    DoProgress(ASender, AFileIndex, AFrameNumber, AFPS, AQuality, ABitRate, ACurrentSize,
               ACurrentDuration, ATotalDuration);
  });
  // The raw pointer stays valid when AddTask moves the owning pointer into the list, because the
  // task object itself does not move.
  TFFmpeg* task = &ATask;
  ATask.SetOnTerminate([this, task](TObject* ASender) {
    // The job has closed its inputs: the probes must not describe them any more.
    task->ReleaseDecoders();
    DoTerminate(ASender);
  });
}

int TCustomEncoder::AddTask(const TPathFileName& AFileName, PInputOptions AOptions) {
  // The check sits outside the try, so its exception reaches the caller rather than becoming
  // FLastError.
  CheckNotWorking("AddTask");
  // Until it is added to the list the task is owned here, so every early return of -1 destroys it.
  std::unique_ptr<TFFmpeg> task = NewTask(FCustomMaxFiles);
  try {
    task->HaltOnInvalidOption = FHaltOnInvalidOption;
    task->SetParent(this);
    task->Fverbose = FVerbose;
    TPostHooks hooks;
    if (FPreview) hooks.Include(phPreview);
    if (FPreviewBitmap) hooks.Include(phBitmap);
    task->SetPostHooks(hooks);
    task->SetOnBeforeFindStreamInfo([this](TObject* ASender, AVFormatContext* AContext) {
      DoBeforeFindStreamInfo(ASender, AContext);
    });
    task->SetOnPreviewBitmap(
        [this](TObject* ASender, TBitmap* ABitmap, int AFrameNumber, std::int64_t APTS) {
          DoPreviewBitmap(ASender, ABitmap, AFrameNumber, APTS);
        });
    // The input record is applied before the input is opened, so its options take part in the
    // open.
    if (AOptions) ApplyInputRecord(*task, task->nb_input_files(), *AOptions, AFileName);
    if (!OpenInput(*task, AFileName)) return -1;
    ConnectTask(*task);
    FFFmpegList.Add(std::move(task));
    return FFFmpegList.Count() - 1;
  } catch (const std::exception&) {
    // Any standard exception raised while setting options or opening becomes an option failure,
    // and the call returns -1.
    FLastError = FailureOf(std::current_exception(), fkOption);
    return -1;
  }
}

int TCustomEncoder::AddTask(const TPathFileName& AFileName, const std::string& AExtOptions) {
  TInputOptions options = InputOptionsFromText(AExtOptions);
  return AddTask(AFileName, &options);
}

bool TCustomEncoder::AddInputFile(int ATaskIndex, const TPathFileName& AFileName,
                                  PInputOptions AOptions) {
  CheckNotWorking("AddInputFile");
  TFFmpeg& task = FFFmpegList.Items(ATaskIndex);
  // A task accepts inputs only up to its file limit. PrepareOptionText raises that limit to the
  // number of inputs plus one before it adds them.
  if (task.nb_input_files() >= task.MaxFiles()) {
    FLastError = {fkRequest, 0, "open input",
                  Format("max input files %d reached", task.MaxFiles())};
    return false;
  }
  const int slot = task.nb_input_files();
  try {
    task.HaltOnInvalidOption = FHaltOnInvalidOption;
    // The slot's options are reset when no record is given, and again when the open fails, so a
    // later add into the same slot starts from empty options.
    if (AOptions)
      ApplyInputRecord(task, slot, *AOptions, AFileName);
    else
      task.ResetInputOptions(slot);
    if (OpenInput(task, AFileName)) return true;
    task.ResetInputOptions(slot);
    return false;
  } catch (const std::exception&) {
    FLastError = FailureOf(std::current_exception(), fkOption);
    return false;
  }
}

bool TCustomEncoder::AddInputFile(int ATaskIndex, const TPathFileName& AFileName,
                                  const std::string& AExtOptions) {
  TInputOptions options = InputOptionsFromText(AExtOptions);
  return AddInputFile(ATaskIndex, AFileName, &options);
}

// ---- outputs ---------------------------------------------------------------------------------

void TCustomEncoder::ApplyOutputRecord(TFFmpeg& ATask, int ASlot, TOutputOptions& AOptions,
                                       const TPathFileName& AFileName, TStreamOptionQueue& AQueue) {
  const auto set = [&ATask](const std::string& AName, const std::string& AValue) {
    ATask.SetExtOption(AName, AValue);
  };
  if (AOptions.FileName.empty()) AOptions.FileName = AFileName;
  ATask.SetOutputOptions(ASlot, AOptions);
  // The output policy, device flag, protected files, reserved names and keep-stopped flag are
  // copied to the task before SetOutputFile calls add_output_file.
  ATask.Foutput_policy = AOptions.OutputPolicy;
  ATask.Foutput_devices = AOptions.DeviceOutput;
  ATask.Fprotected_files = AOptions.ProtectedFiles;
  ATask.Freserved_names = AOptions.ReservedNames;
  ATask.Fkeep_stopped = AOptions.KeepStopped;
  // The queue is filled from the record's defaults and its option text. It supplies the codecs and
  // preset file before the text lines and record steps, and the frame size and video filters after
  // them.
  AQueue.Collect(StreamDefaultsOf(AOptions), AOptions.ExtOptions);
  // A record that names a target has it applied before the codecs and the text lines.
  if (const auto target = TargetRecordOf(AOptions))
    ATask.apply_target(target->Type, target->Norm, target->DefaultNorm);
  for (const char* codec : {"acodec", "vcodec", "scodec", "dcodec"})
    set(codec, AQueue.Default(codec));
  ATask.apply_preset_file("fpre", AQueue.Default("fpre"));
  ATask.ApplyOptionLines(AOptions.ExtOptions, false);
  // The record steps are given the local time and standard offset as read at this call.
  ApplyOptionSteps(ATask,
                   OutputRecordSteps(AOptions, TLocalClock{LocalNow(), LocalStandardOffset()}));
  set("s", AQueue.Default("s"));
  set("vf", AQueue.Default("vf"));
  ConnectHooks(ATask, AOptions);
}

// Each hook is connected only when the record asks for it. The bits per pixel of both video hooks
// are set either way.
void TCustomEncoder::ConnectHooks(TFFmpeg& ATask, const TOutputOptions& AOptions) {
  if (AOptions.AudioHook)
    ATask.SetOnAudioHook([this](TObject* ASender, std::int64_t APTS, const std::uint8_t* ASample,
                                int ASize, int ASampleRate, int AChannels,
                                AVSampleFormat ASampleFormat) {
      DoAudioHook(ASender, APTS, ASample, ASize, ASampleRate, AChannels, ASampleFormat);
    });
  if (AOptions.VideoInputHook)
    ATask.SetOnInputVideoHook([this](TObject* ASender, TBitmap* ABitmap, int AFrameNumber,
                                     std::int64_t APTS, bool& AUpdate, bool& AStopHook) {
      DoInputVideoHook(ASender, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
    });
  if (AOptions.VideoOutputHook)
    ATask.SetOnOutputVideoHook([this](TObject* ASender, TBitmap* ABitmap, int AFrameNumber,
                                      std::int64_t APTS, bool& AUpdate, bool& AStopHook) {
      DoOutputVideoHook(ASender, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
    });
  ATask.InputVideoHook().SetBitsPixel(AOptions.VideoHookBitsPixel);
  ATask.OutputVideoHook().Converter.SetBitsPixel(AOptions.VideoHookBitsPixel);
  if (AOptions.FrameInputHook)
    ATask.SetOnInputFrameHook([this](TObject* ASender, TPicture* APicture, AVPixelFormat APixFmt,
                                     int AFrameNumber, int AWidth, int AHeight, std::int64_t APTS) {
      DoInputFrameHook(ASender, APicture, APixFmt, AFrameNumber, AWidth, AHeight, APTS);
    });
  if (AOptions.FrameOutputHook)
    ATask.SetOnOutputFrameHook([this](TObject* ASender, TPicture* APicture, AVPixelFormat APixFmt,
                                      int AFrameNumber, int AWidth, int AHeight,
                                      std::int64_t APTS) {
      DoOutputFrameHook(ASender, APicture, APixFmt, AFrameNumber, AWidth, AHeight, APTS);
    });
}

bool TCustomEncoder::SetOutputFile(int ATaskIndex, const TPathFileName& AFileName,
                                   POutputOptions AOptions) {
  CheckNotWorking("SetOutputFile");
  TFFmpeg& task = FFFmpegList.Items(ATaskIndex);
  if (task.nb_output_files() >= task.MaxFiles()) {
    FLastError = {fkRequest, 0, "open output",
                  Format("max output files %d reached", task.MaxFiles())};
    return false;
  }
  const int slot = task.nb_output_files();
  try {
    task.HaltOnInvalidOption = FHaltOnInvalidOption;
    // The queue lives only for this call: ApplyOutputRecord fills it, and its markers are applied
    // only after the output has been added.
    TStreamOptionQueue queue;
    bool join = false;
    if (AOptions) {
      ApplyOutputRecord(task, slot, *AOptions, AFileName, queue);
      join = AOptions->Join;
    } else {
      task.ResetOutputOptions(slot);
    }
    task.SetReadTimeout(FReadTimeout);
    if (task.add_output_file(AFileName, join) < 0) {
      FLastError = task.LastError();
      // A failed add resets the slot's options, so the task keeps no options for an output it does
      // not have.
      task.ResetOutputOptions(slot);
      return false;
    }
    if (AOptions) {
      queue.ApplyMarkers(AOptions->ExtOptions,
                         [&task](const std::string& AName, const std::string& AValue) {
                           task.SetExtOption(AName, AValue);
                         });
      if (join) task.join_output_slots();
    }
    return true;
  } catch (const std::exception&) {
    FLastError = FailureOf(std::current_exception(), fkOption);
    return false;
  }
}

bool TCustomEncoder::SetOutputFile(int ATaskIndex, const TPathFileName& AFileName,
                                   const std::string& AExtOptions) {
  TOutputOptions options = OutputOptionsFromText(AExtOptions);
  return SetOutputFile(ATaskIndex, AFileName, &options);
}

// ---- the list ----------------------------------------------------------------------------------

void TCustomEncoder::ClearTasks() {
  // Once a run has terminated, the list may be cleared even though FWorking is still true.
  // Clearing is refused while a run is active or while Start is running tasks on the caller's
  // thread.
  if ((FWorking && !FTerminated) || FRunningOnCaller)
    throw Exception("Cannot ClearTasks while working.");
  // The last task may still be finishing its termination.
  TServingLock lock(FTerminateLock);
  // Every run counter and flag returns to its state before Start, and the last error is cleared.
  FFFmpegList.Clear();
  FLastError = {};
  FCompleteTasks = 0;
  FCurrentTask = -1;
  FPendingTasks = 0;
  FTerminated = false;
  FThreadMode = false;
  FWorking = false;
  FPaused = false;
}

void TCustomEncoder::Exchange(int ATaskIndex1, int ATaskIndex2) {
  CheckNotWorking("Exchange");
  FFFmpegList.Exchange(ATaskIndex1, ATaskIndex2);
}

void TCustomEncoder::RemoveTask(int ATaskIndex) {
  CheckNotWorking("RemoveTask");
  FFFmpegList.Delete(ATaskIndex);
}

int TCustomEncoder::GetTaskIndex(const TFFmpeg* AFFmpeg) const {
  return FFFmpegList.IndexOf(AFFmpeg);
}

void TCustomEncoder::SetProgressInterval(int AValue) {
  // The interval has a floor of 100: 40 becomes 100 and 250 stays 250. StartNextTask multiplies it
  // by 1000 to set each task's ReportInterval.
  FProgressInterval = AValue < 100 ? 100 : AValue;
}

void TCustomEncoder::SetPreview(bool AValue) {
  // The hook is switched on the tasks already listed, and the stored flag is what AddTask gives to
  // tasks made later.
  FFFmpegList.SwitchPostHook(phPreview, AValue);
  FPreview = AValue;
}

void TCustomEncoder::SetPreviewBitmap(bool AValue) {
  FFFmpegList.SwitchPostHook(phBitmap, AValue);
  FPreviewBitmap = AValue;
}

// ---- running ---------------------------------------------------------------------------------

void TCustomEncoder::Start(int AThreadCount) {
  CheckNotWorking("StartTask");
  {
    // FCompleteTasks is reset under the terminate lock, the same lock DoTerminate holds while it
    // counts.
    TServingLock lock(FTerminateLock);
    FCompleteTasks = 0;
  }
  FCurrentTask = 0;
  // Every listed task starts out pending, and StartNextTask claims them one at a time in list
  // order.
  FPendingTasks = FFFmpegList.Count();
  FStopping = false;
  FTerminated = false;
  // A positive count starts that many tasks at once (for example 2 of 5), and each termination in
  // DoTerminate starts the next. Zero or less starts every task from this call, one after another.
  FThreadMode = AThreadCount > 0;
  FWorking = true;
  FPaused = false;
  if (FFFmpegList.Count() == 0) {
    // Nothing will terminate, so the final notification comes now and the component is done.
    TServingLock lock(FTerminateLock);
    NotifyAllTerminated();
    return;
  }
  if (FThreadMode) {
    for (int i = 0; i < AThreadCount && TasksPending(); ++i) StartNextTask();
  } else {
    // FRunningOnCaller keeps ClearTasks refused while this loop runs, and it is cleared whether
    // the loop ends normally or throws.
    FRunningOnCaller = true;
    try {
      while (TasksPending()) StartNextTask();
    } catch (...) {
      FRunningOnCaller = false;
      throw;
    }
    FRunningOnCaller = false;
  }
}

void TCustomEncoder::StartNextTask() {
  // Claims one pending task; Stop may empty the count at any time.
  int pending = FPendingTasks;
  // When the exchange fails, compare_exchange_weak reloads pending and the loop checks it again.
  // Once Stop has set the count to 0, no further task is claimed.
  do {
    if (pending <= 0) return;
  } while (!FPendingTasks.compare_exchange_weak(pending, pending - 1));
  TFFmpeg& task = FFFmpegList.Items(FCurrentTask++);
  task.ReportInterval = static_cast<std::int64_t>(FProgressInterval) * 1000;
  // Only a task that hands back a worker is resumed or stopped here.
  if (TConvertThread* worker = task.StartConvert(FThreadMode, FThreadPriority)) {
    // A Stop that came while the job was being started may have missed it.
    if (FStopping)
      task.Stop(false);
    else
      worker->Resume();
  }
}

void TCustomEncoder::Pause() {
  // Pausing or resuming outside a run, or twice in a row, does nothing.
  if (!FWorking || FPaused) return;
  FFFmpegList.Pause();
  FPaused = true;
}

void TCustomEncoder::Resume() {
  if (!FWorking || !FPaused) return;
  FFFmpegList.Resume();
  FPaused = false;
}

void TCustomEncoder::Stop(bool AWaitForStop) {
  // Both flags are set before the working check, so StartNextTask claims no further task and stops
  // one it has just started.
  FStopping = true;
  FPendingTasks = 0;
  if (!FWorking) return;
  FFFmpegList.StopOrNotify(AWaitForStop);
  // Every task has passed through DoTerminate now; its notifications are still to be delivered.
  if (AWaitForStop) FTerminateThread.WaitDelivered();
}

// ---- events ----------------------------------------------------------------------------------

bool TCustomEncoder::HandlesJobEvents() const {
  // Only the per-frame hooks and the stream-info handler count here; progress, terminate and
  // preview bitmap handlers are left out.
  std::lock_guard lock(FHandlersLock);
  return FOnAudioHook || FOnBeforeFindStreamInfo || FOnInputVideoHook || FOnOutputVideoHook ||
         FOnInputFrameHook || FOnOutputFrameHook;
}

// Each setter replaces its handler through Assign, just as the destructor empties them.
void TCustomEncoder::SetOnAudioHook(FFEncode::TAudioHookEvent AValue) {
  Assign(FOnAudioHook, std::move(AValue));
}

void TCustomEncoder::SetOnBeforeFindStreamInfo(FFEncode::TBeforeFindStreamInfoEvent AValue) {
  Assign(FOnBeforeFindStreamInfo, std::move(AValue));
}

void TCustomEncoder::SetOnProgress(FFEncode::TProgressEvent AValue) {
  Assign(FOnProgress, std::move(AValue));
}

void TCustomEncoder::SetOnTerminate(FFEncode::TTerminateEvent AValue) {
  Assign(FOnTerminate, std::move(AValue));
}

void TCustomEncoder::SetOnPreviewBitmap(FFEncode::TPreviewBitmapEvent AValue) {
  Assign(FOnPreviewBitmap, std::move(AValue));
}

void TCustomEncoder::SetOnVideoInputHook(FFEncode::TVideoHookEvent AValue) {
  Assign(FOnInputVideoHook, std::move(AValue));
}

void TCustomEncoder::SetOnVideoOutputHook(FFEncode::TVideoHookEvent AValue) {
  Assign(FOnOutputVideoHook, std::move(AValue));
}

void TCustomEncoder::SetOnFrameInputHook(FFEncode::TFrameHookEvent AValue) {
  Assign(FOnInputFrameHook, std::move(AValue));
}

void TCustomEncoder::SetOnFrameOutputHook(FFEncode::TFrameHookEvent AValue) {
  Assign(FOnOutputFrameHook, std::move(AValue));
}

void TCustomEncoder::Deliver(const std::function<void()>& AHandler) const {
  // With FTriggerEventInMainThread set, the handler goes to CallInMainThread; otherwise it runs on
  // the calling thread.
  if (FTriggerEventInMainThread)
    CallInMainThread(AHandler);
  else
    AHandler();
}

void TCustomEncoder::DoBeforeFindStreamInfo(TObject* Sender, AVFormatContext* AFormatContext) {
  // The family lock is held through delivery, so another task's event cannot overwrite the members
  // the lambda reads by reference while it runs.
  std::lock_guard lock(FFindStreamLock);
  // The handler is copied first, so a setter running at the same time changes neither this call
  // nor its null check.
  const auto handler = Copy(FOnBeforeFindStreamInfo);
  if (!handler || Silenced(Sender)) return;
  FSender = Sender;
  FAVFormatContext = AFormatContext;
  Deliver([&] { handler(FSender, FAVFormatContext); });
}

void TCustomEncoder::DoAudioHook(TObject* Sender, std::int64_t APTS, const std::uint8_t* ASample,
                                 int ASize, int ASampleRate, int AChannels,
                                 AVSampleFormat ASampleFormat) {
  std::lock_guard lock(FAudioHookLock);
  const auto handler = Copy(FOnAudioHook);
  if (!handler || Silenced(Sender)) return;
  // This handler is called directly, never through Deliver. It receives the component as sender
  // and the task's index in the list.
  handler(this, FFFmpegList.IndexOf(Sender), APTS, ASample, ASize, ASampleRate, AChannels,
          ASampleFormat);
}

void TCustomEncoder::DoPreviewBitmap(TObject* Sender, TBitmap* ABitmap, int AFrameNumber,
                                     std::int64_t APTS) {
  std::lock_guard lock(FPreviewLock);
  const auto handler = Copy(FOnPreviewBitmap);
  if (!handler || Silenced(Sender)) return;
  // Kept in a member because the delivered lambda reads it by reference.
  FPreviewInfo = {FFFmpegList.IndexOf(Sender), ABitmap, AFrameNumber, APTS};
  Deliver([&] { handler(this, FPreviewInfo); });
}

void TCustomEncoder::DoVideoHook(const FFEncode::TVideoHookEvent& AHandler, TObject* Sender,
                                 TBitmap* ABitmap, int AFrameNumber, std::int64_t APTS,
                                 bool& AUpdate, bool& AStopHook) {
  std::lock_guard lock(FVideoHookLock);
  if (!AHandler || Silenced(Sender)) {
    // Nobody drew into the bitmap: writing it back would only cost a conversion.
    AUpdate = false;
    return;
  }
  // The handler receives Update and StopHook inside the info, and any changes it makes are copied
  // back to the caller's flags once it returns.
  FVideoHookInfo = {FFFmpegList.IndexOf(Sender), ABitmap, AFrameNumber, APTS, AUpdate, AStopHook};
  {
    // The bitmap is locked only while the handler runs.
    TBitmapLock surface(*ABitmap);
    AHandler(this, &FVideoHookInfo);
  }
  AUpdate = FVideoHookInfo.Update;
  AStopHook = FVideoHookInfo.StopHook;
}

void TCustomEncoder::DoInputVideoHook(TObject* Sender, TBitmap* ABitmap, int AFrameNumber,
                                      std::int64_t APTS, bool& AUpdate, bool& AStopHook) {
  DoVideoHook(Copy(FOnInputVideoHook), Sender, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
}

void TCustomEncoder::DoOutputVideoHook(TObject* Sender, TBitmap* ABitmap, int AFrameNumber,
                                       std::int64_t APTS, bool& AUpdate, bool& AStopHook) {
  DoVideoHook(Copy(FOnOutputVideoHook), Sender, ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
}

void TCustomEncoder::DoFrameHook(const FFEncode::TFrameHookEvent& AHandler, TObject* Sender,
                                 TPicture* APicture, AVPixelFormat APixFmt, int AFrameNumber,
                                 int AWidth, int AHeight, std::int64_t APTS) {
  std::lock_guard lock(FFrameHookLock);
  // Frame hooks are also called on the calling thread, under their own lock.
  if (!AHandler || Silenced(Sender)) return;
  FFrameHookInfo = {
      FFFmpegList.IndexOf(Sender), AFrameNumber, *APicture, APixFmt, AWidth, AHeight, APTS};
  AHandler(this, &FFrameHookInfo);
}

void TCustomEncoder::DoInputFrameHook(TObject* Sender, TPicture* APicture, AVPixelFormat APixFmt,
                                      int AFrameNumber, int AWidth, int AHeight,
                                      std::int64_t APTS) {
  DoFrameHook(Copy(FOnInputFrameHook), Sender, APicture, APixFmt, AFrameNumber, AWidth, AHeight,
              APTS);
}

void TCustomEncoder::DoOutputFrameHook(TObject* Sender, TPicture* APicture, AVPixelFormat APixFmt,
                                       int AFrameNumber, int AWidth, int AHeight,
                                       std::int64_t APTS) {
  DoFrameHook(Copy(FOnOutputFrameHook), Sender, APicture, APixFmt, AFrameNumber, AWidth, AHeight,
              APTS);
}

void TCustomEncoder::DoProgress(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS,
                                float AQuality, float ABitRate, std::int64_t ACurrentSize,
                                std::int64_t ACurrentDuration, std::int64_t ATotalDuration) {
  // The destructor passes through FProgressLock to wait for a progress event still being
  // delivered.
  std::lock_guard lock(FProgressLock);
  const auto handler = Copy(FOnProgress);
  if (!handler || Silenced(Sender)) return;
  FProgressInfo = {FFFmpegList.IndexOf(Sender),
                   AFileIndex,
                   AFrameNumber,
                   AFPS,
                   AQuality,
                   ABitRate,
                   ACurrentSize,
                   ACurrentDuration,
                   ATotalDuration};
  Deliver([&] { handler(this, &FProgressInfo); });
}

void TCustomEncoder::DoTerminate(TObject* Sender) {
  // The lock is held while the info is built, the count is raised and the next task is started, so
  // ClearTasks and Start, which take the same lock, wait for all of this.
  std::lock_guard lock(FTerminateLock);
  if (Silenced(Sender)) return;
  const auto* job = dynamic_cast<const TCustomFFmpeg*>(Sender);
  // When the sender is not a TCustomFFmpeg, the info reports not finished, no fatal exception, an
  // empty failure and a converted duration of -1.
  const TTerminateInfo info{
      FFFmpegList.IndexOf(Sender),         job && job->Finished(),
      job && job->FatalException(),        job ? job->FatalFailure() : TFailure(),
      job ? job->ConvertedDuration() : -1, job && job->InputDurationEstimated()};
  ++FCompleteTasks;
  // The notice is final only for the last termination: with 3 tasks, the third finds none pending
  // and FCompleteTasks at 3, so the final notice follows its own.
  const bool pending = TasksPending();
  // Queued before the next task starts, so that a task that cannot start notifies after this one.
  Notify(&info, !pending && FCompleteTasks >= FFFmpegList.Count());
  // In caller mode, Start's loop starts the next task; here only thread mode does.
  if (pending && FThreadMode) StartNextTask();
}

void TCustomEncoder::NotifyAllTerminated() {
  Notify(nullptr, true);
}

void TCustomEncoder::Notify(const TTerminateInfo* ATaskInfo, bool AFinal) {
  const auto handler = Copy(FOnTerminate);
  // Without a handler nothing is delivered, but a final call still marks the run terminated so
  // that ClearTasks is allowed afterwards.
  if (!handler) {
    if (AFinal) FTerminated = true;
    return;
  }
  const auto call = [this, handler](const TTerminateInfo& AInfo) {
    try {
      handler(this, AInfo);
    } catch (...) {
      LogHandlerFailure(this);  // the notifications after it still come, or the batch never ends
    }
  };
  std::optional<TTerminateInfo> task;
  // The info is copied because ATaskInfo points at the caller's local, and a queued delivery may
  // run after that local is gone.
  if (ATaskInfo) task = *ATaskInfo;
  const auto deliver = [this, call, task, AFinal] {
    if (task) call(*task);
    if (!AFinal) return;
    // FTerminated is set before the final handler runs, so the run already counts as terminated
    // inside it. The final notice carries task index -1 with Finished set.
    FTerminated = true;
    call(TTerminateInfo{-1, true, false, TFailure()});
  };
  // An empty list delivers at once. A run on the caller's thread delivers on this thread.
  // Otherwise the terminate thread queues the delivery, sending it to the main thread when events
  // go there.
  if (FFFmpegList.Count() == 0)
    Deliver(deliver);
  else if (!FThreadMode && FWorking)
    deliver();
  else
    FTerminateThread.Queue(deliver, FTriggerEventInMainThread);
}
