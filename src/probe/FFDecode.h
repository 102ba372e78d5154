// SPDX-License-Identifier: GPL-3.0-or-later
// The media probe: TCustomDecoder opens a media file and describes its streams; TFFDecoder is
// the component the program places.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FFLoad.h"
#include "FFOwners.h"
#include "FormatConverter.h"
#include "FrameInfo.h"
#include "StreamInfo.h"
#include "TObject.h"
#include "UnicodeProtocol.h"

// Fired after the file is opened and before its streams are analysed.
using TBeforeFindStreamInfoEvent = std::function<void(TObject* Sender, AVFormatContext* AContext)>;

class TCustomDecoder : public TFFBaseComponent {
 public:
  explicit TCustomDecoder(TObject* AOwner = nullptr);
  ~TCustomDecoder() override;
  TCustomDecoder(const TCustomDecoder&) = delete;
  TCustomDecoder& operator=(const TCustomDecoder&) = delete;

  // The libraries the probe needs, as a set of the loader.
  static TLibraries Libraries();
  // Sets the loader's library folder and loads the probe's libraries; the loader's message in
  // LastErrMsg on failure.
  bool LoadAVLib(const TPathFileName& APath);
  bool AVLibLoaded() const;
  void UnloadAVLib();

  // Opens and analyses a file; AFormatName forces a demuxer (empty: detect). Raises Exception
  // when a needed library is not loaded.
  bool LoadFile(const TPathFileName& AFileName, const std::string& AFormatName = std::string());

  // Recomputes file size, counts and first indexes from the current context.
  virtual void RefreshStreamInfo();
  // Attaches a foreign context, which the probe will not close.
  virtual void SetFileHandle(AVFormatContext* AValue);
  // Releases the current file.
  virtual void CloseFile();

  bool IsAudioStream(int AStreamIndex);
  bool IsVideoStream(int AStreamIndex);
  bool IsSubtitleStream(int AStreamIndex);
  // AStreamIndex -1: the first stream of the kind.
  void GetVideoStreamInfo(int AStreamIndex, TVideoStreamInfo& AInfo);
  void GetAudioStreamInfo(int AStreamIndex, TAudioStreamInfo& AInfo);
  void GetSubtitleStreamInfo(int AStreamIndex, TSubtitleStreamInfo& AInfo);

  AVFormatContext* FileHandle() const { return FFileHandle; }
  TPathFileName FileName() const;
  std::int64_t FileSize() const { return FFileSize; }
  // The open file can be read again from its start: a file, not a stream (a pipe, a FIFO, a
  // device) whose bytes are gone once read. False without a file.
  bool Seekable() const;
  const std::string& ForceFormat() const { return FForceFormat; }
  std::string FormatName() const;
  std::string FormatLongName() const;
  int StreamCount() const { return FStreamCount; }
  int ProgramCount() const { return FProgramCount; }
  int AudioStreamCount() const { return FAudioStreamCount; }
  int VideoStreamCount() const { return FVideoStreamCount; }
  int SubtitleStreamCount() const { return FSubtitleStreamCount; }
  int FirstAudioStreamIndex() const { return FFirstAudioStreamIndex; }
  int FirstVideoStreamIndex() const { return FFirstVideoStreamIndex; }
  int FirstSubtitleStreamIndex() const { return FFirstSubtitleStreamIndex; }
  TFileStreamInfo FileStreamInfo();
  // The multi-line report of the file, each line ended by CR LF; empty without a file.
  std::string FileInfoText();
  TVideoStreamInfo FirstVideoStreamInfo();
  TAudioStreamInfo FirstAudioStreamInfo();
  TSubtitleStreamInfo FirstSubtitleStreamInfo();
  const std::string& LastErrMsg() const { return FLastErrMsg; }

  bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
  void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread = AValue; }
  const TBeforeFindStreamInfoEvent& OnBeforeFindStreamInfo() const {
    return FOnBeforeFindStreamInfo;
  }
  void SetOnBeforeFindStreamInfo(TBeforeFindStreamInfoEvent AValue) {
    FOnBeforeFindStreamInfo = std::move(AValue);
  }

 protected:
  // Whether the probe opened the current context itself (an attached one is only borrowed).
  bool OwnsFileHandle() const { return FOwnHandle != nullptr; }
  // Logs the text at the library log level given and keeps it in LastErrMsg.
  void ReportError(int ALevel, const std::string& AText);
  void SetLastErrMsg(const std::string& AValue) { FLastErrMsg = AValue; }
  // The stream for a query of one kind (AStreamIndex -1: the first of the kind), or null after
  // reporting why there is none.
  AVStream* SelectStream(AVMediaType AType, int AStreamIndex);
  // Raises Exception("LibAVCodec not loaded.") and its siblings.
  void CheckLibrariesLoaded() const;
  void DoBeforeFindStreamInfo();

 private:
  bool IsStreamOfType(int AStreamIndex, AVMediaType AType);
  // The one place where a name is opened into the context.
  int OpenInput(AVFormatContext*& AContext, const TPathFileName& AFileName,
                const AVInputFormat* AFormat);

  AVFormatContext* FFileHandle = nullptr;
  // The I/O context of a "unicode:" name; freed after the format context that reads it.
  TUnicodeIOPtr FUnicodeIO;
  // Holds FFileHandle when the probe opened it itself and must close it (FOwnHandle).
  TInputFormatPtr FOwnHandle;
  std::string FLastErrMsg;
  std::string FForceFormat;
  std::int64_t FFileSize = -1;
  int FStreamCount = -1;
  int FProgramCount = -1;
  int FAudioStreamCount = -1;
  int FVideoStreamCount = -1;
  int FSubtitleStreamCount = -1;
  int FFirstAudioStreamIndex = -1;
  int FFirstVideoStreamIndex = -1;
  int FFirstSubtitleStreamIndex = -1;
  bool FTriggerEventInMainThread = true;
  TBeforeFindStreamInfoEvent FOnBeforeFindStreamInfo;
};

// The probe the program places, with decoding: the pictures of one video stream one at a time,
// steps by frames and key frames, seeks by time or byte position, the current picture as an RGB
// bitmap, and the audio of one audio stream in blocks of the wanted channels and rate. Works on
// files the component opened itself (LoadFile); an attached context cannot be decoded.
class TFFDecoder : public TCustomDecoder {
 public:
  explicit TFFDecoder(TObject* AOwner = nullptr);
  ~TFFDecoder() override;

  // Also resets the decoding state and closes the decoders.
  void CloseFile() override;

  // AStreamIndex -1: the selected video stream, else the first one. True with a new picture in
  // FrameInfo.
  bool Decode(int AStreamIndex = -1);
  bool DecodeNextKeyFrame(int AStreamIndex = -1);
  bool DecodePreviousFrame(int AStreamIndex = -1);
  bool DecodePreviousKeyFrame(int AStreamIndex = -1);
  // APTS in microseconds, or bytes with sfByte.
  bool Seek(std::int64_t APTS, TSeekFlags ASeekFlags = {});
  // The current picture as an RGB bitmap of BitmapBitsPixel bits.
  bool CopyToBitmap(TBitmap& ABitmap);
  // The same without a bitmap object: the converter's description of the RGB picture, or null.
  const TDIB* GetBitmapPtr();
  // AStreamIndex -1: the selected audio stream, else the first one. True with a new block in
  // WaveInfo.
  bool DecodeAudio(int AStreamIndex = -1);
  // Copies up to ACount bytes of audio into ABuffer, decoding the next block when the current one
  // is used up; without a buffer only tells how many bytes the next read gives. -1 on failure.
  int ReadAudio(void* ABuffer, int ACount, int AStreamIndex = -1);

  int BitmapBitsPixel() const { return FFormatConv.BitsPixel(); }
  void SetBitmapBitsPixel(int AValue) { FFormatConv.SetBitsPixel(AValue); }
  bool Deinterlace() const { return FDeinterlace; }
  void SetDeinterlace(bool AValue) { FDeinterlace = AValue; }
  // The end of the selected stream was reached (the property EOF: a name the C library takes).
  bool Eof() const { return FEOF; }
  const TFrameInfo& FrameInfo() const { return FPicture; }
  // Current byte position of the input; -1 when there is none.
  std::int64_t Position();
  const TWaveInfo& WaveInfo() const { return FWaveInfo; }
  int DesireAudioChannels() const { return FDesireAudioChannels; }
  void SetDesireAudioChannels(int AValue);
  int DesireAudioSampleRate() const { return FDesireAudioSampleRate; }
  void SetDesireAudioSampleRate(int AValue);
  AVSampleFormat DesireAudioSampleFormat() const { return FDesireAudioSampleFormat; }

 private:
  // A sample converter and the input it was made for.
  struct TAudioConverter {
    TSwrContextPtr Context;
    int InFormat = AV_SAMPLE_FMT_NONE;
    int InChannels = 0;
    int InRate = 0;
  };

