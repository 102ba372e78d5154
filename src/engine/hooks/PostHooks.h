// SPDX-License-Identifier: GPL-3.0-or-later
// What a job does with each picture it encodes besides encoding it: paint it into a preview
// window, hand it out as a preview bitmap.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "FormatConverter.h"
#include "hooks/Previewer.h"

enum TPostHook { phPreview, phBitmap, phHBITMAP };

class TPostHooks {
 public:
  constexpr TPostHooks() = default;
  constexpr TPostHooks(std::initializer_list<TPostHook> AHooks) {
    for (TPostHook hook : AHooks) FBits |= Bit(hook);
  }
  constexpr bool Contains(TPostHook AHook) const { return FBits & Bit(AHook); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(TPostHook AHook) { FBits |= Bit(AHook); }
  constexpr void Exclude(TPostHook AHook) { FBits &= ~Bit(AHook); }
  constexpr bool operator==(const TPostHooks&) const = default;

 private:
  static constexpr unsigned Bit(TPostHook AHook) { return 1u << AHook; }
  unsigned FBits = 0;
};

// The output side's picture converter (shared by the output video hook and the previews) and the
// preview window of a job. The previewer is shared with a preview step that is painting, so that
// switching the preview off meanwhile cannot free it under the painter.
struct TPostHookContext {
  TFormatConverter Converter;
  std::shared_ptr<TPreviewer> Previewer;
  std::int64_t preview_last_time = 0;
  std::int64_t preview_cur_time = 0;
};

// Held by the post-hook setter and by the preview step while it reads and stores the set; never
// while a thread waits for the main thread.
std::mutex& PreviewLock();
