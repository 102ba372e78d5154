// SPDX-License-Identifier: GPL-3.0-or-later
// Option text: line splitting, the line appliers and the per-stream option queue.
#include "options/FFmpegOptionText.h"

#include <algorithm>
#include <iterator>

#include "options/FFmpegValues.h"

namespace {

// The next search starts after the inserted text, so text equal to AFrom produced by the
// replacement is not searched again.
void ReplaceAll(std::string& AText, const std::string& AFrom, const std::string& ATo) {
  for (std::size_t at = AText.find(AFrom); at != std::string::npos;
       at = AText.find(AFrom, at + ATo.size()))
    AText.replace(at, AFrom.size(), ATo);
}

bool OneOf(const std::string& AName, std::initializer_list<const char*> ANames) {
  return std::any_of(ANames.begin(), ANames.end(), [&](const char* n) { return AName == n; });
}

bool IsMarkerOrFilter(const std::string& AName) {
  return OneOf(AName, {"newvideo", "newaudio", "newsubtitle", "newdata", "vfilters", "vf"});
}

bool IsStreamCodecOrSize(const std::string& AName) {
  return OneOf(AName, {"acodec", "vcodec", "scodec", "dcodec", "s"});
}

// A line of blanks only, with at most an "=": a leading "<CRLF>" or a doubled one at the end
// makes one. It names no option.
bool IsEmptyLine(const TOptionLine& ALine) {
  return TrimText(ALine.Name).empty() && TrimText(ALine.Value).empty();
}

}  // namespace

// CR LF is replaced before lone CR so that one break does not become two. "<CRLF>" is replaced
// last.
std::vector<TOptionLine> ParseOptionText(const std::string& AText) {
  std::string text = TrimText(AText);
  ReplaceAll(text, "\r\n", "\n");
  std::replace(text.begin(), text.end(), '\r', '\n');
  ReplaceAll(text, "<CRLF>", "\n");
  std::vector<TOptionLine> lines;
  // Empty or blank text gives no lines.
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    // With no further LF, npos makes substr take the rest of the text.
    const std::string line = text.substr(start, lf == std::string::npos ? lf : lf - start);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      lines.push_back({line, ""});
    else
      lines.push_back({line.substr(0, eq), line.substr(eq + 1)});
    // A trailing LF ends the loop without adding an empty line, while an empty line inside the
    // text gives an entry with empty name and value. For example, "a=1\n\nb" gives "a"/"1", ""/""
    // and "b"/"".
    if (lf == std::string::npos || lf + 1 == text.size()) break;
    start = lf + 1;
  }
  return lines;
}

// Names are lower-cased before matching and before ASet; values are passed unchanged.
void ApplyOptionLines(const std::string& AText, bool AWithStreamOptions, const TSetOption& ASet) {
  for (const TOptionLine& line : ParseOptionText(AText)) {
    if (IsEmptyLine(line)) continue;
    const std::string name = LowerCase(line.Name);
    if (IsMarkerOrFilter(name)) continue;
    // Codec and size lines are left to the marker pass unless AWithStreamOptions asks for them
    // here.
    if (IsStreamCodecOrSize(name) && !AWithStreamOptions) continue;
    ASet(name, line.Value);
  }
}

// Both lists are reset, so each call sees one output's text only.
void TStreamOptionQueue::Collect(const TStreamDefaults& ADefaults, const std::string& AText) {
  FDefaults.clear();
  FQueue.clear();
  const TOptionLine fields[] = {
      {"acodec", ADefaults.AudioCodec},    {"vcodec", ADefaults.VideoCodec},
      {"scodec", ADefaults.SubtitleCodec}, {"dcodec", ADefaults.DataCodec},
      {"fpre", ADefaults.FilePreset},      {"s", ADefaults.FrameSize},
      {"vf", ADefaults.VideoFilters}};
  // Only the record's non-empty fields become defaults.
  std::copy_if(std::begin(fields), std::end(fields), std::back_inserter(FDefaults),
               [](const TOptionLine& f) { return !f.Value.empty(); });
  for (const TOptionLine& line : ParseOptionText(AText)) {
    std::string name = LowerCase(line.Name);
    // Lines of other names, and per-stream lines with an empty value, are not queued.
    if (!OneOf(name, {"acodec", "vcodec", "scodec", "dcodec", "s", "vf", "vfilters"}) ||
        line.Value.empty())
      continue;
    if (name == "vfilters") name = "vf";
    const bool hasDefault = std::any_of(FDefaults.begin(), FDefaults.end(),
                                        [&](const TOptionLine& d) { return d.Name == name; });
    // A name with no record default takes its first line as default, and every line stays queued
    // in order. For example, "vcodec=a" then "vcodec=b" makes "a" the default and queues both, so
    // a third video stream gets "a".
    if (!hasDefault) FDefaults.push_back({name, line.Value});
    FQueue.push_back({name, line.Value});
  }
}

std::string TStreamOptionQueue::Default(const std::string& AName) const {
  const auto d = std::find_if(FDefaults.begin(), FDefaults.end(),
                              [&](const TOptionLine& l) { return l.Name == AName; });
  return d == FDefaults.end() ? std::string() : d->Value;
}

// Queued lines are taken first-in, first-out by name. With none left, ASet still runs with the
// default, which may be empty.
void TStreamOptionQueue::TakeStreamOption(const std::string& AName, const TSetOption& ASet) {
  const auto queued = std::find_if(FQueue.begin(), FQueue.end(),
                                   [&](const TOptionLine& l) { return l.Name == AName; });
  if (queued == FQueue.end()) {
    ASet(AName, Default(AName));
    return;
  }
  // The line is copied before erase, because erase invalidates the iterator.
  const TOptionLine line = *queued;
  FQueue.erase(queued);
  ASet(line.Name, line.Value);
}

// Markers are handled in text order. Each marker takes its own queued options before the marker
// itself is set, so its handler sees them. With "vcodec=a", "newvideo", "vcodec=b", "newvideo",
// the first stream gets "a" and the second "b".
void TStreamOptionQueue::ApplyMarkers(const std::string& AText, const TSetOption& ASet) {
  struct TMarker {
    const char* Name;
    std::vector<const char*> Options;
  };
  static const TMarker Markers[] = {{"newaudio", {"acodec"}},
                                    {"newvideo", {"vcodec", "s", "vf"}},
                                    {"newsubtitle", {"scodec"}},
                                    {"newdata", {"dcodec"}}};
  for (const TOptionLine& line : ParseOptionText(AText)) {
    const std::string name = LowerCase(line.Name);
    for (const TMarker& marker : Markers) {
      if (name != marker.Name) continue;
      for (const char* option : marker.Options) TakeStreamOption(option, ASet);
      // The marker is passed with its lower-cased name and its own value.
      ASet(name, line.Value);
    }
  }
}
