#include "reader/tempo_map.h"

#include <algorithm>
#include <cmath>

#include "reader/song.h"

namespace scorlane {

namespace {

constexpr double kDefaultBpm = 120;
constexpr uint32_t kTimeCodeDivision = 0x8000;

// 29 frames per second are 29.97.
double FramesPerSecond(double fps) { return fps == 29 ? 30000.0 / 1001.0 : fps; }

}  // namespace

std::optional<TempoMap> TempoMap::OfSong(const Song& song) {
  const uint32_t division = static_cast<uint32_t>(song.division);
  double perFrameTick = 0;
  if (division >= kTimeCodeDivision) {
    const uint32_t ticksPerFrame = division % 256;
    if (ticksPerFrame == 0) return std::nullopt;
    perFrameTick = 1 / (FramesPerSecond(256.0 - std::floor(division / 256.0)) * ticksPerFrame);
  } else if (division == 0) {
    return std::nullopt;
  }
  const double resolution = division;
  // In frames every segment has the frames' length, as in the Lua module.
  const auto perTick = [&](double bpm) {
    return perFrameTick > 0 ? perFrameTick : 60 / (bpm * resolution);
  };
  TempoMap map(perTick(kDefaultBpm));
  for (int32_t i = 0; i < song.tempoCount; ++i) {
    const TempoChange& change = song.tempoChanges[static_cast<size_t>(i)];
    map.Change(change.time, perTick(change.bpm));
  }
  return map;
}

TempoMap TempoMap::OfFrames(double framesPerSecond, double ticksPerFrame) {
  return TempoMap(1 / (FramesPerSecond(framesPerSecond) * ticksPerFrame));
}

void TempoMap::Change(double tick, double perTick) {
  if (tick <= ticks_.back()) {
    perTick_.back() = perTick;
    return;
  }
  // Kept apart from the sum: a fused multiply-add would round otherwise
  // than Lua's separate operations (this file is built without fusing).
  const double span = (tick - ticks_.back()) * perTick_.back();
  seconds_.push_back(seconds_.back() + span);
  ticks_.push_back(tick);
  perTick_.push_back(perTick);
}

double TempoMap::At(double tick) const {
  size_t hint = 0;
  return At(tick, &hint);
}

double TempoMap::At(double tick, size_t* hint) const {
  // The last change at or before the tick: the hint's, or one a few changes
  // on (a song with a tempo a beat moves on by one at a time), or searched.
  size_t low = *hint;
  bool found = false;
  if (low < ticks_.size() && ticks_[low] <= tick) {
    for (int step = 0; step < 4 && low + 1 < ticks_.size() && ticks_[low + 1] <= tick; ++step) ++low;
    found = low + 1 == ticks_.size() || tick < ticks_[low + 1];
  }
  if (!found) return Search(tick, hint);
  *hint = low;
  const double span = (tick - ticks_[low]) * perTick_[low];
  return seconds_[low] + span;
}

double TempoMap::Search(double tick, size_t* hint) const {
  if (ticks_.empty()) return 0;  // a map of no song: every tick at 0
  const auto after = std::upper_bound(ticks_.begin(), ticks_.end(), tick);
  const size_t low = after == ticks_.begin() ? 0 : static_cast<size_t>(after - ticks_.begin()) - 1;
  *hint = low;
  const double span = (tick - ticks_[low]) * perTick_[low];
  return seconds_[low] + span;
}

}  // namespace scorlane
