// Seconds of a chart's ticks, from the exact tempos of its first track (a
// chart's tempo map): no rounding of bpm, unlike the song table's.
#pragma once

#include <vector>

#include "chart/chart_input.h"

namespace scorlane {
namespace chart {

class TempoMap {
 public:
  // The map of `input` at `resolution` ticks per quarter note (120 bpm until
  // the first tempo; of tempo changes at one tick the last holds). A file
  // timed in frames has no tempo: its ticks are fixed fractions of a second
  // (29 frames per second are 29.97). A map of no file puts every tick at 0.
  TempoMap() = default;
  TempoMap(const ChartInput& input, double resolution);

  // The seconds at `tick`.
  double At(double tick) const;
  // The same, first trying the segment `*hint` (the one the last tick of a
  // list in order fell in) and the few after it, and updating it.
  double At(double tick, size_t* hint) const;

 private:
  std::vector<double> ticks_, seconds_, rates_;
};

}  // namespace chart
}  // namespace scorlane
