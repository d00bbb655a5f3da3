// Every event of a file, track by track, with what is wrong with it: the event
// lists' reading of a file. The tracks are found as the song's load finds them,
// and their events read by the same loop, so a file that loads as a song gives
// the same tracks; past the declared count, the walk goes on to every chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "smf/chunks.h"
#include "smf/event_record.h"
#include "reader/track_event_walker.h"

namespace scorlane {

// Walks every chunk of the `size` bytes at `bytes`. Returns false, having told
// the sink nothing, when they are not a MIDI file (too short for the header
// chunk, or not starting with one). Besides a TrackEventWalker's sink methods,
// the sink has:
//   Header(header)
//   BeginTrack(number, data)            number counts from 1; data is the chunk's first byte
//   UnknownChunk(tag, body, size, tracksBefore)   a chunk of another type, its bytes
//   Problem(problem, track, offset)     track 0 when no track is concerned; offset in the file
template <typename Sink>
bool WalkEvents(const uint8_t* bytes, size_t size, Sink& sink) {
  if (!IsMidiFile(bytes, size)) return false;
  const Header header = ReadHeaderChunk(bytes, size);
  sink.Header(header);
  const uint8_t* end = bytes + size;
  size_t position = header.firstChunk;
  int32_t tracks = 0;
  while (position < size) {
    TrackChunk chunk;
    if (FindTrackChunk(bytes, size, position, &chunk)) {
      ++tracks;
      if (chunk.at > position) sink.Problem(EventProblem::kStrayBytes, tracks, position);
      const uint8_t* data = bytes + chunk.at + kChunkHeaderSize;
      if (chunk.length < 0) {
        sink.Problem(EventProblem::kNegativeLength, tracks, chunk.at);
      } else if (static_cast<size_t>(chunk.length) > static_cast<size_t>(end - data)) {
        sink.Problem(EventProblem::kChunkPastEnd, tracks, chunk.at);
      }
      sink.BeginTrack(tracks, data);
      TrackEventWalker<Sink>(data, end, chunk.length, sink).Run();
      position = chunk.next;
      continue;
    }
    if (size - position < kChunkHeaderSize || !IsChunkTag(bytes + position)) {
      sink.Problem(EventProblem::kJunk, 0, position);
      break;
    }
    const uint32_t length = BigEndian32At(bytes + position + kTagSize);
    const size_t body = position + kChunkHeaderSize;
    size_t kept = length;
    if (kept > size - body) {
      kept = size - body;
      sink.Problem(EventProblem::kChunkPastEnd, 0, position);
    }
    sink.UnknownChunk(bytes + position, bytes + body, kept, tracks);
    position = body + kept;
  }
  if (tracks != header.trackCount) sink.Problem(EventProblem::kTrackCount, 0, 10);
  return true;
}

}  // namespace scorlane
