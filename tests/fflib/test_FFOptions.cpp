// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the generic option store on the libraries' AVOptions.
#include <gtest/gtest.h>

#include "FFLog.h"
#include "FFUtils.h"

namespace {

// Each test gets a fresh fixture, so every test starts with the libraries loaded and the option
// sets just initialised, with nothing recorded. The ASSERTs end a test before it touches FF if
// either step fails.
class OptionStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
    // SWS_BICUBIC becomes the scaler flags of the new sets, as the reinitialising test reads back.
    Options.init_option_sets(SWS_BICUBIC);
    ASSERT_TRUE(Options.Initialized());
  }

  static std::string Entry(const TDictionaryPtr& ADictionary, const char* AKey) {
    const AVDictionaryEntry* e = FF.av_dict_get(ADictionary.get(), AKey, nullptr, 0);
    return e ? e->value : "<none>";
  }
  // v starts at -1, so a failed read records a failure tagged with the option name and returns -1
  // rather than an uninitialised value.
  std::int64_t IntOf(void* AObject, const char* AName) {
    std::int64_t v = -1;
    EXPECT_GE(FF.av_opt_get_int(AObject, AName, 0, &v), 0) << AName;
    return v;
  }

  TFFOptions Options;
};

// "maxrate" is a codec option for video and audio alike. Both codec contexts and both media
// dictionaries take it, the subtitle dictionary does not, and it is recorded once rather than once
// per set.
TEST_F(OptionStore, CodecOptionReachesEveryMediaSetItApplies) {
  ASSERT_TRUE(Options.set_generic_option("maxrate", "800000"));
  EXPECT_EQ(Options.avcodec_opts[AVMEDIA_TYPE_VIDEO]->rc_max_rate, 800000);
  EXPECT_EQ(Options.avcodec_opts[AVMEDIA_TYPE_AUDIO]->rc_max_rate, 800000);
  EXPECT_EQ(Entry(Options.video_opts, "maxrate"), "800000");
  EXPECT_EQ(Entry(Options.audio_opts, "maxrate"), "800000");
  EXPECT_EQ(Entry(Options.sub_opts, "maxrate"), "<none>");
  ASSERT_EQ(Options.opt_name_count(), 1);
  EXPECT_EQ(Options.opt_names[0], "maxrate");
  EXPECT_EQ(Options.opt_values[0], "800000");
}

// The libraries flag "b" for audio too; it is the video bit rate, "ab" the audio one. An audio
// encoder keeps its own default unless "ab" is given.
TEST_F(OptionStore, BitRateIsAVideoOption) {
  // The pointer is kept, so the check after setting "b" reads the live audio context.
  const AVCodecContext* audioSet = Options.avcodec_opts[AVMEDIA_TYPE_AUDIO].get();
  const std::int64_t audioDefault = audioSet->bit_rate;
  ASSERT_TRUE(Options.set_generic_option("b", "1000000"));
  EXPECT_EQ(Options.avcodec_opts[AVMEDIA_TYPE_VIDEO]->bit_rate, 1000000);
  EXPECT_EQ(audioSet->bit_rate, audioDefault);
  EXPECT_EQ(Entry(Options.video_opts, "b"), "1000000");
  EXPECT_EQ(Entry(Options.audio_opts, "b"), "<none>");
  const AVCodec* mp2 = FF.avcodec_find_encoder_by_name("mp2");
  ASSERT_NE(mp2, nullptr);
  // Builds a new mp2 context and applies the audio option sets to it as an audio encoder. The
  // context is freed on return and only its bit rate comes back.
  const auto audioEncoder = [&] {
    TCodecContextPtr ctx(FF.avcodec_alloc_context3(mp2));
    Options.apply_option_sets(ctx.get(), audioSet,
                              AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, mp2);
    return ctx->bit_rate;
  };
  TCodecContextPtr fresh(FF.avcodec_alloc_context3(mp2));
  // An untouched mp2 context gives the encoder's own default, so equality shows that the video "b"
  // never reached the audio encoder.
  EXPECT_EQ(audioEncoder(), fresh->bit_rate);
  ASSERT_TRUE(Options.set_generic_option("ab", "96000"));
  EXPECT_EQ(audioEncoder(), 96000);
}

