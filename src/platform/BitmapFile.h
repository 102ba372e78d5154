// SPDX-License-Identifier: GPL-3.0-or-later
// A 24-bit bitmap as the bytes of a BMP file.
#pragma once

#include <cstdint>
#include <vector>

#include "Bitmap.h"

// The BMP file of a pf24bit bitmap: file header, information header and the rows bottom-up, as
// the bitmap keeps them. Raises Exception for other pixel formats.
std::vector<std::uint8_t> BMPFileBytes(const TBitmap& ABitmap);
