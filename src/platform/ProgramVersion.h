// SPDX-License-Identifier: GPL-3.0-or-later
// The project's version, given by the build, and its copyright and licence; every program of the
// project reports these.
#pragma once

#include <string>
#include <string_view>

constexpr const char* ProgramVersion = VORANDEL_VERSION;
constexpr const char* ProgramCopyright = "Copyright (C) 2026 Ombrix";
// The licence in a few words, as the About box shows it.
constexpr const char* ProgramLicense = "GNU General Public License, version 3 or later";
constexpr const char* ProgramLicenseURL = "https://www.gnu.org/licenses/gpl-3.0.html";
// The last line of each program's "--help": where to report bugs.
constexpr const char* ProgramBugReport =
    "Report bugs to the issue tracker that \"Reporting bugs\" in Vorandel's README names.\n";

// What "--version" prints, in the GNU form: the program's name and version, the copyright and the
// licence lines.
inline std::string VersionText(std::string_view AProgram) {
  return std::string(AProgram) + " " + ProgramVersion + "\n" + ProgramCopyright +
         "\n"
         "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}
