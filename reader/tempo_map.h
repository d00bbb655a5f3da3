// Seconds at ticks along a song's tempo map: segments from one tempo change
// to the next, each with its seconds per tick. One map for every reader of
// time in native code, with the arithmetic of the Lua module's timing
// (scorlane.timing): the same segments, the same double operations, never
// fused, so that both give the same seconds to the last bit.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace scorlane {

class Song;

class TempoMap {
 public:
  // A map of no song: every tick at 0.
  TempoMap() = default;

  // The song table's map, as scorlane.timing makes it: the first track's
  // tempos in bpm as the song table holds them, 120 bpm before the first. A
  // division in frames counts seconds by frames, tempo changes or not.
  // Empty when the division gives a tick no length (0, or 0 ticks per frame).
  static std::optional<TempoMap> OfSong(const Song& song);

  // The map of exact tempos, in microseconds per quarter note, at
  // `resolution` ticks per quarter note (a chart's): 120 bpm before the first.
  // `changes` hold .tick and .microseconds, in tick order.
  template <typename Changes>
  static TempoMap OfMicroseconds(const Changes& changes, double resolution) {
    TempoMap map(0.5 / resolution);
    for (const auto& change : changes) {
      map.Change(static_cast<double>(change.tick), change.microseconds / 1e6 / resolution);
    }
    return map;
  }

  // A map of a file timed in frames: `framesPerSecond` (29 for 29.97)
  // frames of `ticksPerFrame` ticks, whatever its tempos say.
  static TempoMap OfFrames(double framesPerSecond, double ticksPerFrame);

  // The seconds at `tick`.
  double At(double tick) const;
  // The same, first trying the segment `*hint` (the one the tick before fell
  // in, for ticks in order) and the few after it, and updating it.
  double At(double tick, size_t* hint) const;

 private:
  explicit TempoMap(double perTick) : ticks_{0}, seconds_{0}, perTick_{perTick} {}
  // A tempo of `perTick` seconds per tick from `tick` on; of changes at one
  // tick the last holds.
  void Change(double tick, double perTick);
  // At, where the hint does not find the segment: a binary search. Out of
  // line, so that the common case takes no more than it needs.
  [[gnu::noinline]] double Search(double tick, size_t* hint) const;

  std::vector<double> ticks_, seconds_, perTick_;
};

}  // namespace scorlane
