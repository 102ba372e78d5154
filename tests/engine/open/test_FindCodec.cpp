// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of codec lookup (messages, experimental rule, aliases), format choice against encoders,
// rate-control overrides and forced key frame times.
#include <cstring>

#include "EngineTestSupport.h"
#include "open/FFmpegFormatPick.h"
#include "open/FindCodec.h"
#include "options/FFmpegStreamOptions.h"
#include "records/FFmpegTables.h"

namespace {

class FindCodec : public LibraryTest {};

// One row of the lookup table: the name, media type, encoder-or-decoder choice and strictness
// passed to find_codec, followed by the expected Found flag, the expected codec name (null when no
// codec should come back) and the expected error text (empty on success).
struct TLookupCase {
  const char* Name;
  AVMediaType Type;
  bool Encoder;
  int Strict;
  bool Found;
  const char* Codec;  // name of the codec found
  const char* ErrMsg;
};

// The mp2 row fails on type rather than on name: the encoder exists but is an audio encoder, so
// asking for it as video gives the type message. The two vorbis rows differ only in strictness: at
// 0 the experimental encoder is refused with a hint naming libvorbis, and at
// FF_COMPLIANCE_EXPERIMENTAL it is accepted.
TEST_F(FindCodec, LookupTable) {
  const TLookupCase cases[] = {
      {"", AVMEDIA_TYPE_VIDEO, true, 0, true, nullptr, ""},
      {"mpeg4", AVMEDIA_TYPE_VIDEO, true, 0, true, "mpeg4", ""},
      {"h264", AVMEDIA_TYPE_VIDEO, false, 0, true, "h264", ""},
      {"nosuchcodec", AVMEDIA_TYPE_VIDEO, true, 0, false, nullptr, "Unknown encoder 'nosuchcodec'"},
      {"nosuchcodec", AVMEDIA_TYPE_AUDIO, false, 0, false, nullptr,
       "Unknown decoder 'nosuchcodec'"},
      {"mp2", AVMEDIA_TYPE_VIDEO, true, 0, false, nullptr, "Invalid encoder type 'mp2'"},
      {"vorbis", AVMEDIA_TYPE_AUDIO, true, 0, false, nullptr,
       "encoder 'vorbis' is experimental and might produce bad results.\r\nAdd '-strict "
       "experimental' if you want to use it.\r\nOr use the non experimental encoder "
       "'libvorbis'."},
      {"vorbis", AVMEDIA_TYPE_AUDIO, true, FF_COMPLIANCE_EXPERIMENTAL, true, "vorbis", ""},
      // An alias replaces only a missing encoder: the decoder lookup keeps the name.
      {"libfaac", AVMEDIA_TYPE_AUDIO, false, 0, false, nullptr, "Unknown decoder 'libfaac'"},
  };
  for (const TLookupCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFoundCodec found = find_codec(nullptr, c.Name, c.Type, c.Encoder, c.Strict);
    EXPECT_EQ(found.Found, c.Found);
    EXPECT_EQ(found.ErrMsg, c.ErrMsg);
    // Names are compared with EXPECT_STREQ so that two null pointers match; the conditional keeps
    // a null Codec from being dereferenced.
    EXPECT_STREQ(found.Codec ? found.Codec->name : nullptr, c.Codec);
    if (found.Codec) {
      // Whenever a codec comes back, the returned Id has to agree with that codec's own id.
      EXPECT_EQ(found.Id, found.Codec->id);
    }
  }
}

TEST_F(FindCodec, ExperimentalWithoutAlternativeHasOneHint) {
  // Find an experimental encoder whose codec has no other, non-experimental encoder.
  const AVCodec* lone = nullptr;
  void* it = nullptr;
  while (const AVCodec* c = FF.av_codec_iterate(&it)) {
    if (!FF.av_codec_is_encoder(c) || !(c->capabilities & AV_CODEC_CAP_EXPERIMENTAL)) continue;
    // avcodec_find_encoder prefers a non-experimental encoder for the id and returns an
    // experimental one only when no other exists, so an experimental result here proves the codec
    // has no alternative to suggest.
    const AVCodec* other = FF.avcodec_find_encoder(c->id);
    if (other && (other->capabilities & AV_CODEC_CAP_EXPERIMENTAL)) {
      lone = c;
      break;
    }
  }
  // Builds without such an encoder cannot exercise this path, so the test is skipped instead of
  // failing.
  if (!lone) GTEST_SKIP() << "no such encoder in this build";
  const TFoundCodec found = find_codec(nullptr, lone->name, lone->type, true, 0);
  EXPECT_FALSE(found.Found);
  // With no alternative, the message must stop after the strictness hint; the 'Or use' sentence
  // appears only when another encoder can be named, as in the vorbis row of LookupTable.
  EXPECT_EQ(found.ErrMsg.find("Or use"), std::string::npos);
  EXPECT_NE(found.ErrMsg.find("Add '-strict experimental'"), std::string::npos);
}

TEST_F(FindCodec, AliasesReplaceMissingEncoders) {
  for (const TEncoderAlias& alias : EncoderAliases()) {
    SCOPED_TRACE(alias.Name);
    const TFoundCodec found = find_codec(nullptr, alias.Name, AVMEDIA_TYPE_AUDIO, true, 0);
    ASSERT_TRUE(found.Found) << found.ErrMsg;
    // The expected outcome depends on the build: the alias is applied only when the named encoder
    // is absent.
    if (FF.avcodec_find_encoder_by_name(alias.Name)) {
      // A build with the named encoder keeps it.
      EXPECT_STREQ(found.Codec->name, alias.Name);
    } else {
      // Otherwise the lookup substitutes the aac encoder, reports its id and logs the substitution
      // at info level.
      EXPECT_STREQ(found.Codec->name, "aac");
      EXPECT_EQ(found.Id, AV_CODEC_ID_AAC);
      EXPECT_TRUE(WasLogged(llInfo, std::string("Encoder '") + alias.Name +
                                        "' is not available, using encoder 'aac'"));
    }
  }
}

TEST_F(FindCodec, AliasTableNamesOnlyMissingOnes) {
  // Each replacement must itself exist in the build, or the substitution tested above would have
  // nothing to fall back on.
  for (const TEncoderAlias& alias : EncoderAliases())
    EXPECT_NE(FF.avcodec_find_encoder_by_name(alias.Replacement), nullptr) << alias.Replacement;
}

class FormatPick : public LibraryTest {
 protected:
  // Allocates a context preset for the given encoder and hands it to TCodecContextPtr, so each
  // test works on its own context.
  TCodecContextPtr Context(const AVCodec* AEncoder) {
    return TCodecContextPtr(FF.avcodec_alloc_context3(AEncoder));
  }
};

TEST_F(FormatPick, SampleRateNearestSupported) {
  const AVCodec* mp2 = FF.avcodec_find_encoder_by_name("mp2");
  ASSERT_NE(mp2, nullptr);
  TCodecContextPtr c = Context(mp2);
  const struct {
    int Wanted;
    int Chosen;
    bool Warned;
  } cases[] = {
      {44100, 44100, false}, {44000, 44100, true}, {8000, 16000, true}, {96000, 48000, true}};
  // The same context is reused for all rows, so each row writes sample_rate before calling
  // pick_sample_rate. 44000 is closest to 44100, while 8000 and 96000 lie outside the encoder's
  // range and move to 16000 and 48000.
  for (const auto& r : cases) {
    c->sample_rate = r.Wanted;
    pick_sample_rate(nullptr, c.get(), mp2);
    EXPECT_EQ(c->sample_rate, r.Chosen) << r.Wanted;
    // The log is searched for the chosen rate, so a row only matches its own warning; 44100 runs
    // first, before any warning naming 44100 exists.
    EXPECT_EQ(WasLogged(llWarning,
                        "Requested sampling rate unsupported using closest "
                        "supported (" +
                            std::to_string(r.Chosen) + ")"),
              r.Warned)
        << r.Wanted;
  }
}

TEST_F(FormatPick, SampleFormatFirstSupported) {
  const AVCodec* aac = FF.avcodec_find_encoder_by_name("aac");
  ASSERT_NE(aac, nullptr);
  TCodecContextPtr c = Context(aac);
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  pick_sample_format(nullptr, c.get(), aac);
  // The aac encoder lists fltp first, so an unsupported s16 request is replaced by it with a
  // warning.
  EXPECT_EQ(c->sample_fmt, AV_SAMPLE_FMT_FLTP);
  EXPECT_TRUE(WasLogged(llWarning,
                        "Incompatible sample format \"s16\" for codec \"aac\", "
                        "auto-selecting format \"fltp\""));
  // Moving from s16 to fltp is not reported as a lossy conversion for aac; that error is expected
  // only in the flac test below.
  EXPECT_FALSE(WasLogged(llError, "Convertion will not be lossless"));

  // No format asked for: left to the set-up, without a warning.
  TCodecContextPtr unset = Context(aac);
  // AV_SAMPLE_FMT_NONE means no format was requested; it must stay NONE and produce no warning.
  unset->sample_fmt = AV_SAMPLE_FMT_NONE;
  pick_sample_format(nullptr, unset.get(), aac);
  EXPECT_EQ(unset->sample_fmt, AV_SAMPLE_FMT_NONE);
  EXPECT_FALSE(WasLogged(llWarning, "Incompatible sample format \"none\""));
}

TEST_F(FormatPick, LosslessEncoderNarrowingWarns) {
  const AVCodec* flac = FF.avcodec_find_encoder_by_name("flac");
  ASSERT_NE(flac, nullptr);
  TCodecContextPtr c = Context(flac);
  c->sample_fmt = AV_SAMPLE_FMT_DBL;
  pick_sample_format(nullptr, c.get(), flac);
  // Double samples are not in flac's list, so the first listed format is chosen, and here, unlike
  // with aac, the narrowing is reported at error level.
  EXPECT_EQ(c->sample_fmt, flac->sample_fmts[0]);
  EXPECT_TRUE(WasLogged(llError, "Convertion will not be lossless"));
}

TEST_F(FormatPick, PixelFormat) {
  const AVCodec* mpeg4 = FF.avcodec_find_encoder_by_name("mpeg4");
  TCodecContextPtr c = Context(mpeg4);
  c->pix_fmt = AV_PIX_FMT_NONE;
  pick_pixel_format(nullptr, c.get(), mpeg4);
  // With no pixel format requested, the encoder's first supported format is filled in silently; an
  // unsupported rgb24 request gets the same format plus a warning.
  EXPECT_EQ(c->pix_fmt, AV_PIX_FMT_YUV420P);
  EXPECT_FALSE(WasLogged(llWarning, "Incompatible pixel format"));
  c->pix_fmt = AV_PIX_FMT_RGB24;
  pick_pixel_format(nullptr, c.get(), mpeg4);
  EXPECT_EQ(c->pix_fmt, AV_PIX_FMT_YUV420P);
  EXPECT_TRUE(WasLogged(llWarning,
                        "Incompatible pixel format \"rgb24\" for codec \"mpeg4\", "
                        "auto-selecting format \"yuv420p\""));

  // The encoder's own list always counts, also with strictness below 0.
  const AVCodec* mjpeg = FF.avcodec_find_encoder_by_name("mjpeg");
  TCodecContextPtr m = Context(mjpeg);
  m->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  // Both formats are in mjpeg's own list, so they are kept even though strict_std_compliance is
  // set below the normal level.
  for (AVPixelFormat f : {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV420P}) {
    m->pix_fmt = f;
    pick_pixel_format(nullptr, m.get(), mjpeg);
    EXPECT_EQ(m->pix_fmt, f);
  }
  m->pix_fmt = AV_PIX_FMT_RGB24;
  pick_pixel_format(nullptr, m.get(), mjpeg);
  // A format outside the list falls back to the first listed one.
  EXPECT_EQ(m->pix_fmt, mjpeg->pix_fmts[0]);
}

TEST(RcOverride, EntriesAndQualityFactors) {
  // Entries are separated by '/' and each holds a start frame, an end frame and q. A positive q is
  // a qscale with quality factor 1.0; a negative one sets qscale 0 and quality factor -q/100, so
  // -50 gives 0.5.
  const std::vector<RcOverride> o = ParseRcOverride("0,100,2/101,200,-50");
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].start_frame, 0);
  EXPECT_EQ(o[0].end_frame, 100);
  EXPECT_EQ(o[0].qscale, 2);
  EXPECT_FLOAT_EQ(o[0].quality_factor, 1.0f);
  EXPECT_EQ(o[1].start_frame, 101);
  EXPECT_EQ(o[1].end_frame, 200);
  EXPECT_EQ(o[1].qscale, 0);
  EXPECT_FLOAT_EQ(o[1].quality_factor, 0.5f);
}

