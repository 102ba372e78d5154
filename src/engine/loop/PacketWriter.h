// SPDX-License-Identifier: GPL-3.0-or-later
// TPacketWriter: the last step of every output packet (encoded or copied): the stream's
// bitstream filters, the DTS guard and the interleaving muxer. It keeps, per muxer stream, what
// has been written, which is the output clock the loop steers by.
#pragma once

#include <cstdint>
#include <map>

#include "job/FFmpegJob.h"
#include "records/FFmpegOutputStream.h"

// What has been written to one muxer stream (in join mode the records of every block share it).
struct TStreamClock {
  std::int64_t last_dts = AV_NOPTS_VALUE;  // DTS last written, stream time base
  std::int64_t end_ts = 0;                 // end of the last written packet, stream time base
};

class TPacketWriter {
 public:
  explicit TPacketWriter(TCustomFFmpeg& AJob);

  // Writes a packet of the stream (timestamps in the stream's time base) through its bitstream
  // filters into its muxer. Raises FFmpegException when the muxer refuses it.
  void write_output_packet(TAVOutputStream& AOst, AVPacket* APacket);

  // The end of what has been written to the stream, microseconds.
  std::int64_t OutputTime(const TAVOutputStream& AOst);
  // The DTS last written to the stream's muxer stream, AV_NOPTS_VALUE before the first.
  std::int64_t LastDts(const TAVOutputStream& AOst);

 private:
  void WriteThrough(TAVOutputStream& AOst, AVPacket* APacket, std::size_t AFilter);
  void Mux(TAVOutputStream& AOst, AVPacket* APacket);

  TCustomFFmpeg& Job;
  std::map<const AVStream*, TStreamClock> FClocks;  // per muxer stream
};
