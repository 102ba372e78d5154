// SPDX-License-Identifier: GPL-3.0-or-later
// The help of "vorandel-cli convert": both forms, their options, the preset names and the
// common names of the option text.
#include "ConvertHelp.h"

#include "ConvertArgs.h"
#include "PresetConvertArgs.h"

namespace {

// The synopsis of both forms, placed first in the help.
constexpr const char* cSynopsis =
    "Usage: vorandel-cli convert --preset PRESET [OPTION]... -o FOLDER INPUT...\n"
    "  or:  vorandel-cli convert [OPTION]... -i INPUT [-i INPUT2]... OUTPUT\n"
    "Converts each INPUT into FOLDER as the window does with PRESET and its default\n"
    "settings, or the inputs into OUTPUT with option text in the engine's vocabulary.\n";

// Describes how a PRESET argument is matched, the output naming (NAME-1, NAME-2, ...) and the
// per-input status lines of the preset form.
constexpr const char* cPresetNames =
    "PRESET is a text that 'vorandel-cli presets' prints or, in any case, that\n"
    "text, the preset's short name (\"ipod\", \"psp\", \"blackberry-3gp\"; 'vorandel-cli\n"
    "presets --names' lists them), its name (\"Apple TV\", \"MKV\" for\n"
    "\"MKV - Matroska Video (*.mkv)\") or its extension (\"mp3\"). A name wins over an\n"
    "extension that several presets share: \"mp4\" is \"MP4 - MPEG4 Video (*.mp4)\";\n"
    "\"mpg\" fits five presets and lists them, as \"blackberry\" lists two. For an\n"
    "unknown name the nearest presets are suggested.\n"
    "Each output is named after its input with the preset's extension; when that\n"
    "file exists, the first free NAME-1, NAME-2, ... is taken, unless --if-exists\n"
    "says otherwise. One line per input tells its output and status (Done, Fail with\n"
    "the reason, Abort, Skipped), in the order of the inputs also when --jobs\n"
    "converts several at once.\n";

// Describes the preset form's journal lines and how --resume uses them. "vorandel-cli journal"
// reads these same journals.
constexpr const char* cJournal =
    "The journal (--journal FILE) gets one JSON line per input as it ends, flushed to\n"
    "the disk: input and output (absolute), status, reason, kind, size (bytes of the\n"
    "output), duration (milliseconds of converting) and time (UTC). The last line of\n"
    "an input is its state. With --resume an input whose last line is Done or\n"
    "Skipped and whose output is still there with that size is Skipped; a file the\n"
    "journal shows stopped (Abort) is replaced instead of taking a new NAME-1.\n";

// The option-text names shown in the help. Only common names are listed; any other name goes to
// the FFmpeg libraries.
constexpr const char* cOptionText =
    "Option text: one NAME=VALUE per line (or lines joined by <CRLF>), in order.\n"
    "Common names:\n"
    "  vcodec=CODEC      video encoder (mpeg4, libx264, ...) or copy\n"
    "  acodec=CODEC      audio encoder (aac, libmp3lame, ...) or copy\n"
    "  b=BITS            video bit rate in bits/s (1500000)\n"
    "  ab=BITS           audio bit rate in bits/s (128000)\n"
    "  r=RATE            frame rate (25, 30000/1001, ntsc, pal)\n"
    "  s=WxH             frame size (640x480, vga)\n"
    "  aspect=W:H        display aspect ratio (16:9)\n"
    "  ar=HZ             audio sampling rate (44100)\n"
    "  ac=N              audio channels\n"
    "  vn=1, an=1        no video, no audio\n"
    "  vf=FILTERS        video filter chain; also the engine's rotate[=DEGREES],\n"
    "                    nativeeq=BRIGHTNESS:CONTRAST and nativehue=HUE:SATURATION\n"
    "                    (each value -100 to 100)\n"
    "  t=DURATION        duration to convert ([HH:]MM:SS[.FRACTION] or seconds)\n"
    "  ss=POSITION       start position in the input\n"
    "  f=FORMAT          container format (with --input-options: the input's)\n"
    "  map=FILE:STREAM   the input stream of the next output stream, once for each\n"
    "  target=TYPE       vcd, svcd, dvd, dv or dv50 settings; pal-, ntsc- or film-\n"
    "                    in front picks the norm\n"
    "  async=N           audio sync: 1 corrects the start only, N stretches or\n"
    "                    squeezes by up to N samples a second\n"
    "  vsync=N           video sync: 0 passes pictures through, 1 keeps a constant\n"
    "                    rate (duplicating, dropping), 2 a variable one\n"
    "  pass=1, pass=2    the passes of a two-pass encoding\n"
    "  newvideo=1        one more video stream: the first vcodec, s and vf lines set\n"
    "                    the first stream, the Nth newvideo takes the Nth of each\n"
    "  newaudio=1        one more audio stream, by the acodec lines likewise\n"
    "Any other name is an option of the FFmpeg libraries' codecs, formats or scaler\n"
    "(g, bf, qmin, ...). All names: 'man vorandel-cli' and the help\n"
    "(share/vorandel/help/index.html).\n";

// Describes the JSON progress fields and the exit statuses. 129, 130 and 143 are the values
// SignalExitStatus gives for SIGHUP, SIGINT and SIGTERM, as Commands.h states.
constexpr const char* cProgressAndStatus =
    "--progress json prints one JSON object per line for each progress step and for\n"
    "each file's result: file, output, status (\"Converting\", then the result),\n"
    "percent, frame, size (bytes), time_left (seconds), reason and kind (what failed:\n"
    "open-input, write, ...; stopped for Abort); null when a value is not known.\n"
    "With --jobs the steps of the files converting come mixed.\n"
    "Exit status: 0 every file converted or skipped, 1 a file failed, 2 the command\n"
    "line was not understood, 129, 130 or 143 stopped by SIGHUP, SIGINT or SIGTERM.\n";

}  // namespace

std::string ConvertHelp() {
  // Puts the help together in this order: synopsis, preset-form options, preset names, journal,
  // option-text options, option text, then progress and exit status. Both option lists come from
  // the tables the parsers use, so the help cannot list an option that parsing does not know.
  return std::string(cSynopsis) + "\nWith a preset:\n" + CliOptionsHelp(PresetConvertOptions()) +
         "\n" + cPresetNames + "\n" + cJournal + "\nWith option text:\n" +
         CliOptionsHelp(ConvertOptions()) + "\n" + cOptionText + "\n" + cProgressAndStatus;
}
