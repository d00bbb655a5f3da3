// A rhythm-game chart (notes.mid) read into what a game plays: per part and
// difficulty the notes in time order, with the song's beat lines, sections,
// texts and what was odd. Plain data; the binding hands it to Lua.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_input.h"
#include "chart/chart_options.h"
#include "chart/tempo_map.h"

namespace scorlane {
namespace chart {

struct Phrase {
  double tick;
  double length;
};

enum class NoteKind : uint8_t { kStrum, kHopo, kTap };
enum class Forced : uint8_t { kNone, kStrum, kHopo };

struct FretNote {
  Tick tick;
  Tick sustain;       // the longest of its lanes'
  uint8_t lanes;      // bit n: lane n (0 open, 1-5 or 1-6 the frets)
  NoteKind kind;
  Forced forced;
  bool starpower, solo;
  uint8_t velocity, channel;  // of its first gem
};

struct FretPart {
  std::vector<Phrase> starpower, solos;
  std::array<std::vector<FretNote>, 4> difficulties;  // Easy to Expert
};

// The fretted parts, by the index of their names.
constexpr int kFretPartCount = 10;
constexpr const char* kFretPartNames[kFretPartCount] = {
    "guitar", "guitarcoop", "bass", "rhythm", "keys",
    "guitarghl", "bassghl", "rhythmghl", "guitarcoopghl", "keysghl"};

enum class DrumKind : uint8_t { kFourLane, kPro, kFiveLane };

struct DrumHit {
  Tick tick;
  uint8_t lane;  // 0 kick, 1 red, 2 yellow, 3 blue, 4 green (orange on 5-lane), 5 green
  bool cymbal, doubleKick, accent, ghost, flam, roll, starpower, solo;
  uint8_t velocity, channel;
};

struct DrumPart {
  DrumKind kind;
  std::vector<Phrase> starpower, solos, fills;
  std::array<std::array<std::vector<Phrase>, 2>, 4> rolls;  // per difficulty: single, double
  std::array<std::vector<DrumHit>, 4> difficulties;
};

struct SungNote {
  Tick tick, length;
  std::string syllable, raw;
  uint8_t pitch;
  bool joined, hyphen, slide, unpitched, lenient, hidden, rangeShift, starpower;
  uint8_t velocity, channel;
};

struct Percussion {
  Tick tick;
  bool hidden;
};

struct VocalPart {
  std::vector<SungNote> notes;
  std::vector<Percussion> percussion;
  std::vector<Phrase> phrases, starpower;
};

struct ProKeyNote {
  Tick tick, sustain;
  uint8_t key;
  bool starpower, solo, glissando, trill;
  uint8_t velocity, channel;
};

struct KeyRange {
  Tick tick;
  int lowest;
};

struct ProKeysDifficulty {
  std::vector<ProKeyNote> notes;
  std::vector<KeyRange> ranges;
  std::vector<Phrase> starpower, solos;
};

struct BeatLine {
  double tick;  // a meter's beats may be a fraction of a tick apart
  bool measure;
};

struct ChartText {
  Tick tick;
  std::string text;  // UTF-8
};

// A part a chart may hold, and whether it does. A part not held keeps the
// memory of the last chart that held one, for the next.
template <typename Part>
struct Held {
  Part part;
  bool held = false;
};

struct Chart {
  int32_t resolution = 0;
  SettledOptions settled;  // the options it was read with
  TempoMap tempo;
  std::array<Held<FretPart>, kFretPartCount> frets;  // by kFretPartNames
  Held<DrumPart> drums;
  Held<VocalPart> vocals;
  std::array<Held<VocalPart>, 3> harmonies;
  std::array<Held<ProKeysDifficulty>, 4> prokeys;
  std::vector<BeatLine> beats;
  std::vector<ChartText> texts, sections;
  std::vector<std::string> warnings;
};

// The ticks per quarter note a chart counts with: the header's, or 480 for a
// file timed in frames.
int32_t ChartResolution(const ChartInput& input);

// The chart of `input` read with `options` into `chart`, which forgets what
// it held but keeps its memory. May throw std::bad_alloc.
void ReadChart(const ChartInput& input, const ChartOptions& options, Chart* chart);

}  // namespace chart
}  // namespace scorlane
