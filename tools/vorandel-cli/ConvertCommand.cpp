// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert": one conversion of the inputs into the output, from option text, as a
// batch of one row; prints its progress and log; a stop signal (Ctrl+C, SIGTERM, SIGHUP) stops it
// cleanly.
#include <iostream>

#include "CliBatch.h"
#include "CliLibraries.h"
#include "CliProgress.h"
#include "CliUsage.h"
#include "Commands.h"
#include "ConvertArgs.h"
#include "ConvertHelp.h"

namespace {

// The row's progress; its end is printed once the batch is over.
class TConvertNotices : public TBatchNotices {
 public:
  explicit TConvertNotices(TProgressReport& AProgress) : FProgress(AProgress) {}
  void RowProgress(int, const TProgressInfo& AInfo) override { FProgress.Step(0, AInfo); }
  void RowEnded(int) override { FEnded = true; }
  bool Ended() const { return FEnded; }

 private:
  TProgressReport& FProgress;
  bool FEnded = false;
};

}  // namespace

int RunConvertCommand(const TCommandArgs& AArgs) {
  std::string error;
  TConvertArgs args;
  switch (ParseConvertArgs(AArgs, args, error)) {
    case cpHelp:
      return PrintHelp(ConvertHelp());
    case cpError:
      return UsageError(error, "convert");
    case cpArguments:
      break;
  }
  TWorkerZygote zygote;
  StartForkServer(zygote);
  TFFEncoder encoder;
  if (!LoadProgramLibraries(encoder)) return ExitFailure;
  TFFDecoder probe(nullptr);
  TProgressReport progress(args.Progress);
  GetLogger().SetLogLevel(args.LogLevel);
  // The component delivers its events on this thread, in order with the log lines.
  GetLogger().SetOnLog([&](TObject*, TThreadID, TLogLevel, const std::string& AMsg) {
    progress.EndLine();
    std::cerr << PrintableText(AMsg) << "\n";
  });
  TConvertNotices notices(progress);
  progress.Begin(0, args.Inputs.front());
  {
    TCliBatch batch(encoder, probe, {args.Inputs.front()}, notices, args.Sandbox, zygote);
    // A "Done" output is checked as the window checks it; one the probe cannot read back as media
    // (a pattern of files, a device, a checksum) is not.
    batch.Run(OptionTextSource({args.Inputs.begin(), args.Inputs.end()},
                               {args.InputOptions, args.Options, args.Output}, args.Overwrite),
              1, true);
    const TRowRecord& row = batch.Row(0);
    progress.EndLine();
    if (!notices.Ended()) {
      // Stopped before the conversion began.
      progress.End(0, args.Output, rsAbort, TFailure{fkStopped, 0, "", ""});
    } else {
      if (row.Status == rsFail && !row.Reason().empty())
        CliError() << PrintableText(row.Reason()) << "\n";
      // The file written, where its folder went when it was moved meanwhile.
      progress.End(0, row.Output.empty() ? args.Output : row.Output, row.Status, row.Failure);
    }
    GetLogger().SetOnLog(nullptr);
    return row.Status == rsDone ? ExitOK : ExitFailure;
  }
}
