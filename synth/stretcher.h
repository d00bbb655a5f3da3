// A stem at another speed with its pitch kept: 16-bit frames in, the same
// sound out at the tempo set, through SoundTouch opened at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reader/load_failure.h"
#include "synth/soundtouch_api.h"
#include "synth/speed_range.h"

namespace scorlane {

struct StretcherSettings {
  int channels = 2;      // 1 or 2, interleaved
  int rate = 44100;      // frames per second
  double speed = 1;      // seconds of the input per second out, kSlowestSpeed-kFastestSpeed
  const char* library = nullptr;  // SoundTouch's path, or null for the system's
};

class Stretcher {
 public:
  static constexpr int kMostChannels = 2;
  static constexpr int kLowestRate = 1000;
  static constexpr int kHighestRate = 384000;

  // The stretcher `settings` ask for, which the caller owns; or nullptr with
  // why not in `reason` (SoundTouch's absence, or "not enough memory").
  static Stretcher* Make(const StretcherSettings& settings, char (&reason)[kReasonSize]) noexcept;

  ~Stretcher();
  Stretcher(const Stretcher&) = delete;
  Stretcher& operator=(const Stretcher&) = delete;

  // From the next frame out, `speed` seconds of the input per second.
  void SetSpeed(double speed);
  double speed() const { return speed_; }
  int channels() const { return channels_; }
  int rate() const { return rate_; }

  // Takes `frames` frames. SoundTouch may throw std::bad_alloc.
  void Put(const int16_t* samples, size_t frames);
  // Pushes out what the input so far still holds back, as at its end.
  void Flush();
  // Forgets all input not yet given out: for a seek.
  void Clear();
  // Frames ready to be given out.
  size_t Ready() const;
  // Gives out up to `frames` ready frames into the stretcher's own buffer,
  // good until the next call; returns how many. Throws std::bad_alloc.
  size_t Receive(size_t frames, const int16_t** out);

 private:
  Stretcher(void* library, const SoundTouchApi& api) : library_(library), api_(api) {}

  void* library_;
  SoundTouchApi api_;
  void* touch_ = nullptr;
  double speed_ = 1;
  int channels_ = 2;
  int rate_ = 44100;
  std::vector<int16_t> output_;
};

}  // namespace scorlane
