// SPDX-License-Identifier: GPL-3.0-or-later
// Audio decoding of the probe on generated media: blocks in the wanted channels and rate, reads
// of any size, and the end of the stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Fixtures.h"
#include "ProbeTestSupport.h"

namespace {

class AudioDecoding : public TProbeLibraries {};

// Root mean square of signed 16-bit samples.
double Rms(const std::vector<std::int16_t>& ASamples) {
  double sum = 0;
  for (std::int16_t s : ASamples) sum += static_cast<double>(s) * s;
  return ASamples.empty() ? 0 : std::sqrt(sum / ASamples.size());
}

TEST_F(AudioDecoding, BlocksComeInTheWantedChannelsAndRate) {
  const struct {
    TFixture Fixture;
    int Channels;
    int SampleRate;
    const char* Conversion;  // the information line of the converter made, if any
    double Level;            // of the tone, against its level in the file
  } cases[] = {
      {fxAviMpeg4Mp3, 1, 22050, "need resample 2 channels @ 44100 Hz to 1 channels @ 22050 Hz", 1},
      {fxMp4H264Aac, 1, 22050, "need resample 2 channels @ 44100 Hz to 1 channels @ 22050 Hz", 1},
      {fxRealMediaRv10Ac3, 2, 44100, "need resample 2 channels @ 48000 Hz to 2 channels @ 44100 Hz",
       1},
      // A single channel is spread over two at -3 dB.
      {fxWav, 2, 44100, "need resample 1 channels @ 22050 Hz to 2 channels @ 44100 Hz",
       std::sqrt(0.5)},
      {fxMp3, 2, 44100, "need convert fltp sample format to s16 sample format", 1},
      {fxWav, 1, 22050, nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FixtureFacts(c.Fixture).FileName) + " to " +
                 std::to_string(c.Channels) + " channels @ " + std::to_string(c.SampleRate));
    TFFDecoder probe;
    ASSERT_TRUE(probe.LoadFile(FixturePath(c.Fixture))) << probe.LastErrMsg();
    probe.SetDesireAudioChannels(c.Channels);
    probe.SetDesireAudioSampleRate(c.SampleRate);
    TLogRecorder log;
    std::int64_t duration = 0, lastPTS = -1;
    std::vector<std::int16_t> samples;
    int blocks = 0;
    while (probe.DecodeAudio()) {
      const TWaveInfo& wave = probe.WaveInfo();
      ASSERT_TRUE(wave.Ready);
      EXPECT_EQ(wave.Channels, c.Channels);
      EXPECT_EQ(wave.SampleRate, c.SampleRate);
      EXPECT_EQ(wave.SampleFormat, AV_SAMPLE_FMT_S16);
      EXPECT_EQ(wave.BytesPerSample, 2);
      EXPECT_EQ(wave.BytesPerSecond, 2 * c.Channels * c.SampleRate);
      EXPECT_EQ(wave.StreamIndex, probe.FirstAudioStreamIndex());
      ASSERT_GT(wave.Size, 0);
      EXPECT_EQ(wave.Size % (2 * c.Channels), 0);
      EXPECT_EQ(wave.Duration, 500000LL * wave.Size / (c.SampleRate * c.Channels));
      if (wave.PTS != AV_NOPTS_VALUE) {
        EXPECT_GT(wave.PTS, lastPTS);
        lastPTS = wave.PTS;
      }
      duration += wave.Duration;
      const auto* first = reinterpret_cast<const std::int16_t*>(wave.Buffer);
      samples.insert(samples.end(), first, first + wave.Size / 2);
      ++blocks;
    }
    EXPECT_EQ(probe.LastErrMsg(), "stream eof reached.");
    EXPECT_GT(blocks, 1);
    // The whole tone, whatever the codec's padding, at the level it was made with (0.3 of full
    // scale): a converter that loses or garbles samples misses one or the other.
    EXPECT_NEAR(duration, FixtureFacts(c.Fixture).Seconds * 1000000, 60000);
    EXPECT_NEAR(Rms(samples), c.Level * 0.3 * 32767 / std::sqrt(2.0), 500);
    if (c.Fixture == fxWav) {
      // PCM has no padding: every sample arrives, the resampler's last ones included.
      const std::int64_t in = probe.FirstAudioStreamInfo().Duration;
      EXPECT_NEAR(static_cast<double>(samples.size()) / c.Channels,
                  static_cast<double>(in) * c.SampleRate / 22050, 1);
    }
    if (c.Conversion) {
      EXPECT_TRUE(log.Has(llInfo, c.Conversion));
    }
  }
}

TEST_F(AudioDecoding, ReadAudioWithoutABufferTellsWhatTheNextReadGives) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxWav))) << probe.LastErrMsg();
  probe.SetDesireAudioChannels(1);
  probe.SetDesireAudioSampleRate(22050);
  const int available = probe.ReadAudio(nullptr, 1 << 20);
  ASSERT_GT(available, 0) << probe.LastErrMsg();
  EXPECT_EQ(available, probe.WaveInfo().Size);
  EXPECT_EQ(probe.ReadAudio(nullptr, 10), 10);
  std::vector<std::uint8_t> buffer(1 << 20);
  ASSERT_EQ(probe.ReadAudio(buffer.data(), 100), 100);
  EXPECT_EQ(std::memcmp(buffer.data(), probe.WaveInfo().Buffer, 100), 0);
  EXPECT_EQ(probe.ReadAudio(nullptr, 1 << 20), available - 100);
  ASSERT_EQ(probe.ReadAudio(buffer.data() + 100, 1 << 20), available - 100);
  EXPECT_EQ(std::memcmp(buffer.data(), probe.WaveInfo().Buffer, available), 0);

  // The rest of the PCM, to the byte.
  int total = available;
  for (int n; (n = probe.ReadAudio(buffer.data(), 3000)) >= 0;) total += n;
  EXPECT_EQ(total, probe.FirstAudioStreamInfo().Duration * 2);
  EXPECT_EQ(probe.LastErrMsg(), "stream eof reached.");
  EXPECT_TRUE(probe.Eof());
  EXPECT_EQ(probe.ReadAudio(buffer.data(), 100), -1);
}

TEST_F(AudioDecoding, ASeekAndAChangedLayoutApplyToTheNextBlock) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxAviMpeg4Mp3))) << probe.LastErrMsg();
  ASSERT_TRUE(probe.DecodeAudio()) << probe.LastErrMsg();
  EXPECT_EQ(probe.WaveInfo().Channels, 2);
  ASSERT_TRUE(probe.Seek(1000000, {sfBackward})) << probe.LastErrMsg();
  EXPECT_FALSE(probe.WaveInfo().Ready);
  probe.SetDesireAudioChannels(1);
  probe.SetDesireAudioSampleRate(8000);
  ASSERT_TRUE(probe.DecodeAudio()) << probe.LastErrMsg();
  EXPECT_EQ(probe.WaveInfo().Channels, 1);
  EXPECT_EQ(probe.WaveInfo().SampleRate, 8000);
  EXPECT_NEAR(probe.WaveInfo().PTS, 1000000, 60000);
}

}  // namespace
