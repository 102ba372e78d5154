// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli frame": the picture shown at a time of a media file, as a PNG or BMP file.
#pragma once

#include "Commands.h"

// "frame [--at SECONDS] [--stream N] [--overwrite] INPUT OUTPUT".
int RunFrameCommand(const TCommandArgs& AArgs);
