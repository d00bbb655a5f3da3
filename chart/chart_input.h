// What a chart reads from a MIDI file's bytes, per track: its names at tick 0,
// its notes paired, its texts and system-exclusive messages in file order, and
// the first track's tempos and meters. Plain data: nothing here touches Lua.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/pairing.h"

namespace scorlane {
namespace chart {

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
  // Forgets the track, keeping the memory.
  void Clear();

  std::vector<std::string> names;  // track names at tick 0, in order
  PairedNotes notes;
  std::vector<PairingProblem> pairing;  // reported where the track is read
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
  // Forgets the file, keeping the memory for the next.
  void Clear();
  // A new track, at the end of the first `trackCount`.
  InputTrack& AddTrack();

  // Ticks per quarter note; 0 when the header counts frames.
  int32_t resolution = 0;
  // Frames per second (29 for 29.97) and ticks per frame of a file timed in frames.
  int32_t fps = 0;
  int32_t ticksPerFrame = 0;
  bool timedInFrames = false;
  // The file's tracks are the first trackCount; those after are kept for reuse.
  std::vector<InputTrack> tracks;
  size_t trackCount = 0;
  std::vector<TempoChange> tempos;  // the first track's, of a tempo above 0
  std::vector<MeterChange> meters;  // the first track's
};

// Reads `size` bytes at `bytes` into `input`, which forgets what it held but
// keeps its memory; false when they are no MIDI file. May throw std::bad_alloc.
bool ReadChartInput(const uint8_t* bytes, size_t size, ChartInput* input);

}  // namespace chart
}  // namespace scorlane
