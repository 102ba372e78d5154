// SPDX-License-Identifier: GPL-3.0-or-later
// Two-pass statistics files: their names and opening them for pass one or pass two.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "TextFormat.h"
#include "setup/FFmpegSetup.h"

// With an empty prefix and index 2 the name is "ffmpeg2pass-2.log"; any longer result is cut to
// 1023 characters, even when that removes the ".log" ending.
std::string PassLogFileName(const std::string& APrefix, int AIndex) {
  std::string name = (APrefix.empty() ? std::string("ffmpeg2pass") : APrefix) + "-" +
                     std::to_string(AIndex) + ".log";
  if (name.size() > 1023) name.resize(1023);
  return name;
}

void open_pass_log(TCustomFFmpeg& AJob, int AIndex, TAVOutputStream& AOst, AVCodecContext* ACodec) {
  const std::string name = PassLogFileName(AJob.Fpass_logfilename_prefix, AIndex);
  // Pass one only opens the statistics file for writing through the stream's logfile and reads
  // nothing.
  if (ACodec->flags & AV_CODEC_FLAG_PASS1) {
    if (!AOst.logfile.Open(name))
      throw FFmpegException(Format("Cannot write log file %s for pass-1 encoding", name.c_str()));
    return;
  }
  TFilePtr file(std::fopen(name.c_str(), "rb"));
  std::string text;
  char buffer[65536];
  bool failed = !file;
  while (!failed) {
    const std::size_t n = std::fread(buffer, 1, sizeof(buffer), file.get());
    try {
      text.append(buffer, n);
    } catch (const std::bad_alloc&) {
      throw FFmpegException(Format(
          "Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
          name.c_str()));
    }
    // A short read ends the loop, and ferror tells a read error from end of file, so an empty file
    // gives empty statistics rather than a failure.
    if (n < sizeof(buffer)) {
      failed = std::ferror(file.get()) != 0;
      break;
    }
  }
  if (failed)
    throw FFmpegException(Format(
        "Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name.c_str()));
  // One byte more than the text so that the terminating NUL is copied too; stats_in is freed later
  // with av_freep, by the encoder's close action and by transcode_cleanup.
  auto* stats = static_cast<char*>(FF.av_malloc(text.size() + 1));
  if (!stats)
    throw FFmpegException(
        Format("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
               name.c_str()));
  std::memcpy(stats, text.c_str(), text.size() + 1);
  ACodec->stats_in = stats;
}
