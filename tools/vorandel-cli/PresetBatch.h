// SPDX-License-Identifier: GPL-3.0-or-later
// A batch of "vorandel-cli convert --preset" or "watch": its inputs converted with the preset.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CliJournal.h"
#include "FFDecode.h"
#include "FFEncode.h"
#include "PresetConvertArgs.h"
#include "WorkerZygote.h"

// Converts AArgs.Inputs with AArgs.Preset into AArgs.OutputFolder through the batch runner (up to
// AArgs.Jobs at once), printing the progress and each input's status in the order of the inputs;
// with AJournal a line for each input as it starts and ends, and with AArgs.Resume the inputs it
// shows done are passed over. ASubFolders: an input's folder below the output folder (with
// --keep-tree). A stop signal stops the batch; the inputs it did not reach end "Abort". Adds the
// outputs written to AOutputs when given. True when every input ended "Done" or "Skipped". The
// workers are forked by AZygote.
bool ConvertPresetBatch(const TPresetConvertArgs& AArgs, TFFEncoder& AEncoder, TFFDecoder& AProbe,
                        TCliJournal* AJournal,
                        const std::map<std::string, std::string>& ASubFolders,
                        std::vector<TPathFileName>* AOutputs, TWorkerZygote& AZygote);
