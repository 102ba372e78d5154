// SPDX-License-Identifier: GPL-3.0-or-later
// Loadable frame hooks: the process-wide library cache, the chain of configured hooks and the
// option "vhook".
#include "hooks/FrameHook.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "FFLoad.h"
#include "hooks/FrameHookABI.h"
#include "records/FFmpegTables.h"

static_assert(sizeof(TPicture) == sizeof(VHookPicture) &&
                  offsetof(TPicture, linesize) == offsetof(VHookPicture, linesize),
              "hooks receive TPicture as VHookPicture");

namespace {

constexpr int MaxHookArguments = 64;

// Hook libraries loaded so far, by the name they were loaded with. Names are file names, so they
// match exactly: names differing in letter case are different files here. The libraries stay
// loaded until the process ends: hooks of finished jobs may have left threads or callbacks behind.
class THookLibraries {
 public:
  // The library's handle, loaded on first use; null with AError on failure.
  void* Get(const char* AName, std::string& AError) {
    if (!AName) {
      AError = "No hook library named";
      return nullptr;
    }
    std::lock_guard lock(FLock);
    for (const auto& [name, handle] : FLoaded)
      if (name == AName) return handle;
    // A name with a folder loads that file; its own dependencies resolve through its runpath.
    void* handle = dlopen(AName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      AError = dlerror();
      return nullptr;
    }
    FLoaded.emplace_back(AName, handle);
    return handle;
  }

 private:
  std::mutex FLock;
  std::vector<std::pair<std::string, void*>> FLoaded;
};

THookLibraries& HookLibraries() {
  static THookLibraries libraries;
  return libraries;
}

template <typename TFunction>
TFunction Lookup(void* AHandle, const char* AName) {
  return reinterpret_cast<TFunction>(dlsym(AHandle, AName));
}

// Configures a new entry from the library; its result code, the entry in AEntry on success.
int ConfigureEntry(void* AHandle, TFrameHookEntry& AEntry, int argc, char* argv[]) {
  AEntry.Configure = Lookup<TFrameHookConfigureFn>(AHandle, "Configure");
  AEntry.Process = Lookup<TFrameHookProcessFn>(AHandle, "Process");
  AEntry.Release = Lookup<TFrameHookReleaseFn>(AHandle, "Release");
  if (!AEntry.Process) {
    FF.av_log(nullptr, AV_LOG_ERROR, "Failed to find Process entrypoint in %s\n", argv[0]);
    return -2;
  }
  if (!AEntry.Configure && argc > 1) {
    FF.av_log(nullptr, AV_LOG_ERROR, "Failed to find Configure entrypoint in %s\n", argv[0]);
    return -2;
  }
  if (AEntry.Configure && AEntry.Configure(&AEntry.ctx, argc, argv) != 0) {
    FF.av_log(nullptr, AV_LOG_ERROR, "Failed to Configure %s\n", argv[0]);
    return -22;
  }
  return 0;
}

}  // namespace

int add_frame_hook(TFrameHookChain& AChain, int argc, char* argv[]) {
  if (argc <= 0) return -2;
  std::string error;
  void* const handle = HookLibraries().Get(argv[0], error);
  if (!handle) {
    FF.av_log(nullptr, AV_LOG_ERROR, "%s\n", error.c_str());
    return -1;
  }
  auto* const entry = static_cast<TFrameHookEntry*>(FF.av_mallocz(sizeof(TFrameHookEntry)));
  if (!entry) return -12;
  if (const int result = ConfigureEntry(handle, *entry, argc, argv); result != 0) {
    FF.av_free(entry);
    return result;
  }
  PFrameHookEntry* last = &AChain.First;
  while (*last) last = &(*last)->next;
  *last = entry;
  return 0;
}

void process_frame_hooks(TFrameHookChain& AChain, TPicture& APicture, int AFormat, int AWidth,
                         int AHeight, std::int64_t APts) {
  for (PFrameHookEntry entry = AChain.First; entry; entry = entry->next)
    entry->Process(entry->ctx, &APicture, AFormat, AWidth, AHeight, APts);
}

void release_frame_hooks(TFrameHookChain& AChain) {
  while (PFrameHookEntry entry = AChain.First) {
    AChain.First = entry->next;
    if (entry->Release) entry->Release(entry->ctx);
    // Entries that outlive an Unload are left to the process end.
    if (FF.av_free) FF.av_free(entry);
  }
  AChain.Arguments.clear();
}

void AddVideoHookOption(TFrameHookChain& AChain, const std::string& AValue) {
  auto text = std::make_unique<char[]>(AValue.size() + 1);
  std::memcpy(text.get(), AValue.c_str(), AValue.size() + 1);
  const char* const separators = AValue.find('|') != std::string::npos ? "|" : " ";
  char* argv[MaxHookArguments + 1] = {};
  int argc = 0;
  char* rest = nullptr;
  char* token = strtok_r(text.get(), separators, &rest);
  while (token && argc < MaxHookArguments) {
    argv[argc++] = token;
    token = strtok_r(nullptr, separators, &rest);
  }
  // An empty value still names a library: an absent one, which does not load.
  if (argc == 0) argc = 1;
  if (add_frame_hook(AChain, argc, argv) != 0)
    throw FFmpegException("Failed to add video hook function: " + AValue);
  // The hook may keep pointers into the texts until it is released.
  AChain.Arguments.push_back(std::move(text));
}
