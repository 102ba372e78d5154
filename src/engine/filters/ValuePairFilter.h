// SPDX-License-Identifier: GPL-3.0-or-later
// The common part of "nativeeq" and "nativehue": two values of -100..100 read from the argument
// text "value1:value2:address1:address2" or from registered host variables, clamped, reported
// in the log with the filter as sender, and applied in place to each picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "TObject.h"
#include "filters/FFmpegNativeFilter.h"
#include "filters/FilterVariables.h"

class TValuePairFilter : public TNativeVideoFilter, public TObject {
 public:
  // Reads the argument text and clamps the values; false, after logging
  // "failed to parsing parameters: %s" with the reason, when a field does not convert or an
  // address names no registered variable.
  bool Init(const std::string& AArgs);
  // Pictures keep their geometry.
  int Configure(const TVideoGeometry& AInput, TVideoGeometry& AOutput) override;
  // Takes the current values (a change is logged) and, when the filter works and a value is not
  // 0, changes the picture in place.
  int Filter(TFramePtr AFrame, std::vector<TFramePtr>& AOutput) override;

 protected:
  // The values' names in the log lines, such as "brightness" and "contrast".
  TValuePairFilter(const char* AFirstName, const char* ASecondName);
  virtual void Process(AVFrame& AFrame, int AFirst, int ASecond) = 0;

 private:
  void ReadArguments(const std::string& AArgs);
  void BindAddress(int AIndex, const std::string& AField);
  // The current value AIndex, clamped (and written back) when outside -100..100.
  std::int32_t Take(int AIndex);
  void LogValues();

  std::array<const char*, 2> FNames;
  std::array<TFilterValue, 2> FValues;
  std::array<std::int32_t, 2> FLast{};
  bool FWorks = false;  // false when both values were 0 and neither is a host variable
};

// The ten planar YUV formats both filters take.
std::vector<AVPixelFormat> ValuePairFormats();

// The registry entry of a filter class; its factory gives null when Init fails.
template <class TFilter>
TNativeFilterInfo ValuePairFilterInfo() {
  return {ValuePairFormats(), [](const std::string& AArgs) -> std::unique_ptr<TNativeVideoFilter> {
            auto filter = std::make_unique<TFilter>();
            if (!filter->Init(AArgs)) return nullptr;
            return filter;
          }};
}
