// SPDX-License-Identifier: GPL-3.0-or-later
// The registry of native video filters.
#include "filters/FFmpegNativeFilter.h"

#include <map>
#include <mutex>

#include "filters/vf_eq.h"
#include "filters/vf_hue.h"
#include "filters/vf_rotate.h"

namespace {

// Created holding the engine's own filters, so that they are known to every chain; "rotate" takes
// the place of libavfilter's filter of that name.
struct TRegistry {
  TRegistry() {
    Filters.emplace("rotate", RotateFilterInfo());
    Filters.emplace("nativeeq", EqFilterInfo());
    Filters.emplace("nativehue", HueFilterInfo());
  }
  std::mutex Lock;
  std::map<std::string, TNativeFilterInfo> Filters;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

bool AddFilterOnce(const std::string& AName, TNativeFilterInfo AInfo) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  return r.Filters.emplace(AName, std::move(AInfo)).second;
}

const TNativeFilterInfo* FindNativeFilter(const std::string& AName) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  const auto found = r.Filters.find(AName);
  // Entries are never removed, so the pointer stays valid.
  return found == r.Filters.end() ? nullptr : &found->second;
}
