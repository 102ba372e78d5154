// SPDX-License-Identifier: GPL-3.0-or-later
// The component building tasks: input and output records and option text reaching the job, the
// stored records, the probes, and the failures reported in LastErrMsg.
#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "FFEncodeText.h"
#include "records/FFmpegOutputStream.h"

namespace {

using Tasks = EncoderTest;

// The encoder context of the first output stream of a kind in slot 0.
AVCodecContext* FirstStream(TFFmpeg& ATask, AVMediaType AKind) {
  // Walks only the streams of output slot 0, in the order the job created them, and returns the
  // first encoder context of the asked kind; null when slot 0 has no stream of that kind.
  for (int i = 0; i < ATask.Fnb_output_streams_for_file[0]; ++i) {
    AVCodecContext* context = ATask.Foutput_streams_for_file[0][i]->enc_ctx.get();
    if (context->codec_type == AKind) return context;
  }
  return nullptr;
}

TEST_F(Tasks, TheInputRecordAndItsTextReachTheJob) {
  TInputOptions record;
  record.TimeStart = 1000000;
  record.ExtOptions = "itsoffset=2";
  // Each form pairs a name, used only in failure messages, with a callable that adds one task and
  // returns its index or a negative value.
  const struct {
    const char* Name;
    std::function<int()> Add;
  } forms[] = {
      {"record", [&] { return Encoder->AddTask(FixturePath(fxAviMpeg4Mp3), &record); }},
      {"text",
       [&] {
         return Encoder->AddTask(FixturePath(fxAviMpeg4Mp3), "timestart=1000000<CRLF>itsoffset=2");
       }},
  };
  for (const auto& form : forms) {
    // Each pass adds another task instead of replacing the first, so the index is read back rather
    // than assumed to be 0.
    const int index = form.Add();
    ASSERT_GE(index, 0) << form.Name << ": " << Encoder->LastErrMsg();
    TFFmpeg& task = Encoder->Task(index);
    // The input offset is the text's 2 s less the record's start of 1 s.
    EXPECT_EQ(task.Finput_files_ts_offset[0], 1000000) << form.Name;
    // A stored input record exists only when options were given; a task added without options has
    // none, as the next test checks.
    ASSERT_TRUE(task.InputOptions(0).has_value());
    EXPECT_EQ(task.InputOptions(0)->FileName, FixturePath(fxAviMpeg4Mp3)) << form.Name;
    // Both forms must store 1000000 here: in the text form the timestart line fills the record
    // field instead of being passed on as option text.
    EXPECT_EQ(task.InputOptions(0)->TimeStart, 1000000);
  }
  // The empty file name of the caller's record is filled in.
  EXPECT_EQ(record.FileName, FixturePath(fxAviMpeg4Mp3));
}

TEST_F(Tasks, ATaskWithoutOptionsHasItsProbeAttached) {
  // Holds the sender and thread of each probe call, so the test can count the calls and check both
  // values.
  std::vector<std::pair<TObject*, TThreadID>> probes;
  Encoder->SetOnBeforeFindStreamInfo([&](TObject* ASender, AVFormatContext* AContext) {
    EXPECT_NE(AContext, nullptr);
    probes.push_back({ASender, GetCurrentThreadID()});
  });
  const int index = Encoder->AddTask(FixturePath(fxAviMpeg4Mp3));
  ASSERT_EQ(index, 0) << Encoder->LastErrMsg();
  TFFmpeg& task = Encoder->Task(0);
  EXPECT_FALSE(task.InputOptions(0).has_value());
  // The decoder of input 0 uses the very format context the job opened, compared by address.
  EXPECT_EQ(task.Decoder(0).FileHandle(), task.Finput_files[0].ctx.get());
  EXPECT_EQ(task.Decoder(0).VideoStreamCount(), 1);
  EXPECT_EQ(task.Decoder(0).AudioStreamCount(), 1);
  // One input file gives exactly one probe call, made during AddTask on the calling thread.
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].first, &task);  // the sender is the task's job
  EXPECT_EQ(probes[0].second, GetCurrentThreadID());
  EXPECT_EQ(Encoder->GetTaskIndex(&task), 0);
}

