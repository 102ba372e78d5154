// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program's help lives: the help file a program names next to itself, as installed.
#include "HelpFile.h"

namespace {

constexpr std::string_view cBinFolder = "bin/";
constexpr std::string_view cDataFolder = "share/vorandel/";
constexpr std::string_view cHelpPage = "index.html";

// The name without its folder and without its last extension ("help.chm" gives "help").
std::string_view HelpFolderName(std::string_view AHelpFileName) {
  if (const auto slash = AHelpFileName.rfind('/'); slash != std::string_view::npos)
    AHelpFileName.remove_prefix(slash + 1);
  if (const auto dot = AHelpFileName.rfind('.'); dot != std::string_view::npos && dot > 0)
    AHelpFileName = AHelpFileName.substr(0, dot);
  return AHelpFileName;
}

// True when the folder is a "bin" folder: "/usr/bin/", "/opt/x/bin/", "/bin/".
bool IsBinFolder(const TPathFileName& AFolder) {
  if (!AFolder.ends_with(cBinFolder)) return false;
  return AFolder.size() == cBinFolder.size() ||
         AFolder[AFolder.size() - cBinFolder.size() - 1] == '/';
}

}  // namespace

TPathFileName HelpFileLocation(const TPathFileName& AProgramFolder,
                               std::string_view AHelpFileName) {
  std::string_view name = HelpFolderName(AHelpFileName);
  if (name.empty()) name = "help";
  const TPathFileName page = TPathFileName(name) + '/' + TPathFileName(cHelpPage);
  if (AProgramFolder.empty()) return page;
  const TPathFileName folder = IncludeTrailingPathDelimiter(AProgramFolder);
  if (!IsBinFolder(folder)) return folder + page;
  return folder.substr(0, folder.size() - cBinFolder.size()) + TPathFileName(cDataFolder) + page;
}
