// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal transcoder: every frame is decoded, scaled when the geometry changes, resampled when
// the rate or channels change, encoded and muxed, with no per-frame allocation besides what the
// libraries do themselves. With a decoding thread, each decoded frame moves into a frame of its
// own and through a queue to the encoding thread: the simplest hand-over.
#include "MinimalTranscode.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "FFLoad.h"
#include "FFOwners.h"

namespace {

// One input stream's decoder, its encoder and its output stream; Run fills V with the first video
// stream and A with the first audio one, and Take tells the two apart by address.
struct TLane {
  int Index = -1;  // input stream
  TCodecContextPtr Dec, Enc;
  AVStream* Out = nullptr;
  // The next timestamp handed to the encoder: it rises by 1 per video picture and by the frame's
  // sample count for audio.
  std::int64_t NextPts = 0;  // encoder time base
};

// A decoded frame and the lane it belongs to.
using TQueued = std::pair<TLane*, TFramePtr>;

// Decoded frames from the decoding thread to the encoding one, at most Limit at once.
class TFrameQueue {
 public:
  // Bounds how far decoding runs ahead: with 8 frames waiting, Push blocks until Pop takes one,
  // which caps the decoded frames held in memory.
  static constexpr std::size_t Limit = 8;

  // Waits for room; false once the queue was closed.
  bool Push(TQueued AItem) {
    std::unique_lock lock(FLock);
    // The predicate is rechecked after every wake-up, so spurious wake-ups are harmless and Close
    // also ends the wait; after Close the item is not queued and is destroyed with AItem.
    FRoom.wait(lock, [this] { return FClosed || FItems.size() < Limit; });
    if (FClosed) return false;
    FItems.push_back(std::move(AItem));
    lock.unlock();
    // Notifying after unlocking lets the woken taker take the lock at once.
    FReady.notify_one();
    return true;
  }
  // The oldest item, waiting for one; false when the queue was closed and is empty.
  bool Pop(TQueued& AItem) {
    std::unique_lock lock(FLock);
    FReady.wait(lock, [this] { return FClosed || !FItems.empty(); });
    // Items still queued at Close are handed out first; only a closed and empty queue returns
    // false, so the taker sees every frame pushed before the giver ended.
    if (FItems.empty()) return false;
    AItem = std::move(FItems.front());
    FItems.pop_front();
    lock.unlock();
    // Wakes a giver that waits for room.
    FRoom.notify_one();
    return true;
  }
  // No more items: from the giver at its end, from the taker when it gives up.
  void Close() {
    {
      std::lock_guard lock(FLock);
      // Set under the lock so a waiter can't miss it between checking its predicate and going to
      // sleep.
      FClosed = true;
    }
    // Both sides are woken, since either may be waiting: the taker for items, the giver for room.
    FReady.notify_all();
    FRoom.notify_all();
  }

 private:
  std::mutex FLock;
  std::condition_variable FReady, FRoom;
  std::deque<TQueued> FItems;
  bool FClosed = false;
};

class TMinimal {
 public:
  explicit TMinimal(const TMinimalSettings& ASettings) : S(ASettings) {}
  bool Run();

 private:
  // Always false, so callers write "step >= 0 || Fail(...)" to return the step's outcome along
  // with a message.
  bool Fail(const char* AStep) {
    std::fprintf(stderr, "minimal transcode: %s failed\n", AStep);
    return false;
  }
  bool OpenDecoder(TLane& ALane);
  bool OpenVideoEncoder();
  bool OpenAudioEncoder();
  bool Encode(TLane& ALane, AVFrame* AFrame);
  bool VideoFrame(AVFrame* AFrame);
  bool AudioFrame(const AVFrame* AFrame, bool ADrain);
  // Scales or resamples and encodes a decoded frame of the lane.
  bool Take(TLane& ALane, AVFrame* AFrame);
  // Decodes a packet (nullptr: drains the decoder); its frames are taken on this thread, or moved
  // into the queue for the encoding thread.
  bool Decode(TLane& ALane, const AVPacket* APacket);
  // Reads and decodes the whole input and drains the decoders.
  bool ReadAndDecode();
  // The encoding thread's side: takes the queue's frames until the decoding thread ends.
  bool TakeQueued();

