// SPDX-License-Identifier: GPL-3.0-or-later
// The window's button glyphs and the failed rows' warning sign, drawn at run time.
#pragma once

#include <QIcon>

enum TGlyph { glAddFiles, glRemove, glConvert, glStop, glClear, glBrowse, glOptions, glWarning };

QIcon MakeGlyph(TGlyph AGlyph);
