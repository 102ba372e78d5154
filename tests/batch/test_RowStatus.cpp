// SPDX-License-Identifier: GPL-3.0-or-later
// A row's Status texts, the status of a failure, the outcome rule of a started row and the
// failure kinds' names.
#include <gtest/gtest.h>

#include "RowOutcome.h"
#include "RowStatus.h"

namespace {

TEST(RowStatus, Texts) {
  const struct {
    TRowStatus Status;
    int Percent;
    const char* Text;
  } cases[] = {{rsNone, 0, ""},
               {rsError, 0, "Error"},
               {rsConverting, 7, "7%"},
               {rsConverting, 100, "100%"},
               {rsDone, 0, "Done"},
               {rsFail, 0, "Fail"},
               {rsFailNoAudio, 0, "Fail-This file has no audio"},
               {rsAbort, 0, "Abort"},
               {rsSkipped, 0, "Skipped"}};
  for (const auto& c : cases) EXPECT_EQ(RowStatusText(c.Status, c.Percent), c.Text) << c.Text;
  EXPECT_EQ(cLibrariesMissingMessage, "Some files are missing. Please re-install this software");
}

// Each listed kind gives the plain rsFail status, whatever the code, stage or message; only
// fkNoAudio is told apart, by its kind alone, and gives rsFailNoAudio, whose text carries the
// reason.
TEST(RowStatus, AFailureFailsTheRowAndNoAudioSaysSo) {
  for (TFailureKind kind : {fkInternal, fkOption, fkRequest, fkOpenInput, fkOpenOutput, fkCodec,
                            fkSetup, fkDecode, fkEncode, fkWrite, fkOutputCheck})
    EXPECT_EQ(FailedStatus({kind, 0, "", "why"}), rsFail) << FailureKindName(kind);
  EXPECT_EQ(FailedStatus({fkNoAudio, 0, "request", "This file has no audio"}), rsFailNoAudio);
}

// A line about a file names it once, whether or not the reason starts with it.
TEST(RowStatus, AReasonLineNamesTheFileOnce) {
  // A reason already starting with the file's name and ": " is kept as it is; any other reason
  // gets that prefix. This includes a path that only begins with the same characters, such as
  // "/in/a.rm.bak", and an empty reason, which leaves the name, colon and space.
  const struct {
    const char* Reason;
    const char* Line;
  } cases[] = {
      {"/in/a.rm: Invalid data found", "/in/a.rm: Invalid data found"},
      {"Output check: the audio stream is missing",
       "/in/a.rm: Output check: the audio stream is missing"},
      {"/in/a.rm.bak: gone", "/in/a.rm: /in/a.rm.bak: gone"},  // another file's name
      {"", "/in/a.rm: "},
  };
  for (const auto& c : cases) EXPECT_EQ(ReasonLine("/in/a.rm", c.Reason), c.Line);
}

// "Fail" with the failure (its own message, else the converter's last error), else "Abort" when
// stopped, else "Done".
TEST(RowOutcome, FailThenAbortThenDone) {
  // The failure that carries its own message, which the outcome keeps unchanged.
  const TFailure written{fkWrite, -28, "transcode", "av_interleaved_write_frame(): No space"};
  // The converter's last error, handed to RowOutcomeOf as the message to use when a failure comes
  // without one.
  const TFailure last{fkOpenOutput, -13, "open output", "out.avi: Permission denied"};
  // A failure with an empty message, so the outcome takes last in its place.
  const TFailure silent{fkInternal, 0, "engine", ""};
  // The failure an aborted row reports: kind fkStopped with no code, stage or message.
  const TFailure stopped{fkStopped, 0, "", ""};
  // Each Info gives the task index, finished, exception and its failure. A failure wins even while
  // stopping, a stop wins over a finish, and only a finish without a stop gives Done.
  const struct {
    const char* Name;
    TTerminateInfo Info;
    bool StopRequested;
    TRowOutcome Outcome;
  } cases[] = {
      {"finished", {0, true, false, {}}, false, {rsDone, std::nullopt}},
      {"failed", {0, false, true, written}, false, {rsFail, written}},
      {"failed while stopping", {0, false, true, written}, true, {rsFail, written}},
      {"failed without a message", {0, false, true, silent}, false, {rsFail, last}},
      {"stopped", {0, false, false, {}}, true, {rsAbort, stopped}},
      {"finished as the stop came", {0, true, false, {}}, true, {rsAbort, stopped}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RowOutcomeOf(c.Info, c.StopRequested, last), c.Outcome) << c.Name;
}

// Each kind maps to a lowercase, hyphenated name and back, so a record that stores the name reads
// the same kind again.
TEST(Failure, KindsHaveStableNames) {
  const struct {
    TFailureKind Kind;
    const char* Name;
  } cases[] = {{fkInternal, "internal"},
               {fkLibraries, "libraries"},
               {fkOption, "option"},
               {fkRequest, "request"},
               {fkNoAudio, "no-audio"},
               {fkOpenInput, "open-input"},
               {fkOpenOutput, "open-output"},
               {fkCodec, "codec"},
               {fkSetup, "setup"},
               {fkDecode, "decode"},
               {fkTranscode, "transcode"},
               {fkEncode, "encode"},
               {fkWrite, "write"},
               {fkStopped, "stopped"},
               {fkOutputCheck, "output-check"},
               {fkNoSpace, "no-space"},
               {fkCrash, "crash"},
               {fkHang, "hang"},
               {fkInterrupted, "interrupted"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FailureKindName(c.Kind), c.Name);
    // A record file reads the kind back from its name.
    EXPECT_EQ(FailureKindOfName(c.Name), c.Kind) << c.Name;
  }
  // Names match case-sensitively: a capitalised name, like an empty one, gives no kind.
  EXPECT_EQ(FailureKindOfName("Interrupted"), std::nullopt);
  EXPECT_EQ(FailureKindOfName(""), std::nullopt);
}

}  // namespace
