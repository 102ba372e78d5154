// SPDX-License-Identifier: GPL-3.0-or-later
// Loadable frame hooks: libraries exporting "Configure", "Process" and "Release" that see every
// decoded picture of a job (option "vhook").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FormatConverter.h"

using TFrameHookConfigureFn = int (*)(void** ctxp, int argc, char* argv[]);
using TFrameHookProcessFn = void (*)(void* ctx, TPicture* picture, int pix_fmt, int width,
                                     int height, std::int64_t pts);
using TFrameHookReleaseFn = void (*)(void* ctx);

// One hook in a job's chain, allocated with the library's allocator.
struct TFrameHookEntry {
  TFrameHookEntry* next;
  TFrameHookConfigureFn Configure;
  TFrameHookProcessFn Process;
  TFrameHookReleaseFn Release;
  void* ctx;
};
using PFrameHookEntry = TFrameHookEntry*;

// A job's chain of hooks, in the order added, with the argument texts the hooks were configured
// with (hooks may keep pointers into them until they are released).
struct TFrameHookChain {
  PFrameHookEntry First = nullptr;
  std::vector<std::unique_ptr<char[]>> Arguments;
  bool Empty() const { return First == nullptr; }
};

// Loads (once per name, any letter case; libraries stay loaded) and configures a hook and appends
// it: 0, or -2 (no arguments, missing "Process", missing "Configure" with arguments), -1 (the
// library does not load), -12 (no memory), -22 ("Configure" refused).
int add_frame_hook(TFrameHookChain& AChain, int argc, char* argv[]);
// Runs every hook's "Process" on the picture, in place.
void process_frame_hooks(TFrameHookChain& AChain, TPicture& APicture, int AFormat, int AWidth,
                         int AHeight, std::int64_t APts);
// Calls every "Release" and frees the entries; the chain becomes empty.
void release_frame_hooks(TFrameHookChain& AChain);

// The option "vhook": splits the value into at most 64 tokens (at "|" when it has one, else at
// blanks) and adds the hook; raises FFmpegException "Failed to add video hook function: " and the
// value when that fails.
void AddVideoHookOption(TFrameHookChain& AChain, const std::string& AValue);
