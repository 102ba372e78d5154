// SPDX-License-Identifier: GPL-3.0-or-later
// The application's fixed texts: captions, messages, menu entries and addresses.
#pragma once

constexpr const char* ApplicationTitle = "Vorandel";
// The name of the desktop entry and of the icon the installation gives the program.
constexpr const char* DesktopEntryName = "com.ombrix.Vorandel";
constexpr const char* CaptionInformation = "Information";
constexpr const char* CaptionConfirmation = "Confirmation";
// The status bar's first panel while no batch runs.
constexpr const char* StatusReady = "Ready";
// The batch's status bar panel and the window title begin with it while the batch is paused.
constexpr const char* StatusPaused = "Paused";
// The command that pauses a batch, and resumes it once paused.
constexpr const char* CommandPause = "&Pause";
constexpr const char* CommandResume = "&Resume";

constexpr const char* MsgLibrariesMissing =
    "Some files are missing. Please re-install this software";
constexpr const char* BrowseHeadline = "Choose the required output directory below :";
// The folder picker of File > Add Folder.
constexpr const char* AddFolderHeadline = "Choose a folder of files to add :";
// The folder picker's name before the first choice; it names no folder, so none is preselected.
constexpr const char* BrowseInitialFolder = "Select Output Directory";

// The help file named next to the program; HelpFileLocation gives the installed help it stands
// for.
constexpr const char* HelpFileName = "help.chm";
constexpr const char* MsgHelpFileMissing = "The help file could not be found:\n";
constexpr const char* MsgHelpFileNotOpened = "No program could open the help file:\n";
constexpr const char* MakerWebSite = "https://www.ombrix.com/";
