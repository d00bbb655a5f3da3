// The conventions chart games disagree on, settled for one chart: the
// caller's options first, then the chart's song.ini, then the defaults of the
// newest open games. Every rule of an option is here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace scorlane {
namespace chart {

// The options a caller may give, by name.
enum class OptionKey : uint8_t {
  kHopoThreshold,
  kSustainCutoff,
  kStarPowerNote,
  kChordSnap,
  kChordFretStrum,
  kShape,
};
constexpr int kOptionCount = static_cast<int>(OptionKey::kShape) + 1;
inline constexpr const char* kOptionNames[] = {"hopoThreshold", "sustainCutoff", "starPowerNote",
                                               "chordSnap",     "chordFretStrum", "shape"};
static_assert(sizeof kOptionNames / sizeof *kOptionNames == kOptionCount, "a name per option");

// The song.ini keys the options read.
enum class IniKey : uint8_t {
  kHopoFrequency,
  kSustainCutoffThreshold,
  kEighthNoteHopo,
  kMultiplierNote,
  kStarPowerNote,
  kProDrums,
  kFiveLaneDrums,
};
constexpr int kIniKeyCount = static_cast<int>(IniKey::kFiveLaneDrums) + 1;
inline constexpr const char* kIniKeyNames[] = {
    "hopo_frequency", "sustain_cutoff_threshold", "eighthnote_hopo", "multiplier_note",
    "star_power_note", "pro_drums", "five_lane_drums"};
static_assert(sizeof kIniKeyNames / sizeof *kIniKeyNames == kIniKeyCount, "a name per key");

// The chart's lists of records: a list of tables, or one table of columns.
enum class Shape : uint8_t { kTables, kColumns };

// What the caller and song.ini say, before any default.
struct GivenOptions {
  // The caller's options; empty where not given. starPowerNote is 116 or
  // 103, or 0 for "auto".
  std::optional<double> hopoThreshold, sustainCutoff, chordSnap;
  std::optional<int> starPowerNote;
  std::optional<bool> chordFretStrum;
  Shape shape = Shape::kTables;
  // song.ini's values, as numbers where they are read as numbers, and as
  // written (empty where not there).
  std::optional<double> ini[kIniKeyCount];
  std::string_view iniText[kIniKeyCount];
};

// What a song.ini value says of a switch: 1 on, -1 off, 0 nothing.
int IniSwitch(std::string_view value);

// The conventions settled.
struct ChartOptions {
  // A single note starting within this many ticks of the one before is a
  // HOPO: resolution / 3 + 1 by default, resolution / 2 + 1 with song.ini's
  // eighthnote_hopo.
  double hopoThreshold = 161;
  // Sustains shorter than this are plain notes: resolution / 3 by default.
  double sustainCutoff = 160;
  // Star power on 116, or on 103; 0 ("auto") for 103 only where the track has no 116.
  int starPowerNote = 0;
  // Gems up to this many ticks after a chord's first one join it (0: only at one tick).
  double chordSnap = 0;
  // A single note whose fret was part of the chord before is a strum.
  bool chordFretStrum = true;
  // song.ini's pro_drums and five_lane_drums: -1 off, 0 not said, 1 on.
  int proDrums = 0;
  int fiveLaneDrums = 0;
  Shape shape = Shape::kTables;
};

// Which of the caller's options, song.ini's values and the defaults settled an option.
enum class Source : uint8_t { kCaller, kIni, kDefault };

struct SettledOptions {
  ChartOptions options;
  Source hopoThreshold, sustainCutoff, starPowerNote;
};

// The options for a chart of `resolution` ticks per quarter note.
SettledOptions SettleChartOptions(const GivenOptions& given, int32_t resolution);

}  // namespace chart
}  // namespace scorlane
