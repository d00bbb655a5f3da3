#include "chart/tempo_map.h"

#include <algorithm>

namespace scorlane {
namespace chart {

TempoMap::TempoMap(const ChartInput& input, double resolution) {
  ticks_.push_back(0);
  seconds_.push_back(0);
  if (input.timedInFrames && input.ticksPerFrame > 0) {
    const double fps = input.fps == 29 ? 30000.0 / 1001.0 : input.fps;
    rates_.push_back(1 / (fps * input.ticksPerFrame));
    return;
  }
  rates_.push_back(0.5 / resolution);
  for (const TempoChange& change : input.tempos) {
    const double rate = change.microseconds / 1e6 / resolution;
    const double tick = static_cast<double>(change.tick);
    if (tick == ticks_.back()) {
      rates_.back() = rate;
    } else {
      // Kept apart from the sum: a fused multiply-add would round otherwise
      // than Lua's separate operations.
      const double span = (tick - ticks_.back()) * rates_.back();
      seconds_.push_back(seconds_.back() + span);
      ticks_.push_back(tick);
      rates_.push_back(rate);
    }
  }
}

double TempoMap::At(double tick) const {
  size_t hint = 0;
  return At(tick, &hint);
}

double TempoMap::At(double tick, size_t* hint) const {
  // The last change at or before the tick: the hint's, or one a few changes
  // on (a song with a tempo a beat moves on by one at a time), or searched.
  if (ticks_.empty()) return 0;  // a map of no file: every tick at 0
  size_t low = *hint;
  bool found = false;
  if (low < ticks_.size() && ticks_[low] <= tick) {
    for (int step = 0; step < 4 && low + 1 < ticks_.size() && ticks_[low + 1] <= tick; ++step) ++low;
    found = low + 1 == ticks_.size() || tick < ticks_[low + 1];
  }
  if (!found) {
    const size_t at = static_cast<size_t>(std::upper_bound(ticks_.begin(), ticks_.end(), tick) - ticks_.begin());
    low = at == 0 ? 0 : at - 1;
  }
  *hint = low;
  const double span = (tick - ticks_[low]) * rates_[low];
  return seconds_[low] + span;
}

}  // namespace chart
}  // namespace scorlane
