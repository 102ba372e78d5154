// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmaps for picture files: scaled to another size, and encoded as PNG by the libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"

// AResult := ASource (pf24bit) scaled to AWidth x AHeight. False with a message in AError.
bool ScaleBitmap(const TBitmap& ASource, int AWidth, int AHeight, TBitmap& AResult,
                 std::string& AError);

// The PNG file of a pf24bit bitmap, made by the libraries' png encoder. False with a message in
// AError.
bool PNGFileBytes(const TBitmap& ABitmap, std::vector<std::uint8_t>& ABytes, std::string& AError);
