// SPDX-License-Identifier: GPL-3.0-or-later
// The Status of a batch row and the texts it shows: in the window's Status column, on the
// command line's status lines and in its JSON results.
#pragma once

#include <string>
#include <string_view>

#include "Failure.h"
#include "FileSystem.h"

enum TRowStatus {
  rsNone,         // "": not converted in this list yet
  rsError,        // "Error": the probe could not open the file when it was added
  rsConverting,   // the percentage done, "42%"
  rsDone,         // "Done"
  rsFail,         // "Fail": the row's reason tells why
  rsFailNoAudio,  // "Fail-This file has no audio"
  rsAbort,        // "Abort": stopped by the user or a stop signal
  rsSkipped,      // "Skipped": not converted, its output is there already (the command line's
                  // --if-exists=skip, or --resume after an earlier run)
};

// The status's text; APercent is the share done while converting.
std::string RowStatusText(TRowStatus AStatus, int APercent = 0);

// The status a row ends with when its conversion failed: "Fail-This file has no audio" for an
// input without audio, else "Fail".
TRowStatus FailedStatus(const TFailure& AFailure);

// A row's reason as a line about its file (the log, standard error): the reason alone when it
// names the file first, as the probe's and the engine's messages often do; else the file, ": " and
// the reason. The file's name comes once.
std::string ReasonLine(const TPathFileName& AFile, const std::string& AReason);

// Shown in a message box (caption "Information") when the probe cannot load the libraries; the
// batch then waits, with no further row started, until it is stopped.
inline constexpr std::string_view cLibrariesMissingMessage =
    "Some files are missing. Please re-install this software";
