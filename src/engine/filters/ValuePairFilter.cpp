// SPDX-License-Identifier: GPL-3.0-or-later
// Argument text, clamping and logging of the two-value filters.
#include "filters/ValuePairFilter.h"

#include "Exceptions.h"
#include "FFLog.h"
#include "options/FFmpegValues.h"

namespace {

constexpr std::int32_t MinValue = -100;
constexpr std::int32_t MaxValue = 100;

// The text up to the next ":" (all of it when there is none), trimmed; the ":" is consumed.
std::string TakeField(std::string& AText) {
  // For example, "10:20:0" gives "10" and leaves "20:0"; "10" gives "10" and leaves "".
  const std::size_t colon = AText.find(':');
  std::string field = AText.substr(0, colon);
  AText = colon == std::string::npos ? std::string() : AText.substr(colon + 1);
  return TrimText(field);
}

}  // namespace

std::vector<AVPixelFormat> ValuePairFormats() {
  return {AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUV410P,
          AV_PIX_FMT_YUV411P,  AV_PIX_FMT_YUV440P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P,
          AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ440P};
}

TValuePairFilter::TValuePairFilter(const char* AFirstName, const char* ASecondName)
    : FNames{AFirstName, ASecondName} {}

// An address of 0 leaves the value unbound, so "0" and an empty field mean the same.
void TValuePairFilter::BindAddress(int AIndex, const std::string& AField) {
  const std::int64_t address = StrToInt64(AField);
  if (address != 0 && !FValues[AIndex].Bind(static_cast<std::uintptr_t>(address)))
    throw Exception(
        Format("'%s' is not the address of a registered filter variable", AField.c_str()));
}

// For example, "20:-10" sets 20 and -10, while ":5" leaves the first value at 0 and sets the
// second to 5. An address is bound after the values are written, so a bound variable's own value
// replaces them at the first Read.
void TValuePairFilter::ReadArguments(const std::string& AArgs) {
  std::string rest = AArgs;
  for (int i = 0; i < 2; ++i)
    if (const std::string field = TakeField(rest); !field.empty())
      FValues[i].Write(StrToInt(field));
  if (const std::string field = TakeField(rest); !field.empty()) BindAddress(0, field);
  // The last field is the whole remainder: a further ":" makes it fail to convert.
  if (const std::string field = TrimText(rest); !field.empty()) BindAddress(1, field);
}

bool TValuePairFilter::Init(const std::string& AArgs) {
  try {
    ReadArguments(AArgs);
  } catch (const Exception& e) {
    GetLogger().Log(this, llError, "failed to parsing parameters: %s", e.what());
    return false;
  }
  // FLast is set from the clamped values, so the first log line already shows the corrected
  // numbers.
  FLast = {Take(0), Take(1)};
  LogValues();
  // With both values 0 and nothing bound, the values cannot change any more, and Filter passes
  // every picture through untouched.
  FWorks = FLast[0] != 0 || FLast[1] != 0 || FValues[0].Bound() || FValues[1].Bound();
  return true;
}

// For example, 150 is written back as 100, also into a bound host variable, logged, and returned
// as 100.
std::int32_t TValuePairFilter::Take(int AIndex) {
  const std::int32_t value = FValues[AIndex].Read();
  if (value >= MinValue && value <= MaxValue) return value;
  const std::int32_t limit = value < MinValue ? MinValue : MaxValue;
  FValues[AIndex].Write(limit);
  GetLogger().Log(this, llError, "Invalid %s value %d, force to %d", FNames[AIndex], value, limit);
  FLast[AIndex] = limit;
  return limit;
}

void TValuePairFilter::LogValues() {
  GetLogger().Log(this, llDebug, "%s:%d, %s:%d", FNames[0], FLast[0], FNames[1], FLast[1]);
}

int TValuePairFilter::Configure(const TVideoGeometry& AInput, TVideoGeometry& AOutput) {
  AOutput = AInput;
  return 0;
}

int TValuePairFilter::Filter(TFramePtr AFrame, std::vector<TFramePtr>& AOutput) {
  // The values are read for each picture, so a host variable changed during a conversion takes
  // effect from the next picture.
  const std::int32_t first = Take(0);
  const std::int32_t second = Take(1);
  if (first != FLast[0] || second != FLast[1]) {
    FLast = {first, second};
    LogValues();
  }
  if (FWorks && (first != 0 || second != 0)) {
    // The picture may share its buffers with other references; it is made writable before being
    // changed in place.
    if (int ret = FF.av_frame_make_writable(AFrame.get()); ret < 0) return ret;
    Process(*AFrame, first, second);
  }
  AOutput.push_back(std::move(AFrame));
  return 0;
}
