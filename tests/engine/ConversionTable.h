// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion table: conversions of generated media in the engine's option text, each with what
// the probe reads from its output. The engine's tests run it in this process; the worker tests run
// it through worker processes and compare.
#pragma once

#include <vector>

#include "Fixtures.h"

struct TConversion {
  TFixture Input;
  const char* Options;
  const char* Output;
  const char* Format;
  const char* Video;  // "" without video
  const char* Audio;
  int Width, Height;
  double Rate;
  int SampleRate, Channels;
};

inline std::vector<TConversion> ConversionTable() {
  return {
      {fxRealMediaRv10Ac3, "vcodec=mpeg4\nb=1000000\nacodec=libmp3lame", "rm.avi", "avi", "mpeg4",
       "mp3float", 176, 144, 25, 48000, 2},
      {fxMp4H264Aac, "vcodec=mpeg4\nb=1000000\nacodec=libmp3lame", "mp4.avi", "avi", "mpeg4",
       "mp3float", 160, 120, 30000.0 / 1001, 44100, 2},
      {fxMp4H264Aac, "vcodec=mpeg1video\nacodec=mp2", "mp4.mpg", "mpeg", "mpeg1video", "mp2", 160,
       120, 30000.0 / 1001, 44100, 2},
      {fxRealMediaRv10Ac3, "target=pal-dvd", "rm.mpg", "mpeg", "mpeg2video", "ac3", 720, 576, 25,
       48000, 2},
      {fxMp4H264Aac, "vcodec=mpeg4\nacodec=aac", "mp4.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4",
       "aac", 160, 120, 30000.0 / 1001, 44100, 2},
      {fxRealMediaRv10Ac3, "vcodec=libx264\nacodec=ac3", "rm.mkv", "matroska,webm", "h264", "ac3",
       176, 144, 25, 48000, 2},
      {fxRealMediaRv10Ac3, "s=320x240\nr=15", "rm.flv", "flv", "flv", "mp3float", 320, 240, 15,
       48000, 2},
      {fxMp4H264Aac, "vcodec=wmv2\nacodec=wmav2", "mp4.wmv", "asf", "wmv2", "wmav2", 160, 120,
       30000.0 / 1001, 44100, 2},
      {fxMp4H264Aac, "vn=1\nacodec=libvorbis", "mp4.ogg", "ogg", "", "vorbis", -1, -1, -1, 44100,
       2},
      {fxRealMediaRv10Ac3, "", "rm.wav", "wav", "", "pcm_s16le", -1, -1, -1, 48000, 2},
      {fxMp4H264Aac, "", "mp4.mp3", "mp3", "", "mp3float", -1, -1, -1, 44100, 2},
      // A legal H.263 size (176x144), AAC at the narrow-band rate.
      {fxRealMediaRv10Ac3, "vcodec=h263\nacodec=aac\nar=8000\nac=1", "rm.3gp",
       "mov,mp4,m4a,3gp,3g2,mj2", "h263", "aac", 176, 144, 25, 8000, 1},
      {fxMp4H264Aac, "vcodec=copy\nacodec=copy", "mp4.mkv", "matroska,webm", "h264", "aac", 160,
       120, 30000.0 / 1001, 44100, 2},
      // The Matroska muxer takes no RealVideo; a RealMedia copy stays RealMedia.
      {fxRealMediaRv10Ac3, "vcodec=copy\nacodec=copy", "copy.rm", "rm", "rv10", "ac3", 176, 144, 25,
       48000, 2},
      {fxRealMediaRv10Ac3, "vf=hflip\ns=320x240\nvcodec=mpeg4\nacodec=libmp3lame", "vf.avi", "avi",
       "mpeg4", "mp3float", 320, 240, 25, 48000, 2},
  };
}
