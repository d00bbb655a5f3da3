// A song played through FluidSynth: its scheduled events fed to the
// synthesizer at their frames, the sound rendered in chunks of any size, and
// what a game changes while it plays (where it is, what is muted, how loud).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "synth/fluid_api.h"
#include "synth/schedule.h"
#include "synth/speed_range.h"

namespace scorlane {

struct PlayerSettings {
  double rate = 44100;   // frames per second
  double gain = 0.2;     // FluidSynth's master gain
  int polyphony = 256;   // voices at most; the oldest give way
  bool reverb = true;
  bool chorus = true;
  double speed = 1;      // seconds of the song per second heard, kSlowestSpeed-kFastestSpeed
};

// Where a SoundFont comes from: a file, or bytes held by the caller while the
// player is made.
struct SoundFontSource {
  const char* path = nullptr;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
};

class Player {
 public:
  static constexpr int kChannels = 16;
  static constexpr int kKeys = 128;
  static constexpr size_t kMostFramesPerCall = size_t{1} << 24;

  // Takes the opened library and its functions, and the song's schedule.
  Player(void* library, const FluidApi& api, Schedule&& schedule);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Makes the synthesizer and loads the SoundFont. Returns nullptr, or what
  // went wrong. Throws std::bad_alloc.
  const char* Start(const PlayerSettings& settings, const SoundFontSource& soundFont);

  // Renders the next `frames` frames (at most kMostFramesPerCall), 16-bit
  // stereo interleaved, into `out`.
  void Render(int16_t* out, size_t frames);

  // From the next frame rendered, the song advances `speed` frames of its own
  // per frame heard. Only the clock moves: notes sounding go on sounding, at
  // their pitch.
  void SetSpeed(double speed);
  double speed() const { return clock_[clockCount_ - 1].speed; }

  // Goes to `frame` of the song: the synthesizer is reset and every event before that
  // frame other than a note replayed, so programs, controllers and bends are
  // as the song left them there. Notes start again at their next note-on.
  void Seek(uint64_t frame);

  // A muted track or channel sounds no new note; its sounding notes are
  // released at once.
  void MuteTrack(int track, bool muted);
  void MuteChannel(int channel, bool muted);
  // A track's volume scales the velocity of its notes from their next
  // note-on; a channel's scales its volume controller, at once.
  void SetTrackVolume(int track, double volume);
  void SetChannelVolume(int channel, double volume);

  // Room for `frames` frames after `before` samples, owned by the player and
  // good until the next call. Throws std::bad_alloc.
  int16_t* Output(size_t frames, size_t before);

  // The song's frame heard `queued` frames before the last one rendered (at
  // the speeds they were rendered at), never before the start.
  double SongFrameHeard(double queued) const;
  uint64_t endFrame() const { return schedule_.endFrame; }
  double rate() const { return rate_; }
  int32_t trackCount() const { return schedule_.trackCount; }

 private:
  void Dispatch(const ScheduledEvent& event, bool notes);
  void ReleaseOwned(int track, int channel);
  void SendVolume(int channel);
  // The frame heard at which the song's `frame` falls, at the speed in force.
  uint64_t HeardFrameOf(uint64_t frame) const;

  // A stretch of frames heard at one speed: from frame `heard` on, the song
  // is at frame `song` and advances `speed` a frame. The last is in force;
  // the ones before it time the frames still queued when the speed changed.
  struct ClockSegment {
    uint64_t heard;
    double song;
    double speed;
  };
  static constexpr int kClockSegments = 16;

  void* library_;
  FluidApi api_;
  Schedule schedule_;
  FluidSettings* settings_ = nullptr;
  FluidSynth* synth_ = nullptr;
  double rate_ = 44100;
  uint64_t heard_ = 0;        // frames rendered for the caller since the start
  ClockSegment clock_[kClockSegments] = {{0, 0, 1}};
  int clockCount_ = 1;      // since the last seek
  uint64_t synthFrames_ = 0;  // frames FluidSynth has rendered since it started
  size_t next_ = 0;  // the first event not yet played
  // The track whose note sounds at each channel and key, or 0.
  uint16_t owner_[kChannels][kKeys] = {};
  uint8_t songVolume_[kChannels] = {};  // the song's last volume controller
  bool channelMuted_[kChannels] = {};
  double channelVolume_[kChannels] = {};
  std::vector<uint8_t> trackMuted_;   // by track number; entry 0 unused
  std::vector<double> trackVolume_;
  std::unique_ptr<float[]> scratch_;
  std::vector<int16_t> output_;
};

}  // namespace scorlane
