// SPDX-License-Identifier: GPL-3.0-or-later
// Stream mapping: explicit map checks, the frame-count bisection and the choice of sources.
#include "setup/FFmpegMapping.h"

#include <array>

#include "TextFormat.h"

namespace {

// Per-kind arrays below are indexed directly by AVMediaType value, from 0 to AVMEDIA_TYPE_NB - 1.
constexpr int KindCount = AVMEDIA_TYPE_NB;  // video, audio, data, subtitle, attachment

// Rejects AVMEDIA_TYPE_UNKNOWN (-1) and anything out of range, so a kind can safely index those
// arrays.
bool KnownKind(AVMediaType AKind) {
  return AKind >= 0 && AKind < KindCount;
}

// Unmapped, not disabled, inside the selected program, of a known kind.
bool Selectable(const TMapInputStream& AStream) {
  // discard == 1 means no output has taken the stream yet. Once MapStreams sets it to 0, the
  // stream drops out of the first pass and out of threshold counting.
  return AStream.discard == 1 && !AStream.DiscardAll && AStream.InProgram &&
         KnownKind(AStream.Kind);
}

bool StreamExists(const TStreamMapping& AMapping, int AFile, int AStream) {
  return AFile >= 0 && AFile < static_cast<int>(AMapping.Files.size()) && AStream >= 0 &&
         AStream < AMapping.Files[AFile].nb_streams;
}

// Inputs is laid out file by file, and ist_index is the first flat index of the file. Example:
// ist_index 3, stream 1 gives index 4. Callers must check the pair with StreamExists first.
int StreamIndex(const TStreamMapping& AMapping, int AFile, int AStream) {
  return AMapping.Files[AFile].ist_index + AStream;
}

// No explicit maps means automatic mapping. Otherwise Maps[o] belongs to Outputs[o], so the counts
// must be equal.
std::string CheckMaps(const TStreamMapping& AMapping) {
  if (AMapping.Maps.empty()) return {};
  if (AMapping.Maps.size() != AMapping.Outputs.size())
    return "Number of stream maps must match number of output streams";
  for (const TAVStreamMap& map : AMapping.Maps) {
    if (!StreamExists(AMapping, map.file_index, map.stream_index))
      return Format("Could not find input stream #%d.%d", map.file_index, map.stream_index);
    if (!StreamExists(AMapping, map.sync_file_index, map.sync_stream_index))
      return Format("Could not find sync stream #%d.%d", map.sync_file_index,
                    map.sync_stream_index);
  }
  return {};
}

// The automatic choice for one output stream, or -1.
int ChooseSource(TStreamMapping& AMapping, const TMapOutputStream& AOutput,
                 const std::vector<int>& AThresholds) {
  const int count = static_cast<int>(AMapping.Inputs.size());
  // In join mode an output slot may only take streams of the input file with the same index, each
  // at most once. Outside join mode every stream qualifies.
  const auto inBlock = [&](const TMapInputStream& s) {
    return !AMapping.JoinMode || (s.FileIndex == AOutput.Slot && !s.used);
  };
  // First pass: the lowest-index stream of the kind that is still unmapped and reaches its kind's
  // threshold.
  for (int i = 0; i < count; ++i) {
    TMapInputStream& s = AMapping.Inputs[i];
    if (Selectable(s) && s.Kind == AOutput.Kind && s.FrameCount >= AThresholds[s.Kind] &&
        inBlock(s)) {
      if (AMapping.JoinMode) s.used = 1;
      return i;
    }
  }
  // With a program selected there is no fallback, so nothing outside the program is chosen.
  if (AMapping.ProgramSelected) return -1;
  // Second pass: a stream of the kind may feed more than one output stream.
  int found = -1;
  // Second pass: ignores discard, program membership and frame count. Outside join mode the last
  // matching stream wins. In join mode the first one wins and is marked used.
  for (int i = 0; i < count; ++i) {
    TMapInputStream& s = AMapping.Inputs[i];
    if (s.Kind != AOutput.Kind || s.DiscardAll || !inBlock(s)) continue;
    found = i;
    if (AMapping.JoinMode) {
      s.used = 1;
      break;
    }
  }
  return found;
}

}  // namespace