TEST(RcOverride, IncompleteEntriesFail) {
  // Each text is malformed in a different way: a single field, two fields, an empty entry after
  // '/', a second entry with one field, and a non-number. All must raise the same FFmpegException
  // message.
  for (const char* text : {"0", "0,100", "0,100,2/", "0,100,2/5", "x"}) {
    try {
      ParseRcOverride(text);
      // Reached only if ParseRcOverride returned instead of throwing.
      ADD_FAILURE() << text;
    } catch (const FFmpegException& e) {
      EXPECT_STREQ(e.what(), "error parsing rc_override") << text;
    }
  }
}

class KeyFrames : public LibraryTest {};

TEST_F(KeyFrames, TimesInEncoderTimeBase) {
  // Times are parsed into microseconds; plain seconds and the hh:mm:ss form both work, so 1.5
  // gives 1500000 and 00:00:02 gives 2000000.
  const std::vector<std::int64_t> times = parse_key_frame_times("0,1.5,00:00:02");
  EXPECT_EQ(times, (std::vector<std::int64_t>{0, 1500000, 2000000}));
  // KeyFramePts rescales to the 1/25 time base: 1.5 s is 37.5 ticks, expected as 38, and 2 s is
  // 50.
  EXPECT_EQ(KeyFramePts(times, {1, 25}), (std::vector<std::int64_t>{0, 38, 50}));
  try {
    parse_key_frame_times("1,abc");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    // The message names only the piece that failed to parse, not the whole list.
    EXPECT_STREQ(e.what(), "Invalid duration specification for force_key_frames: abc");
  }
}

}  // namespace