  // False with "file not loaded."; raises on an attached context.
  bool CheckSeekable();
  bool IsImage2() const;
  // The stream to decode, or -1 after reporting why there is none.
  int SelectVideoStream(int AStreamIndex);
  int SelectAudioStream(int AStreamIndex);
  // The stream of the kind to use for AStreamIndex (-1: ASelected, if any), or -1 after
  // reporting.
  int StreamOfKind(AVMediaType AType, int AStreamIndex, int ASelected);
  void SelectFrameRate(int AStreamIndex);
  bool OpenVideoDecoder(int AStreamIndex);
  bool OpenAudioDecoder(int AStreamIndex);
  // Opens ACodec for the stream unless it already decodes it (ACodecIndex: the stream it decodes).
  bool OpenDecoder(TCodecContextPtr& ACodec, int& ACodecIndex, int AStreamIndex);
  std::int64_t FrameDuration() const;
  // The library's seek to ATarget (microseconds from the seek stream's start, or bytes), after
  // the decoders and the current picture and audio block are reset: its result.
  int SeekInput(std::int64_t ATarget, TSeekFlags AFlags);
  // After a backward seek for the picture at APTS: goes back further until the first picture is a
  // key frame at or before APTS, or the stream's first picture, and keeps it for the next Decode.
  void LandAtOrBefore(std::int64_t APTS);

  // Decodes the next picture of the stream into FPicture.
  bool DecodePicture(int AStreamIndex);
  // Gives the decoder the next packet of its stream, or the end of input once the input is
  // exhausted. False after "no data, please try again.".
  bool FeedDecoder(AVCodecContext* ACodec, int AStreamIndex);
  // The stream has given everything: "stream eof reached." (setting EOF) when the input ended,
  // "unknown error #%d." when reading failed otherwise.
  void ReportEndOfStream();
  // True after reporting "stream eof reached." when the end was reached before.
  bool ReportEndReached();
  // Takes the decoder's picture (deinterlaced when asked) into FPicture and works out its time.
  bool StoreDecodedPicture(AVFrame* AFrame);
  std::int64_t StreamMicroseconds(int AStreamIndex, std::int64_t ATime) const;

  // Appends the frame's samples, converted to the wanted format, to the block.
  bool AppendAudioFrame(const AVFrame* AFrame);
  // The converter for the frame's input, made when missing or made for another input; null after
  // reporting.
  SwrContext* AudioConverter(const AVFrame* AFrame, bool AResample);
  // Converts AInCount samples (null input: what the converter still holds) onto the block;
  // AFailure is the message when the converter fails.
  bool ConvertOntoBlock(SwrContext* AContext, const std::uint8_t* const* AIn, int AInCount,
                        const std::string& AFailure);
  std::string ResampleFailure(int AChannels, int ARate) const;
  // Makes room for ABytes more in the block ("Buffer sizes too large in DecodeAudio", "Out of
  // memory in DecodeAudio").
  bool GrowBlock(std::int64_t ABytes);
  void FreeAudioConverters();
  // Drops the samples the converters hold (after a seek).
  void ResetAudioConverters();
  void ResetWaveInfo();

  TCodecContextPtr FCodec;
  int FCodecIndex = -1;
  TFormatConverter FFormatConv;
  int FSeekIndex = -1;
  int FDesireVideoIndex = -1;
  AVRational FFrameRate{0, 0};
  bool FDeinterlace = false;
  TAVMemPtr<std::uint8_t> FDeintBuf;
  int FDeintSize = 0;
  bool FEOF = false;
  bool FEOFpkt = false;
  int FLastReadError = 0;  // the read failure that ended the input
  TFrameInfo FPicture;
  // The key frame a time seek landed on, decoded to check it; the next Decode gives it.
  TFrameInfo FSeekPicture;
  std::int64_t FLastPTS = AV_NOPTS_VALUE;
  TWaveInfo FWaveInfo;
  int FDesireAudioChannels = 2;
  int FDesireAudioSampleRate = 44100;
  AVSampleFormat FDesireAudioSampleFormat = AV_SAMPLE_FMT_S16;
  int FDesireAudioIndex = -1;
  TCodecContextPtr FAudioCodec;
  int FAudioCodecIndex = -1;
  // The samples of the current block in the wanted format (FWaveInfo.Buffer points here).
  std::vector<std::uint8_t> FAudioBlock;
  int FAudioBlockSize = 0;
  TAudioConverter FAudioResampler;    // channels and rate
  TAudioConverter FAudioReformatter;  // sample format only
  int FRemainsAudioSize = 0;
  TFramePtr FFrame;
  TPacketPtr FPacket;
};
