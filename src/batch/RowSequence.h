// SPDX-License-Identifier: GPL-3.0-or-later
// The row sequence on an encoder: the task with the row's inputs, the probe's facts of its input,
// its request, its output. Run by the in-process slots on the runner's thread; a worker process
// would run it for its row the same way.
#pragma once

#include "FFDecode.h"
#include "FFEncode.h"
#include "RowConverter.h"
#include "RowOrder.h"

// Prepares the row as the encoder's only task (index 0), ready to start. The preset form adds the
// task for the input, makes sure the probe's libraries are loaded (rkHalted when they cannot be),
// reads the probe's facts, builds the request (it fails for an input without audio and for a
// setting that is no number) and sets the output in the folder; the option-text form adds the
// task with every input and sets the output from the option text. A row that fails keeps no task.
TRowStart PrepareRow(TFFEncoder& AEncoder, TFFDecoder& AProbe, const TRowOrder& AOrder);
