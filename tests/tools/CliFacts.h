// SPDX-License-Identifier: GPL-3.0-or-later
// What the command-line tests read from vorandel-cli's runs: the facts of an output file, the
// status lines, and a scratch folder for a preset batch.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "FFDecode.h"
#include "FFLoad.h"

// What the probe finds in an output file; numbers of a missing stream are -1.
struct TOutputFacts {
  std::string Format;
  std::string Video;
  int Width = -1, Height = -1;
  double DisplayAspect = -1;  // width x sample aspect / height (square pixels when unknown)
  double FrameRate = -1;
  std::string Audio;
  int SampleRate = -1, Channels = -1;
  double Seconds = -1;
};

// The name of the stream's codec ("mp3"), not of the decoder the probe picked ("mp3float").
inline std::string CodecIdName(const TFFDecoder& AProbe, int AStreamIndex) {
  const AVCodecDescriptor* descriptor =
      FF.avcodec_descriptor_get(AProbe.FileHandle()->streams[AStreamIndex]->codecpar->codec_id);
  return descriptor ? descriptor->name : "";
}

inline TOutputFacts ProbeOutput(const std::string& AFileName) {
  EXPECT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
  TFFDecoder probe;
  TOutputFacts facts;
  if (!probe.LoadFile(AFileName)) {
    ADD_FAILURE() << AFileName << ": " << probe.LastErrMsg();
    return facts;
  }
  facts.Format = probe.FormatName();
  if (probe.FirstVideoStreamIndex() >= 0) {
    const TVideoStreamInfo video = probe.FirstVideoStreamInfo();
    facts.Video = CodecIdName(probe, probe.FirstVideoStreamIndex());
    facts.Width = video.Width;
    facts.Height = video.Height;
    // A container's own pixel aspect (ASF's) is the stream's; the codec's is the probe's.
    const AVRational stream =
        probe.FileHandle()->streams[probe.FirstVideoStreamIndex()]->sample_aspect_ratio;
    facts.DisplayAspect = stream.num              ? av_q2d(stream) * video.Width / video.Height
                          : video.AspectRatio > 0 ? video.AspectRatio
                                                  : static_cast<double>(video.Width) / video.Height;
    facts.FrameRate = av_q2d(video.FrameRate);
  }
  if (probe.FirstAudioStreamIndex() >= 0) {
    const TAudioStreamInfo audio = probe.FirstAudioStreamInfo();
    facts.Audio = CodecIdName(probe, probe.FirstAudioStreamIndex());
    facts.SampleRate = audio.SampleRate;
    facts.Channels = audio.Channels;
  }
  facts.Seconds = probe.FileStreamInfo().Duration / 1e6;
  return facts;
}

inline std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The status lines of a run: "INPUT -> OUTPUT: STATUS", in order.
inline std::vector<std::string> StatusLines(const std::string& AOut) {
  std::vector<std::string> result;
  for (const std::string& line : Lines(AOut))
    if (line.find(" -> ") != std::string::npos) result.push_back(line);
  return result;
}

inline std::string StatusLine(const std::string& AInput, const std::string& AOutput,
                              const std::string& AStatus) {
  return AInput + " -> " + AOutput + ": " + AStatus;
}

class CliPresetConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = ::testing::TempDir() + "cli-preset-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::remove_all(FFolder);
    std::filesystem::create_directories(FFolder);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  TRun Convert(const std::string& APreset, const std::string& AInputs,
               const std::string& AOptions = "") {
    return RunCli("convert --preset " + Quoted(APreset) + " " + AOptions + " -o " +
                  Quoted(FFolder) + " " + AInputs);
  }
  // The output path the command names: the folder text, "/", the file name.
  std::string Out(const std::string& AName) const { return FFolder + "/" + AName; }

  std::string FFolder;  // ends with "/", so output paths show a doubled delimiter
};