// "ab" is an option of its own in the codec class; "vb" resolves through the prefix rule.
TEST_F(OptionStore, PrefixSelectsTheMediaSetAndDropsTheLetter) {
  ASSERT_TRUE(Options.set_generic_option("ab", "64000"));
  ASSERT_TRUE(Options.set_generic_option("vb", "500000"));
  EXPECT_EQ(Options.avcodec_opts[AVMEDIA_TYPE_AUDIO]->bit_rate, 64000);
  EXPECT_EQ(Options.avcodec_opts[AVMEDIA_TYPE_VIDEO]->bit_rate, 500000);
  // The record keeps "ab" as given but "vb" as "b", with the letter dropped once it chose the
  // video set.
  EXPECT_EQ(Options.opt_names, (std::vector<std::string>{"ab", "b"}));
}

// Each case must fail with the exact message and kind. The cases cover an unparsable value for a
// known option, with or without a prefix; a flag name the option does not have; and names that
// match nothing, with case and a leading dash kept as given.
TEST_F(OptionStore, Rejections) {
  struct TCase {
    const char* Name;
    const char* Value;
    const char* Error;
  } cases[] = {
      {"b", "abc", "Invalid value \"abc\" for option \"b\""},
      {"vb", "abc", "Invalid value \"abc\" for option \"vb\""},
      {"flags", "+scan_offset", "Invalid value \"+scan_offset\" for option \"flags\""},
      {"nonsense", "1", "Unrecognized option \"nonsense\""},
      {"VCodec", "mpeg4", "Unrecognized option \"VCodec\""},
      {"-vcodec", "mpeg4", "Unrecognized option \"-vcodec\""},
      {"me_threshold", "5", "Unrecognized option \"me_threshold\""},
  };
  for (const auto& c : cases) {
    const TOptionResult result = Options.set_generic_option(c.Name, c.Value);
    // ASSERT_FALSE ends the test on success, so Rejection is read only on a failed result.
    ASSERT_FALSE(result) << c.Name;
    EXPECT_EQ(result.Rejection->Message, c.Error);
    EXPECT_EQ(result.Rejection->Kind, fkOption);
  }
  // Failed sets leave nothing in the record.
  EXPECT_EQ(Options.opt_name_count(), 0);
}

// A blank name is rejected with a message of its own, never with an earlier rejection's.
TEST_F(OptionStore, BlankNameNamesItself) {
  // A rejection comes first, so a message left over from it would show in the next check.
  ASSERT_FALSE(Options.set_generic_option("nonsense", "1"));
  const TOptionResult empty = Options.set_generic_option("", "1");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.Rejection->Message, "Unrecognized option \"\"");
  // Whitespace is not trimmed: the name is quoted exactly as given.
  const TOptionResult blank = Options.set_generic_option(" \t", "1");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.Rejection->Message, "Unrecognized option \" \t\"");
  EXPECT_EQ(Options.opt_name_count(), 0);
}

TEST_F(OptionStore, FormatScalerAndPrivateOptions) {
  ASSERT_TRUE(Options.set_generic_option("packetsize", "2324"));
  EXPECT_EQ(Options.avformat_opts->packet_size, 2324u);
  EXPECT_EQ(Entry(Options.format_opts, "packetsize"), "2324");

  ASSERT_TRUE(Options.set_generic_option("sws_flags", "bilinear"));
  // The named flag "bilinear" is parsed to the library constant, which is what the scaler set
  // holds.
  EXPECT_EQ(IntOf(Options.sws_opts.get(), "sws_flags"), SWS_BILINEAR);

  ASSERT_TRUE(Options.set_generic_option("scan_offset", "1"));  // an mpeg2video encoder option
  EXPECT_EQ(Entry(Options.video_opts, "scan_offset"), "1");
  ASSERT_TRUE(Options.set_generic_option("muxrate", "2000000"));  // an mpeg muxer option
  EXPECT_EQ(Entry(Options.format_opts, "muxrate"), "2000000");
}

TEST_F(OptionStore, FlagOptionsAccumulate) {
  ASSERT_TRUE(Options.set_generic_option("flags", "+qscale"));
  ASSERT_TRUE(Options.set_generic_option("flags", "+global_header"));
  // Values with "+" are joined in the dictionary and their bits combined in the context. A plain
  // value such as "g" replaces the earlier one.
  EXPECT_EQ(Entry(Options.video_opts, "flags"), "+qscale+global_header");
  EXPECT_EQ(Options.avcodec_opts[AVMEDIA_TYPE_VIDEO]->flags,
            AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_GLOBAL_HEADER);
  ASSERT_TRUE(Options.set_generic_option("g", "12"));
  ASSERT_TRUE(Options.set_generic_option("g", "30"));
  EXPECT_EQ(Entry(Options.video_opts, "g"), "30");
}

