// A chart's beat lines: from its BEAT track (12 a measure, 13 a beat), or,
// where it has none, from its time signatures up to the last tick it uses.
#include <cmath>

#include "chart/parts.h"

namespace scorlane {
namespace chart {

namespace {

// Lines made from meters stop here, some 8 hours of 200 bpm: a damaged
// file's last event may stand billions of ticks away.
constexpr size_t kMostLines = 100000;

}  // namespace

void BeatsOfBeatTrack(const PairedNotes& notes, std::vector<BeatLine>* out) {
  std::vector<BeatLine>& lines = *out;
  lines.clear();
  for (const PairedNote& note : notes.notes) {
    if (note.key == 12 || note.key == 13) {
      lines.push_back(BeatLine{static_cast<double>(note.tick), note.key == 12});
    }
  }
}

void BeatsOfMeters(const std::vector<MeterChange>& meters, int32_t resolution, Tick last,
                   std::vector<BeatLine>* out) {
  std::vector<BeatLine>& lines = *out;
  lines.clear();
  // A beat is a tick long at least: a header of no ticks per quarter note,
  // or a meter of beats shorter than a tick, would not move on.
  double tick = 0, beatTicks = resolution < 1 ? 1 : resolution;
  uint32_t numerator = 4, beat = 0;
  size_t index = 0;
  while (tick <= static_cast<double>(last) && lines.size() < kMostLines) {
    // A meter starts a new measure.
    while (index < meters.size() && static_cast<double>(meters[index].tick) <= tick) {
      numerator = meters[index].numerator;
      beatTicks = resolution * 4 / meters[index].denominator;
      if (beatTicks < 1) beatTicks = 1;
      beat = 0;
      ++index;
    }
    lines.push_back(BeatLine{tick, beat == 0});
    beat = (beat + 1) % numerator;
    tick += beatTicks;
    if (index < meters.size() && tick > static_cast<double>(meters[index].tick)) {
      tick = static_cast<double>(meters[index].tick);
    }
  }
}

}  // namespace chart
}  // namespace scorlane
