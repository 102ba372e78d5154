// SPDX-License-Identifier: GPL-3.0-or-later
// The help of "vorandel-cli convert": both forms, their options, the preset names and the
// common names of the option text.
#pragma once

#include <string>

std::string ConvertHelp();