TEST_F(OptionStore, AppliesToANewEncoderAndItsPrivateOptions) {
  ASSERT_TRUE(Options.set_generic_option("b", "900000"));
  ASSERT_TRUE(Options.set_generic_option("g", "30"));
  ASSERT_TRUE(Options.set_generic_option("scan_offset", "1"));
  ASSERT_TRUE(Options.set_generic_option("ar", "22050"));  // audio only: not for a video encoder
  const AVCodec* codec = FF.avcodec_find_encoder_by_name("mpeg2video");
  ASSERT_NE(codec, nullptr);
  TCodecContextPtr ctx(FF.avcodec_alloc_context3(codec));
  // The video set's codec context is the template, the flags pick video encoding options, and
  // passing the codec lets private options such as scan_offset reach priv_data.
  Options.apply_option_sets(ctx.get(), Options.avcodec_opts[AVMEDIA_TYPE_VIDEO].get(),
                            AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, codec);
  EXPECT_EQ(ctx->bit_rate, 900000);
  EXPECT_EQ(ctx->gop_size, 30);
  // "ar" is an audio option, so the video flags keep it off and sample_rate stays 0.
  EXPECT_EQ(ctx->sample_rate, 0);
  EXPECT_EQ(IntOf(ctx->priv_data, "scan_offset"), 1);
}

TEST_F(OptionStore, AppliesToAMuxerAndItsPrivateOptions) {
  ASSERT_TRUE(Options.set_generic_option("packetsize", "2324"));
  ASSERT_TRUE(Options.set_generic_option("muxrate", "2000000"));
  AVFormatContext* raw = nullptr;
  ASSERT_GE(FF.avformat_alloc_output_context2(&raw, nullptr, "vcd", nullptr), 0);
  // Owning the raw context from here frees it when the test ends, whichever check fails.
  TFormatContextPtr oc(raw);
  Options.apply_option_sets(oc.get(), AV_OPT_FLAG_ENCODING_PARAM);
  EXPECT_EQ(oc->packet_size, 2324u);
  // muxrate is read from priv_data, the muxer's private options, while packet_size is a field of
  // the format context itself.
  EXPECT_EQ(IntOf(oc->priv_data, "muxrate"), 2000000);
}

TEST_F(OptionStore, OpenDictionaryHoldsOnlyDemuxerAndProtocolOptions) {
  ASSERT_TRUE(Options.set_generic_option("probesize", "5000000"));
  ASSERT_TRUE(Options.set_generic_option("timeout", "1000"));
  TDictionaryPtr open = Options.input_open_options();
  EXPECT_EQ(Entry(open, "timeout"), "1000");
  // probesize is accepted but kept out of the dictionary passed when opening an input.
  EXPECT_EQ(Entry(open, "probesize"), "<none>");
}

TEST_F(OptionStore, ReinitialisingForgetsRecordedOptions) {
  ASSERT_TRUE(Options.set_generic_option("b", "900000"));
  // Reinitialising clears the record, drops the video dictionary, and resets the codec context and
  // the scaler flags.
  Options.init_option_sets(SWS_BICUBIC);
  EXPECT_EQ(Options.opt_name_count(), 0);
  EXPECT_EQ(Options.video_opts, nullptr);
  // The check is NE rather than a comparison with a default value, since only the lost 900000 is
  // known here.
  EXPECT_NE(Options.avcodec_opts[AVMEDIA_TYPE_VIDEO]->bit_rate, 900000);
  EXPECT_EQ(IntOf(Options.sws_opts.get(), "sws_flags"), SWS_BICUBIC);
}

TEST_F(OptionStore, DebugOptionRaisesTheLogLevel) {
  const TLogLevel before = GetLogger().LogLevel();
  // A debug value of 0 leaves the level as it was; a flag such as "pict" raises it to llDebug.
  ASSERT_TRUE(Options.set_generic_option("debug", "0"));
  EXPECT_EQ(GetLogger().LogLevel(), before);
  ASSERT_TRUE(Options.set_generic_option("debug", "pict"));
  EXPECT_EQ(GetLogger().LogLevel(), llDebug);
  // The logger is shared by all tests, so the earlier level is put back.
  GetLogger().SetLogLevel(before);
}

}  // namespace
