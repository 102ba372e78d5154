// SPDX-License-Identifier: GPL-3.0-or-later
// Parsers of the rate-control override and forced key frame texts.
#include "options/FFmpegStreamOptions.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "FFLoad.h"
#include "job/FFmpegJob.h"

// Walks the text one "/"-separated entry at a time; sscanf reads the first three integers at the
// current position and ignores the rest of the entry. For example, "0,99,-50/100,199,4" gives
// frames 0-99 with qscale 0 and quality factor 0.5, then frames 100-199 with qscale 4 and factor
// 1.0. Empty text fails the scan and throws.
std::vector<RcOverride> ParseRcOverride(const std::string& AText) {
  std::vector<RcOverride> result;
  const char* p = AText.c_str();
  while (p) {
    int start = 0, end = 0, q = 0;
    // A missing quantiser would leave q undefined: three numbers are required.
    if (std::sscanf(p, "%d,%d,%d", &start, &end, &q) != 3)
      throw FFmpegException("error parsing rc_override");
    RcOverride entry{};
    entry.start_frame = start;
    entry.end_frame = end;
    if (q > 0) {
      entry.qscale = q;
      entry.quality_factor = 1.0f;
    } else {
      entry.qscale = 0;
      entry.quality_factor = -q / 100.0f;
    }
    result.push_back(entry);
    // A null result from strchr ends the loop. A trailing "/" starts one more scan on empty text,
    // and that scan throws.
    p = std::strchr(p, '/');
    if (p) ++p;
  }
  return result;
}

std::vector<std::int64_t> parse_key_frame_times(const std::string& AText) {
  std::vector<std::int64_t> result;
  std::size_t count = 1;
  // Commas plus one is the number of entries the loop below pushes: "1,2,3" gives 3, and empty
  // text gives 1.
  for (char c : AText) count += c == ',';
  try {
    result.reserve(count);
  } catch (const std::bad_alloc&) {
    throw Exception("Could not allocate forced key frames array.");
  }
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = AText.find(',', begin);
    // For the last entry, comma is npos, so comma - begin wraps to a huge length and substr takes
    // the rest of the text.
    result.push_back(
        parse_time_value("force_key_frames", AText.substr(begin, comma - begin), true));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  return result;
}

std::vector<std::int64_t> KeyFramePts(const std::vector<std::int64_t>& ATimes,
                                      AVRational ATimeBase) {
  std::vector<std::int64_t> result;
  result.reserve(ATimes.size());
  // Converts from microseconds to the encoder time base: 2000000 with a time base of 1/25 gives
  // 50.
  for (std::int64_t t : ATimes) result.push_back(FF.av_rescale_q(t, AV_TIME_BASE_Q, ATimeBase));
  return result;
}
