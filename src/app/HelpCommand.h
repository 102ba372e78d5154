// SPDX-License-Identifier: GPL-3.0-or-later
// Help > Open Help File: the help opened by the desktop, or a word on where it is.
#pragma once

#include "FileSystem.h"

// Asks the desktop to open the help file. When the file is missing or no program opens it (also
// when the opener fails after it started), an Information message names the file, so that the
// user can open it by hand.
void OpenHelpFile(const TPathFileName& AHelpFile);