// Each case must return -1, leave a message containing the expected text, and leave no task
// behind, so TasksCount stays 0 after every failure.
TEST_F(Tasks, AddTaskFailuresFreeTheTask) {
  const std::string missing = Out("missing.avi");
  TInputOptions badFormat;
  badFormat.ForceFormat = "nonsense";
  TInputOptions badOption;
  badOption.ExtOptions = "qscale=0";
  const struct {
    std::string File;
    PInputOptions Options;
    std::string Message;  // contained in LastErrMsg
  } cases[] = {
      {missing, nullptr, missing},
      {FixturePath(fxAviMpeg4Mp3), &badFormat, "Unknown input format: \"nonsense\""},
      {FixturePath(fxAviMpeg4Mp3), &badOption, "qscale must be > 0.0 and <= 255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encoder->AddTask(c.File, c.Options), -1) << c.Message;
    // Matched with find rather than equality, because the message for the missing file only has to
    // contain its path.
    EXPECT_NE(Encoder->LastErrMsg().find(c.Message), std::string::npos) << Encoder->LastErrMsg();
    EXPECT_EQ(Encoder->TasksCount(), 0);
  }
}

TEST_F(Tasks, AddInputFileUpToTheCapacity) {
  // A capacity of 2 allows the task's own input plus one added input.
  Encoder->SetCustomMaxFiles(2);
  ASSERT_EQ(Encoder->AddTask(FixturePath(fxAviMpeg4Mp3)), 0);
  TFFmpeg& task = Encoder->Task(0);
  // A missing file fails without using up capacity, and slot 1's record is left as a default
  // record.
  EXPECT_FALSE(Encoder->AddInputFile(0, Out("missing.wav")));
  EXPECT_EQ(task.InputOptions(1), TInputOptions{});  // reset after the failure
  // f=wav is not a record field, so it is kept as option text with each line ending in a newline.
  ASSERT_TRUE(Encoder->AddInputFile(0, FixturePath(fxWav), "f=wav")) << Encoder->LastErrMsg();
  EXPECT_EQ(task.nb_input_files(), 2);
  EXPECT_EQ(task.InputOptions(1)->ExtOptions, "f=wav\n");
  EXPECT_EQ(task.Decoder(1).FileHandle(), task.Finput_files[1].ctx.get());
  // This would be the third input, one over the capacity of 2 set above.
  EXPECT_FALSE(Encoder->AddInputFile(0, FixturePath(fxWav)));
  EXPECT_EQ(Encoder->LastErrMsg(), "max input files 2 reached");
  // With one task, index 1 is out of range, so a list error is thrown instead of false being
  // returned.
  EXPECT_THROW(Encoder->AddInputFile(1, FixturePath(fxWav)), EListError);
  Encoder->SetCustomMaxFiles(0);
  // A capacity of 0 trips an assertion in AddTask rather than returning -1.
  EXPECT_THROW(Encoder->AddTask(FixturePath(fxWav)), EAssertionFailed);
}

// A target preset sets its own bit rates and its norm's frame size; without one the record's
// bit rates apply and the size is left to the set-up (0 until then).
TEST_F(Tasks, TheTargetIgnoresTheRecordsBitRates) {
  // Without a target the record's 1000000 and 64000 reach the encoders and the height stays 0;
  // with ttDVD the preset's 6000000 and 448000 replace them, and the norm gives 576 lines for PAL
  // or 480 for NTSC.
  const struct {
    TOptionTargetType Target;
    TOptionNormType Norm;
    const char* File;
    std::int64_t VideoRate;
    std::int64_t AudioRate;
    int Height;
  } cases[] = {{ttIgnore, ntAuto, "plain.avi", 1000000, 64000, 0},
               {ttDVD, ntPAL, "pal.mpg", 6000000, 448000, 576},
               {ttDVD, ntNTSC, "ntsc.mpg", 6000000, 448000, 480}};
  for (const auto& c : cases) {
    // Each case adds a fresh task, so its output always lands in that task's slot 0.
    const int index = Encoder->AddTask(FixturePath(fxAviMpeg4Mp3));
    ASSERT_GE(index, 0) << Encoder->LastErrMsg();
    TOutputOptions options;
    options.TargetType = c.Target;
    options.NormType = c.Norm;
    options.VideoBitrate = 1000000;
    options.AudioBitrate = 64000;
    ASSERT_TRUE(Encoder->SetOutputFile(index, Out(c.File), &options)) << Encoder->LastErrMsg();
    TFFmpeg& task = Encoder->Task(index);
    AVCodecContext* video = FirstStream(task, AVMEDIA_TYPE_VIDEO);
    AVCodecContext* audio = FirstStream(task, AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->bit_rate, c.VideoRate) << c.File;
    EXPECT_EQ(audio->bit_rate, c.AudioRate) << c.File;
    EXPECT_EQ(video->height, c.Height) << c.File;
    // SetOutputFile fills the FileName of the caller's record as well as storing the record in the
    // task.
    EXPECT_EQ(options.FileName, Out(c.File));
    EXPECT_EQ(task.OutputOptions(0)->TargetType, c.Target);
  }
}

TEST_F(Tasks, TheRecordsMetadataReachesTheOutput) {
  ASSERT_EQ(Encoder->AddTask(FixturePath(fxAviMpeg4Mp3)), 0);
  TOutputOptions options;
  options.Info.Title = "Evening";
  // The numeric Year reaches the output metadata as the decimal text "2024".
  options.Info.Year = 2024;
  options.VideoCodec = "mpeg4";
  ASSERT_TRUE(Encoder->SetOutputFile(0, Out("tagged.mkv"), &options)) << Encoder->LastErrMsg();
  AVFormatContext* output = Encoder->Task(0).OutputContext(0);
  const AVDictionaryEntry* title = FF.av_dict_get(output->metadata, "title", nullptr, 0);
  const AVDictionaryEntry* year = FF.av_dict_get(output->metadata, "year", nullptr, 0);
  ASSERT_NE(title, nullptr);
  ASSERT_NE(year, nullptr);
  EXPECT_STREQ(title->value, "Evening");
  EXPECT_STREQ(year->value, "2024");
  EXPECT_EQ(FirstStream(Encoder->Task(0), AVMEDIA_TYPE_VIDEO)->codec_id, AV_CODEC_ID_MPEG4);
}

TEST_F(Tasks, TheTextFormSetsTheRecordFieldsAndPassesTheRestOn) {
  ASSERT_EQ(Encoder->AddTask(FixturePath(fxAviMpeg4Mp3)), 0);
  // Adding a second input gives the join two inputs to combine.
  ASSERT_TRUE(Encoder->AddInputFile(0, FixturePath(fxAviMpeg4Mp3))) << Encoder->LastErrMsg();
  ASSERT_TRUE(Encoder->SetOutputFile(0, Out("joined.avi"), "join=1<CRLF>vcodec=mpeg4"))
      << Encoder->LastErrMsg();
  TFFmpeg& task = Encoder->Task(0);
  EXPECT_EQ(task.nb_output_files(), 2);  // one slot per joined input, sharing the output
  ASSERT_TRUE(task.OutputOptions(0).has_value());
  EXPECT_TRUE(task.OutputOptions(0)->Join);
  // The join line is consumed as the Join field; only vcodec=mpeg4 is kept as option text.
  EXPECT_EQ(task.OutputOptions(0)->ExtOptions, "vcodec=mpeg4\n");
  EXPECT_TRUE(task.FJoinMode);
  EXPECT_EQ(FirstStream(task, AVMEDIA_TYPE_VIDEO)->codec_id, AV_CODEC_ID_MPEG4);
}

// Three failures in turn: a bit depth refused before any output slot exists, a path that cannot be
// opened, and a task index that does not exist.
TEST_F(Tasks, SetOutputFileFailures) {
  ASSERT_EQ(Encoder->AddTask(FixturePath(fxAviMpeg4Mp3)), 0);
  TFFmpeg& task = Encoder->Task(0);

  TOutputOptions hooks;
  // 12 is refused with the message below; the default that OutputOptionsFromText leaves is 24.
  hooks.VideoHookBitsPixel = 12;
  EXPECT_FALSE(Encoder->SetOutputFile(0, Out("hook.avi"), &hooks));
  EXPECT_EQ(Encoder->LastErrMsg(), "Invalid BitsPixel 12");
  EXPECT_EQ(task.nb_output_files(), 0);

  // The folder does not exist, so the output cannot be opened; the message must name the path.
  EXPECT_FALSE(Encoder->SetOutputFile(0, Out("no/such/folder/x.avi"), "vcodec=mpeg4"));
  EXPECT_NE(Encoder->LastErrMsg().find("no/such/folder/x.avi"), std::string::npos)
      << Encoder->LastErrMsg();
  EXPECT_EQ(task.OutputOptions(0), TOutputOptions{});  // reset after the failure
  EXPECT_EQ(task.nb_output_files(), 0);
  EXPECT_EQ(Encoder->TasksCount(), 1);

  // Only task 0 exists, so index 3 throws instead of returning false.
  EXPECT_THROW(Encoder->SetOutputFile(3, Out("x.avi")), EListError);
}

// The default capacity of a task is 20 outputs.
TEST_F(Tasks, SetOutputFileUpToTheCapacity) {
  // A WAV input, so each output slot needs only an audio stream; 20 calls fill the default
  // capacity exactly.
  ASSERT_EQ(Encoder->AddTask(FixturePath(fxWav)), 0);
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(Encoder->SetOutputFile(0, Out("out" + std::to_string(i) + ".wav")))
        << i << ": " << Encoder->LastErrMsg();
  // The 21st output is refused, and the message names the limit.
  EXPECT_FALSE(Encoder->SetOutputFile(0, Out("one-more.wav")));
  EXPECT_EQ(Encoder->LastErrMsg(), "max output files 20 reached");
}

TEST_F(Tasks, RemoveAndExchange) {
  // The task pointers below stay usable across Exchange and RemoveTask, because GetTaskIndex looks
  // tasks up by address.
  AddTasks(3);
  TFFmpeg* first = &Encoder->Task(0);
  TFFmpeg* last = &Encoder->Task(2);
  Encoder->Exchange(0, 2);
  EXPECT_EQ(Encoder->GetTaskIndex(first), 2);
  EXPECT_EQ(Encoder->GetTaskIndex(last), 0);
  // Removing the middle task shifts the later ones down by one: first moves from index 2 to index
  // 1.
  Encoder->RemoveTask(1);
  EXPECT_EQ(Encoder->TasksCount(), 2);
  EXPECT_EQ(Encoder->GetTaskIndex(first), 1);
  // Only indexes 0 and 1 remain.
  EXPECT_THROW(Encoder->RemoveTask(2), EListError);
  EXPECT_THROW(Encoder->Exchange(0, -1), EListError);
  Encoder->ClearTasks();
  // After ClearTasks the old address is no longer found, so -1 is returned.
  EXPECT_EQ(Encoder->GetTaskIndex(first), -1);
}

// The text forms: record fields by name in any letter case, the rest kept as option text.
TEST(OptionsFromText, OutputFieldsAndPassedLines) {
  // Lines may be separated by the <CRLF> marker, "\r\n" or "\n"; 24 and cNoTimeValue are the
  // values left when a field's line is absent or its value does not parse.
  const struct {
    const char* Text;
    bool Join;
    bool AudioHook;
    int BitsPixel;
    std::int64_t TimeStart;
    std::int64_t TimeLength;
    const char* ExtOptions;
  } cases[] = {
      {"join=1<CRLF>vcodec=mpeg4", true, false, 24, cNoTimeValue, cNoTimeValue, "vcodec=mpeg4\n"},
      {"JOIN=yes\r\nAudioHook=0", true, false, 24, cNoTimeValue, cNoTimeValue, ""},
      {"audiohook=1\nVideoHookBitsPixel=16\nTimeStart=5\ntimelength=9", false, true, 16, 5, 9, ""},
      {"videohookbitspixel=deep\nTimeStart=soon\nS=640x480", false, false, 24, cNoTimeValue,
       cNoTimeValue, "S=640x480\n"},
  };
  for (const auto& c : cases) {
    const TOutputOptions o = OutputOptionsFromText(c.Text);
    EXPECT_EQ(o.Join, c.Join) << c.Text;
    EXPECT_EQ(o.AudioHook, c.AudioHook) << c.Text;
    EXPECT_EQ(o.VideoHookBitsPixel, c.BitsPixel) << c.Text;
    EXPECT_EQ(o.TimeStart, c.TimeStart) << c.Text;
    EXPECT_EQ(o.TimeLength, c.TimeLength) << c.Text;
    EXPECT_EQ(o.ExtOptions, c.ExtOptions) << c.Text;
  }
  // The input form follows the same rules: an unparseable TIMESTART is dropped, and the other
  // lines are kept in order.
  const TInputOptions i = InputOptionsFromText("TIMESTART=x<CRLF>Ss=3<CRLF>f=avi");
  EXPECT_EQ(i.TimeStart, cNoTimeValue);
  EXPECT_EQ(i.ExtOptions, "Ss=3\nf=avi\n");
  EXPECT_EQ(InputOptionsFromText("timestart=250").TimeStart, 250);
}

}  // namespace
