// What a chart reads from a MIDI file's bytes, per track: its names at tick 0,
// its note events, texts and system-exclusive messages in file order, and the
// first track's tempos and meters. Plain data: nothing here touches Lua.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scorlane {
namespace chart {

using Tick = int64_t;

struct NoteEvent {
  Tick tick;
  uint8_t key;       // as read: a damaged file's byte may be 128 or more
  uint8_t channel;
  uint8_t velocity;
  bool on;           // a note-on (of any velocity) rather than a note-off
};

enum class TextKind : uint8_t { kText, kLyric, kMarker };

struct TextEvent {
  Tick tick;
  TextKind kind;
  std::string text;  // the bytes as written
};

struct SysExEvent {
  Tick tick;
  std::string data;  // the bytes after the length, the closing F7 among them
};

struct InputTrack {
  std::vector<std::string> names;  // track names at tick 0, in order
  std::vector<NoteEvent> notes;
  std::vector<TextEvent> texts;
  std::vector<SysExEvent> sysex;
  size_t eventCount = 0;
  Tick lastTick = 0;  // the tick of its last event
};

struct TempoChange {
  Tick tick;
  uint32_t microseconds;
};

struct MeterChange {
  Tick tick;
  uint32_t numerator;
  double denominator;  // 2 to the power of the byte
};

struct ChartInput {
  // Ticks per quarter note; 0 when the header counts frames.
  int32_t resolution = 0;
  // Frames per second (29 for 29.97) and ticks per frame of a file timed in frames.
  int32_t fps = 0;
  int32_t ticksPerFrame = 0;
  bool timedInFrames = false;
  std::vector<InputTrack> tracks;
  std::vector<TempoChange> tempos;  // the first track's, of a tempo above 0
  std::vector<MeterChange> meters;  // the first track's
};

// Reads `size` bytes at `bytes`; false when they are no MIDI file. May throw
// std::bad_alloc.
bool ReadChartInput(const uint8_t* bytes, size_t size, ChartInput* input);

}  // namespace chart
}  // namespace scorlane
