// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert --preset": converts each input the way the window converts a checked list
// row with the preset's default selections, one after the other or --jobs N at once (each on a
// converter of its own, started in the order of the inputs), printing the progress and each
// file's final status in the order of the inputs; with --journal, a line in the journal for each
// input as it ends. With --shard K/N it converts only its share of the inputs.
#include <iostream>
#include <map>
#include <optional>

#include "CliBatch.h"
#include "CliJournal.h"
#include "CliLibraries.h"
#include "CliProgress.h"
#include "CliUsage.h"
#include "Commands.h"
#include "ConvertHelp.h"
#include "InputFolders.h"
#include "PresetBatch.h"
#include "PresetConvertArgs.h"

int RunPresetConvertCommand(const TCommandArgs& AArgs) {
  std::string error;
  TPresetConvertArgs args;
  switch (ParsePresetConvertArgs(AArgs, args, error)) {
    case cpHelp:
      return PrintHelp(ConvertHelp());
    case cpError:
      return UsageError(error, "convert");
    case cpArguments:
      break;
  }
  if (!ReadFilesFrom(args, error)) {
    CliError() << PrintableText(error) << "\n";
    return ExitFailure;
  }
  std::vector<std::string> emptyFolders;
  const std::map<std::string, std::string> subFolders = ExpandInputFolders(args, emptyFolders);
  for (const std::string& folder : emptyFolders)
    CliError() << PrintableName(folder) << ": no media file is in this folder\n";
  args.Inputs = ShardInputs(args.Inputs, args.Shard);
  if (!DirectoryExists(args.OutputFolder)) {
    CliError() << "The output folder \"" << args.OutputFolder
               << "\" does not exist or has been deleted!\n";
    return ExitFailure;
  }
  std::optional<TCliJournal> journal;
  if (!args.Journal.empty()) {
    for (const std::string& input : args.Inputs)
      if (SameFileOnDisk(input, args.Journal)) {
        CliError() << PrintableName(args.Journal) << ": the journal is one of the inputs\n";
        return ExitFailure;
      }
    if (!journal.emplace().Open(args.Journal, error)) {
      CliError() << PrintableText(error) << "\n";
      return ExitFailure;
    }
  }
  // A task of more tasks than inputs has nothing to do, which is no failure.
  if (args.Inputs.empty()) {
    if (args.Shard.Count > 1)
      std::cerr << "No input is in shard " << args.Shard.Index << "/" << args.Shard.Count << "\n";
    return ExitOK;
  }
  TWorkerZygote zygote;
  StartForkServer(zygote);
  TFFEncoder encoder;
  TFFDecoder probe(nullptr);
  if (!LoadProgramLibraries(probe) || !LoadProgramLibraries(encoder)) return ExitFailure;
  const bool allDone = ConvertPresetBatch(args, encoder, probe, journal ? &*journal : nullptr,
                                          subFolders, nullptr, zygote);
  return allDone && !(journal && journal->WriteFailed()) ? ExitOK : ExitFailure;
}
