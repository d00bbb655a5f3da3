// The seconds of a chart's ticks: the exact tempos of its first track (no
// rounding of bpm, unlike the song table's map).
#pragma once

#include "chart/chart_input.h"
#include "reader/tempo_map.h"

namespace scorlane {
namespace chart {

// The map of `input` at `resolution` ticks per quarter note (120 bpm until
// the first tempo; of tempo changes at one tick the last holds). A file timed
// in frames has no tempo: its ticks are fixed fractions of a second (29
// frames per second are 29.97).
TempoMap ChartTempoMap(const ChartInput& input, double resolution);

}  // namespace chart
}  // namespace scorlane