const char* MediaKindName(AVMediaType AKind) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      return "Video";
    case AVMEDIA_TYPE_AUDIO:
      return "Audio";
    case AVMEDIA_TYPE_DATA:
      return "Data";
    case AVMEDIA_TYPE_SUBTITLE:
      return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT:
      return "Attachment";
    default:
      return "Unknown";
  }
}

// The boolean results convert to 1 or 0. Formats below 0 mean unknown.
int ProbeFrameCount(const AVCodecParameters& AParameters) {
  if (AParameters.codec_id == AV_CODEC_ID_NONE) return 0;
  switch (AParameters.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      return AParameters.width > 0 && AParameters.height > 0 && AParameters.format >= 0;
    case AVMEDIA_TYPE_AUDIO:
      return AParameters.sample_rate > 0 && AParameters.ch_layout.nb_channels > 0 &&
             AParameters.format >= 0;
    default:
      return 1;
  }
}

// For each kind, a binary search over the bits from 2^30 down.
std::vector<int> MappingThresholds(const TStreamMapping& AMapping) {
  std::array<int, KindCount> wanted{};
  for (const TMapOutputStream& o : AMapping.Outputs)
    if (KnownKind(o.Kind)) ++wanted[o.Kind];
  std::vector<int> thresholds(KindCount, 0);
  // Each step raises every threshold by step, counts the selectable streams that still reach it,
  // and undoes the raise for kinds left with too few. A kind with no output streams climbs to
  // INT_MAX. Example: one video output and video counts {1, 0} end at 1; two video outputs end at
  // 0.
  for (int step = 1 << 30; step; step >>= 1) {
    for (int& t : thresholds) t += step;
    std::array<int, KindCount> found{};
    for (const TMapInputStream& s : AMapping.Inputs)
      if (Selectable(s) && s.FrameCount >= thresholds[s.Kind]) ++found[s.Kind];
    for (int k = 0; k < KindCount; ++k)
      if (found[k] < wanted[k]) thresholds[k] -= step;
  }
  return thresholds;
}

TMappingResult MapStreams(TStreamMapping& AMapping) {
  TMappingResult result;
  result.Error = CheckMaps(AMapping);
  if (!result.Ok()) return result;
  const std::vector<int> thresholds = MappingThresholds(AMapping);
  for (std::size_t o = 0; o < AMapping.Outputs.size(); ++o) {
    const TMapOutputStream& output = AMapping.Outputs[o];
    TMappedStream mapped;
    if (!AMapping.Maps.empty()) {
      const TAVStreamMap& map = AMapping.Maps[o];
      // CheckMaps has already validated both pairs, so the flat indexes are in range.
      mapped.Source = StreamIndex(AMapping, map.file_index, map.stream_index);
      mapped.Sync = StreamIndex(AMapping, map.sync_file_index, map.sync_stream_index);
      const AVMediaType kind = AMapping.Inputs[mapped.Source].Kind;
      if (kind != output.Kind) {
        result.Error = Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)",
                              map.file_index, map.stream_index, MediaKindName(kind), output.Slot,
                              output.Index, MediaKindName(output.Kind));
        // The caller dumps this slot's format before reporting the error.
        result.DumpSlot = output.Slot;
        return result;
      }
    } else {
      mapped.Source = ChooseSource(AMapping, output, thresholds);
      if (mapped.Source < 0) {
        result.Error = Format("Could not find input stream matching output stream #%d.%d (%s)",
                              output.Slot, output.Index, MediaKindName(output.Kind));
        result.DumpSlot = output.Slot;
        return result;
      }
      // Automatic mapping syncs each output stream to its own source.
      mapped.Sync = mapped.Source;
    }
    // Marks the source as mapped, so later outputs prefer other streams in the first pass. Streams
    // grows only on success, so on an error it holds the outputs before the failing one.
    AMapping.Inputs[mapped.Source].discard = 0;
    result.Streams.push_back(mapped);
  }
  return result;
}