  // A reference: the settings must outlive the object, as they do inside MinimalTranscode.
  const TMinimalSettings& S;
  TInputFormatPtr In;
  TFormatContextPtr Out;
  TLane V, A;
  TSwsContextPtr Scaler;
  TSwrContextPtr Converter;
  TAudioFifoPtr Fifo;
  // Decoded is filled on the reading side (the decoding thread when there is one); Scaled, Samples
  // and Converted are reused on the encoding side for every frame, so the two threads never write
  // the same frame.
  TFramePtr Decoded{FF.av_frame_alloc()}, Scaled{FF.av_frame_alloc()}, Samples{FF.av_frame_alloc()},
      Converted{FF.av_frame_alloc()};
  // Packet is for reading and Encoded for the encoders' output; each is unreferenced or refilled
  // before its next use.
  TPacketPtr Packet{FF.av_packet_alloc()}, Encoded{FF.av_packet_alloc()};
  // Set by TakeQueued for the decoding thread's lifetime; Decode checks it to choose between
  // handing over and encoding at once.
  TFrameQueue* Queue = nullptr;  // with a decoding thread
};

bool TMinimal::OpenDecoder(TLane& ALane) {
  const AVStream* st = In->streams[ALane.Index];
  const AVCodec* codec = FF.avcodec_find_decoder(st->codecpar->codec_id);
  ALane.Dec.reset(FF.avcodec_alloc_context3(codec));
  if (!ALane.Dec || FF.avcodec_parameters_to_context(ALane.Dec.get(), st->codecpar) < 0)
    return Fail("decoder parameters");
  // Tells the decoder the unit of the packets' timestamps: the input stream's time base.
  ALane.Dec->pkt_timebase = st->time_base;
  ALane.Dec->thread_count = S.Threads;
  return FF.avcodec_open2(ALane.Dec.get(), codec, nullptr) >= 0 || Fail("decoder open");
}

bool TMinimal::OpenVideoEncoder() {
  const AVCodec* codec = FF.avcodec_find_encoder_by_name(S.VideoEncoder.c_str());
  if (!codec) return Fail("video encoder lookup");
  V.Enc.reset(FF.avcodec_alloc_context3(codec));
  AVCodecContext* e = V.Enc.get();
  const AVCodecContext* d = V.Dec.get();
  const AVRational rate = In->streams[V.Index]->r_frame_rate;
  e->width = S.Width ? S.Width : d->width;
  e->height = S.Height ? S.Height : d->height;
  // Starts from the encoder's first supported pixel format; the loop below switches to the
  // decoder's own format when the encoder lists it, so no conversion is needed then.
  e->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : d->pix_fmt;
  if (codec->pix_fmts)
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
      if (*f == d->pix_fmt) e->pix_fmt = d->pix_fmt;
  // The inverse of the input's frame rate, so each picture advances pts by 1: at 25/1 fps the time
  // base is 1/25, at 30000/1001 it is 1001/30000.
  e->time_base = {rate.den, rate.num};
  e->framerate = rate;
  e->sample_aspect_ratio = d->sample_aspect_ratio;
  if (S.VideoBitRate) e->bit_rate = S.VideoBitRate;
  e->thread_count = S.Threads;
  // Containers that keep codec headers out of the packets need them in the encoder's extradata,
  // which this flag asks for.
  if (Out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Private options are set before avcodec_open2 so the encoder applies them when it opens.
  for (const auto& [name, value] : S.VideoOptions)
    FF.av_opt_set(e->priv_data, name.c_str(), value.c_str(), 0);
  if (FF.avcodec_open2(e, codec, nullptr) < 0) return Fail("video encoder open");
  // A scaler is made only when size or pixel format differs; otherwise VideoFrame encodes the
  // decoded picture itself.
  if (e->width != d->width || e->height != d->height || e->pix_fmt != d->pix_fmt) {
    Scaler.reset(FF.sws_getContext(d->width, d->height, d->pix_fmt, e->width, e->height, e->pix_fmt,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr));
    Scaled->format = e->pix_fmt;
    Scaled->width = e->width;
    Scaled->height = e->height;
    // Scaled gets its buffer once here and is reused for every picture.
    if (!Scaler || FF.av_frame_get_buffer(Scaled.get(), 0) < 0) return Fail("scaler");
  }
  return true;
}

bool TMinimal::OpenAudioEncoder() {
  const AVCodec* codec = FF.avcodec_find_encoder_by_name(S.AudioEncoder.c_str());
  if (!codec) return Fail("audio encoder lookup");
  A.Enc.reset(FF.avcodec_alloc_context3(codec));
  AVCodecContext* e = A.Enc.get();
  AVCodecContext* d = A.Dec.get();
  e->sample_rate = S.SampleRate ? S.SampleRate : d->sample_rate;
  // The same choice as for video: the decoder's sample format when the encoder accepts it, else
  // the encoder's first one.
  e->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : d->sample_fmt;
  if (codec->sample_fmts)
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == d->sample_fmt) e->sample_fmt = d->sample_fmt;
  // A channel count alone gives that count's default layout, e.g. 2 gives stereo; without one, the
  // input's layout is copied.
  if (S.Channels)
    FF.av_channel_layout_default(&e->ch_layout, S.Channels);
  else if (FF.av_channel_layout_copy(&e->ch_layout, &d->ch_layout) < 0)
    return Fail("layout");
  // One tick per sample, so audio pts counts samples: a 1024-sample frame advances it by 1024.
  e->time_base = {1, e->sample_rate};
  if (S.AudioBitRate) e->bit_rate = S.AudioBitRate;
  e->thread_count = S.Threads;
  if (Out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (FF.avcodec_open2(e, codec, nullptr) < 0) return Fail("audio encoder open");
  SwrContext* swr = nullptr;
  // The resampler goes from the decoder's layout, format and rate to the encoder's, and every
  // audio frame passes through it, even when the two match.
  if (FF.swr_alloc_set_opts2(&swr, &e->ch_layout, e->sample_fmt, e->sample_rate, &d->ch_layout,
                             d->sample_fmt, d->sample_rate, 0, nullptr) < 0)
    return Fail("converter");
  Converter.reset(swr);
  if (FF.swr_init(swr) < 0) return Fail("converter init");
  // The FIFO collects converted samples until a whole encoder frame is there; 4096 is only its
  // starting size, since writes grow it.
  Fifo.reset(FF.av_audio_fifo_alloc(e->sample_fmt, e->ch_layout.nb_channels, 4096));
  // Encoders that report no fixed frame size are fed 1024-sample frames; the others get exactly
  // frame_size samples per frame.
  const int size = e->frame_size > 0 ? e->frame_size : 1024;
  Samples->format = e->sample_fmt;
  Samples->nb_samples = size;
  Samples->sample_rate = e->sample_rate;
  if (FF.av_channel_layout_copy(&Samples->ch_layout, &e->ch_layout) < 0 ||
      FF.av_frame_get_buffer(Samples.get(), 0) < 0)
    return Fail("sample frame");
  return true;
}

bool TMinimal::Encode(TLane& ALane, AVFrame* AFrame) {
  // A null frame puts the encoder into draining, after which the loop below collects its remaining
  // packets.
  if (FF.avcodec_send_frame(ALane.Enc.get(), AFrame) < 0) return Fail("encode");
  int ret;
  // One frame can yield no packet or several; all that are ready are written now.
  while ((ret = FF.avcodec_receive_packet(ALane.Enc.get(), Encoded.get())) >= 0) {
    // Packets carry encoder time-base stamps, and avformat_write_header may have changed the
    // output stream's time base, so they are converted: pts 50 at 1/25 becomes 25600 at 1/12800.
    FF.av_packet_rescale_ts(Encoded.get(), ALane.Enc->time_base, ALane.Out->time_base);
    Encoded->stream_index = ALane.Out->index;
    // av_interleaved_write_frame takes over the packet's data, leaving Encoded blank for the next
    // receive.
    if (FF.av_interleaved_write_frame(Out.get(), Encoded.get()) < 0) return Fail("write");
  }
  // EAGAIN means the encoder wants more frames and AVERROR_EOF that draining is over; both end the
  // loop normally.
  return ret == AVERROR(EAGAIN) || ret == AVERROR_EOF || Fail("receive packet");
}

bool TMinimal::VideoFrame(AVFrame* AFrame) {
  AVFrame* picture = AFrame;
  if (Scaler) {
    // If the encoder still holds a reference to Scaled's buffer from the previous picture, this
    // gives Scaled a fresh buffer before it is overwritten.
    if (FF.av_frame_make_writable(Scaled.get()) < 0) return Fail("scaled frame");
    FF.sws_scale(Scaler.get(), AFrame->data, AFrame->linesize, 0, AFrame->height, Scaled->data,
                 Scaled->linesize);
    picture = Scaled.get();
  }
  // Input timestamps are dropped: pictures are numbered one after another in the encoder's time
  // base, so gaps or repeats in the input do not reach the output.
  picture->pts = V.NextPts++;
  // Cleared so the encoder picks each picture's type instead of taking over the decoder's.
  picture->pict_type = AV_PICTURE_TYPE_NONE;
  return Encode(V, picture);
}

bool TMinimal::AudioFrame(const AVFrame* AFrame, bool ADrain) {
  if (AFrame) {
    // The converter's output frame grows to the largest chunk once, then is reused.
    const int room = FF.swr_get_out_samples(Converter.get(), AFrame->nb_samples);
    if (room > Converted->nb_samples) {
      // The old buffer is released before a larger one is allocated for the new sample count.
      FF.av_frame_unref(Converted.get());
      Converted->format = A.Enc->sample_fmt;
      Converted->nb_samples = room;
      if (FF.av_channel_layout_copy(&Converted->ch_layout, &A.Enc->ch_layout) < 0 ||
          FF.av_frame_get_buffer(Converted.get(), 0) < 0)
        return Fail("converted frame");
    }
    const int got =
        FF.swr_convert(Converter.get(), Converted->extended_data, room,
                       const_cast<const std::uint8_t**>(AFrame->extended_data), AFrame->nb_samples);
    // Only the got samples actually converted go into the FIFO, and a short write counts as a
    // failure.
    if (got < 0 || FF.av_audio_fifo_write(
                       Fifo.get(), reinterpret_cast<void**>(Converted->extended_data), got) < got)
      return Fail("convert");
  }
  const int size = Samples->nb_samples;
  // Whole encoder frames are cut from the FIFO; when draining, a last partial frame is sent as
  // well.
  while (FF.av_audio_fifo_size(Fifo.get()) >= size ||
         (ADrain && FF.av_audio_fifo_size(Fifo.get()) > 0)) {
    if (FF.av_frame_make_writable(Samples.get()) < 0) return Fail("sample frame");
    const int got =
        FF.av_audio_fifo_read(Fifo.get(), reinterpret_cast<void**>(Samples->extended_data), size);
    // A short last frame is padded with silence to full size: with 1024 per frame and 300 left,
    // 724 silent samples follow, and pts still advances by 1024.
    if (got < size)
      FF.av_samples_set_silence(Samples->extended_data, got, size - got,
                                Samples->ch_layout.nb_channels,
                                static_cast<AVSampleFormat>(Samples->format));
    Samples->pts = A.NextPts;
    A.NextPts += size;
    if (!Encode(A, Samples.get())) return false;
  }
  return true;
}

bool TMinimal::Take(TLane& ALane, AVFrame* AFrame) {
  return &ALane == &V ? VideoFrame(AFrame) : AudioFrame(AFrame, false);
}

bool TMinimal::Decode(TLane& ALane, const AVPacket* APacket) {
  // A rejected packet is skipped, so one damaged packet doesn't end the conversion; a rejected
  // null packet during draining still falls through to collect the frames.
  if (FF.avcodec_send_packet(ALane.Dec.get(), APacket) < 0 && APacket) return true;  // damaged
  // Every frame the packet completes is taken before the next packet is sent.
  while (FF.avcodec_receive_frame(ALane.Dec.get(), Decoded.get()) >= 0) {
    bool ok;
    if (Queue) {
      // The new frame takes over Decoded's buffers, so Decoded is blank for the next receive while
      // the queued frame stays valid on the other thread.
      TFramePtr frame(FF.av_frame_alloc());
      if (!frame) return Fail("frame");
      FF.av_frame_move_ref(frame.get(), Decoded.get());
      // Push returns false once the encoding thread has closed the queue, which ends decoding.
      ok = Queue->Push({&ALane, std::move(frame)});
    } else {
      ok = Take(ALane, Decoded.get());
      // The reference is dropped once the frame is taken, since the next receive refills Decoded.
      FF.av_frame_unref(Decoded.get());
    }
    if (!ok) return false;
  }
  return true;
}

bool TMinimal::ReadAndDecode() {
  bool ok = true;
  // End of file and read errors both end the loop; a failed Decode stops it early.
  while (ok && FF.av_read_frame(In.get(), Packet.get()) >= 0) {
    if (Packet->stream_index == V.Index)
      ok = Decode(V, Packet.get());
    else if (Packet->stream_index == A.Index)
      ok = Decode(A, Packet.get());
    // Packets of other streams are read and dropped; every packet is unreferenced so Packet can be
    // refilled.
    FF.av_packet_unref(Packet.get());
  }
  // Null packets drain the frames both decoders hold back, video first, but only when every packet
  // went well.
  return ok && Decode(V, nullptr) && Decode(A, nullptr);
}

bool TMinimal::TakeQueued() {
  TFrameQueue queue;
  // Queue is set before the thread starts, so its first Decode already hands frames over.
  Queue = &queue;
  bool decoded = false;
  std::thread decoding([this, &decoded, &queue] {
    decoded = ReadAndDecode();
    // Closing at the end, on failure too, lets Pop return false once the remaining frames are
    // taken.
    queue.Close();
  });
  bool ok = true;
  TQueued item;
  while (ok && queue.Pop(item)) {
    // Frames are taken in decoding order, video and audio interleaved as they were read.
    ok = Take(*item.first, item.second.get());
    // Frees the frame before the next Pop rather than at the next assignment.
    item.second.reset();
  }
  // A failure here ends the decoding thread: its next hand-over is refused.
  queue.Close();
  // Joining keeps queue, a local, alive while the thread uses it, and decoded is read only after
  // the join, which makes the thread's write to it visible.
  decoding.join();
  Queue = nullptr;
  return ok && decoded;
}

bool TMinimal::Run() {
  AVFormatContext* ic = nullptr;
  if (FF.avformat_open_input(&ic, S.Input.c_str(), nullptr, nullptr) < 0) return Fail("open");
  In.reset(ic);
  if (FF.avformat_find_stream_info(ic, nullptr) < 0) return Fail("stream info");
  // Only the first video and the first audio stream are used; others are ignored.
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const AVMediaType kind = ic->streams[i]->codecpar->codec_type;
    if (kind == AVMEDIA_TYPE_VIDEO && V.Index < 0) V.Index = static_cast<int>(i);
    if (kind == AVMEDIA_TYPE_AUDIO && A.Index < 0) A.Index = static_cast<int>(i);
  }
  // Both kinds of stream are required; a file without either fails here.
  if (V.Index < 0 || A.Index < 0 || !OpenDecoder(V) || !OpenDecoder(A)) return Fail("streams");
  AVFormatContext* oc = nullptr;
  if (FF.avformat_alloc_output_context2(&oc, nullptr, nullptr, S.Output.c_str()) < 0)
    return Fail("muxer");
  Out.reset(oc);
  // Encoders are opened before the output streams exist, since the streams' parameters are copied
  // from the opened encoders.
  if (!OpenVideoEncoder() || !OpenAudioEncoder()) return false;
  for (TLane* lane : {&V, &A}) {
    lane->Out = FF.avformat_new_stream(oc, nullptr);
    if (!lane->Out || FF.avcodec_parameters_from_context(lane->Out->codecpar, lane->Enc.get()) < 0)
      return Fail("stream");
    // Only a starting value: avformat_write_header may choose another time base, which Encode
    // accounts for.
    lane->Out->time_base = lane->Enc->time_base;
  }
  if (FF.avio_open2(&oc->pb, S.Output.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr) < 0)
    return Fail("file");
  if (FF.avformat_write_header(oc, nullptr) < 0) return Fail("header");
  bool ok = S.DecodeThread ? TakeQueued() : ReadAndDecode();
  // Audio still in the FIFO goes first, padded to a whole frame, then both encoders are drained so
  // their held-back packets are written before the trailer.
  ok = ok && AudioFrame(nullptr, true) && Encode(V, nullptr) && Encode(A, nullptr);
  ok = ok && FF.av_write_trailer(oc) >= 0;
  // Closed whether or not the steps before succeeded.
  FF.avio_closep(&oc->pb);
  return ok || Fail("drain");
}

}  // namespace

bool MinimalTranscode(const TMinimalSettings& ASettings) {
  // A fresh TMinimal per call, so no state carries over between conversions.
  return TMinimal(ASettings).Run();
}
