// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of a file with the probe's frame decoding.
#include "FilePicture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "FFDecode.h"
#include "PictureFiles.h"
#include "ProbeReport.h"
#include "ProbeText.h"

// The width comes from the coded height and the aspect, and the box then scales both sides by one
// factor that is never above 1. For example, coded 720x576 with aspect 16/9 gives 1024x576, and a
// box of 256 scales by min(1, 0.25, 0.444) = 0.25, giving 256x144.
TPictureSize FittedDisplaySize(int ACodedWidth, int ACodedHeight, double ADisplayAspect, int ABox) {
  if (ACodedWidth <= 0 || ACodedHeight <= 0) return {};
  double width = ACodedWidth;
  double height = ACodedHeight;
  if (std::isfinite(ADisplayAspect) && ADisplayAspect > 0) width = height * ADisplayAspect;
  if (ABox > 0) {
    const double scale = std::min({1.0, ABox / width, ABox / height});
    width *= scale;
    height *= scale;
  }
  const auto pixels = [](double AValue) {
    // Each side is rounded to the nearest pixel and kept within 1 to 65536, so an extreme aspect
    // cannot produce a zero or overflowing size.
    return static_cast<int>(std::clamp<double>(std::lround(AValue), 1, 1 << 16));
  };
  return {pixels(width), pixels(height)};
}

bool DecodePictureAt(TFFDecoder& AProbe, int AStream, std::int64_t AAt,
                     const std::function<bool()>& AGoOn) {
  if (!AProbe.Decode(AStream)) return false;
  const auto early = [&] {
    const std::int64_t pts = AProbe.FrameInfo().PTS;
    return pts != AV_NOPTS_VALUE && pts < AAt;
  };
  // A first picture at or past AAt, or one without a stamp, is taken as it is, and no seek
  // happens.
  if (!early()) return true;
  // A file that cannot seek is decoded on from where it is.
  if (AProbe.Seek(AAt, {sfBackward}) && !AProbe.Decode(AStream)) return false;
  while (early()) {
    const TFrameInfo& before = AProbe.FrameInfo();
    // The stamp and byte position are copied into locals because the next Decode replaces the
    // record that before refers to.
    const std::int64_t pts = before.PTS, position = before.Position;
    if (!AGoOn() || !AProbe.Decode(AStream)) return false;
    // The same stamp at the same byte position means the decoder gave the last picture again, so
    // nothing newer can be reached.
    if (AProbe.FrameInfo().PTS == pts && AProbe.FrameInfo().Position == position) return true;
  }
  return true;
}

bool DisplayBitmap(TFFDecoder& AProbe, TBitmap& ABitmap, std::string& AError, int ABox) {
  TBitmap coded;
  if (!AProbe.CopyToBitmap(coded)) {
    AError = AProbe.LastErrMsg();
    return false;
  }
  TVideoStreamInfo info;
  AProbe.GetVideoStreamInfo(AProbe.FrameInfo().StreamIndex, info);
  const TPictureSize size =
      FittedDisplaySize(coded.Width(), coded.Height(), info.AspectRatio, ABox);
  // When the fitted size equals the coded size, the bitmap is copied as it is and not scaled.
  if (size == TPictureSize{coded.Width(), coded.Height()}) {
    ABitmap.Assign(coded);
    return true;
  }
  return ScaleBitmap(coded, size.Width, size.Height, ABitmap, AError);
}

void MakeFilePreview(const TPathFileName& AFile, int ABox, const std::function<bool()>& AGoOn,
                     TFilePreview& APreview, const TPreviewLinesKnown& ALinesKnown) {
  APreview.Opened = APreview.HasPicture = false;
  APreview.Lines.clear();
  APreview.Error.clear();
  // A pipe or a device is left alone: reading it would wait for a writer, and take bytes the
  // conversion needs.
  std::error_code error;
  // The error_code overload does not throw, so a missing or unreadable path also ends here, as not
  // regular.
  if (!std::filesystem::is_regular_file(AFile, error)) {
    APreview.Error = cNotARegularFile;
    return;
  }
  TFFDecoder probe(nullptr);
  if (!probe.LoadFile(AFile)) {
    APreview.Error = probe.LastErrMsg();
    return;
  }
  APreview.Opened = true;
  const AVFormatContext* context = probe.FileHandle();
  const std::int64_t duration = probe.FileStreamInfo().Duration;
  APreview.Lines.push_back("Duration: " + (duration < 0 ? "N/A" : FormatTimeText(duration)));
  for (unsigned i = 0; i < context->nb_streams; ++i) AppendStreamLine(APreview.Lines, context, i);
  if (probe.FirstVideoStreamIndex() < 0) {
    AppendMetadataLines(APreview.Lines, context->metadata, "");
    return;
  }
  if (ALinesKnown) ALinesKnown(APreview);
  // Dividing first keeps the product within range. For example, 60,000,000 µs gives 600,000 * 10 =
  // 6,000,000 µs. An unknown or zero length asks for the first picture.
  const std::int64_t at = duration > 0 ? duration / 100 * cPreviewAtPercent : 0;
  if (!DecodePictureAt(probe, -1, at, AGoOn) ||
      !DisplayBitmap(probe, APreview.Picture, APreview.Error, ABox)) {
    // DisplayBitmap fills Error itself. A failed DecodePictureAt leaves it empty, so the probe's
    // message is used.
    if (APreview.Error.empty()) APreview.Error = probe.LastErrMsg();
    return;
  }
  APreview.HasPicture = true;
}
