#include "synth/player.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "synth/memory_soundfont.h"
#include "synth/shared_library.h"

namespace scorlane {

namespace {

// Frames rendered per call into FluidSynth: its output does not depend on
// where the writes are cut, so the float scratch stays this small.
constexpr size_t kBlockFrames = 1024;
// FluidSynth renders in blocks of 64 frames and starts what an event sets off
// at the next block: where a song's frames fall in those blocks decides its
// sound to the frame.
constexpr uint64_t kSynthBlock = 64;
constexpr int kMostFadeBlocks = 64;

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kKeyPressure = 0xA0;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;
constexpr uint8_t kPitchBend = 0xE0;
constexpr int kVolumeController = 7;
constexpr uint8_t kDefaultVolume = 100;  // what a reset channel's volume controller holds

int16_t ToSample(float value) {
  const float scaled = value * 32768.0f;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32768.0f) return -32768;
  return static_cast<int16_t>(std::lrintf(scaled));
}

}  // namespace

Player::Player(void* library, const FluidApi& api, Schedule&& schedule)
    : library_(library), api_(api), schedule_(std::move(schedule)) {
  std::fill(std::begin(songVolume_), std::end(songVolume_), kDefaultVolume);
  std::fill(std::begin(channelVolume_), std::end(channelVolume_), 1.0);
}

Player::~Player() {
  if (synth_ != nullptr) api_.deleteSynth(synth_);
  if (settings_ != nullptr) api_.deleteSettings(settings_);
  if (library_ != nullptr) CloseSharedLibrary(library_);
}

const char* Player::Start(const PlayerSettings& settings, const SoundFontSource& soundFont) {
  const size_t tracks = static_cast<size_t>(schedule_.trackCount) + 1;
  trackMuted_.assign(tracks, 0);
  trackVolume_.assign(tracks, 1.0);
  scratch_.reset(new float[kBlockFrames * 2]);
  rate_ = settings.rate;
  clock_[0].speed = settings.speed;
  settings_ = api_.newSettings();
  if (settings_ == nullptr) return "not enough memory";
  api_.settingsSetNum(settings_, "synth.sample-rate", settings.rate);
  api_.settingsSetNum(settings_, "synth.gain", settings.gain);
  api_.settingsSetInt(settings_, "synth.polyphony", settings.polyphony);
  api_.settingsSetInt(settings_, "synth.reverb.active", settings.reverb ? 1 : 0);
  api_.settingsSetInt(settings_, "synth.chorus.active", settings.chorus ? 1 : 0);
  // One thread calls it; a game's memory is not pinned for it.
  api_.settingsSetInt(settings_, "synth.threadsafe-api", 0);
  api_.settingsSetInt(settings_, "synth.lock-memory", 0);
  synth_ = api_.newSynth(settings_);
  // FluidSynth starts a synthesizer unless memory runs out.
  if (synth_ == nullptr) return "not enough memory";
  if (soundFont.path != nullptr) {
    if (api_.loadSoundFont(synth_, soundFont.path, 1) == kFluidFailed) {
      return "the SoundFont could not be loaded: no such file, or not a SoundFont";
    }
  } else {
    if (!AddMemoryLoader(api_, settings_, synth_)) return "not enough memory";
    char name[kMemoryNameSize];
    MemorySoundFontName(soundFont.bytes, soundFont.size, name);
    MemoryLoaderRanShort();
    if (api_.loadSoundFont(synth_, name, 1) == kFluidFailed) {
      if (MemoryLoaderRanShort()) return "not enough memory";
      return "the SoundFont could not be loaded: the bytes are not a SoundFont";
    }
  }
  return nullptr;
}

void Player::Render(int16_t* out, size_t frames) {
  const std::vector<ScheduledEvent>& events = schedule_.events;
  float* scratch = scratch_.get();
  while (frames > 0) {
    while (next_ < events.size() && HeardFrameOf(events[next_].frame) <= heard_) {
      Dispatch(events[next_++], true);
    }
    size_t count = std::min(frames, kBlockFrames);
    if (next_ < events.size()) {
      count = static_cast<size_t>(std::min<uint64_t>(count, HeardFrameOf(events[next_].frame) - heard_));
    }
    api_.writeFloat(synth_, static_cast<int>(count), scratch, 0, 2, scratch, 1, 2);
    synthFrames_ += count;
    for (size_t i = 0; i < count * 2; ++i) out[i] = ToSample(scratch[i]);
    out += count * 2;
    frames -= count;
    heard_ += count;
  }
}

// At 1x from a whole frame, the frame heard is the song's own, exactly.
uint64_t Player::HeardFrameOf(uint64_t frame) const {
  const ClockSegment& now = clock_[clockCount_ - 1];
  const double ahead = static_cast<double>(frame) - now.song;
  if (ahead <= 0) return now.heard;
  return now.heard + static_cast<uint64_t>(std::ceil(ahead / now.speed));
}

double Player::SongFrameHeard(double queued) const {
  const double heard = static_cast<double>(heard_) - (queued > 0 ? queued : 0);
  int at = clockCount_ - 1;
  while (at > 0 && static_cast<double>(clock_[at].heard) > heard) --at;
  const ClockSegment& segment = clock_[at];
  const double song = segment.song + (heard - static_cast<double>(segment.heard)) * segment.speed;
  return song > 0 ? song : 0;
}

void Player::SetSpeed(double speed) {
  ClockSegment now{heard_, SongFrameHeard(0), speed};
  if (clock_[clockCount_ - 1].heard == heard_) {
    now.song = clock_[clockCount_ - 1].song;
    clock_[clockCount_ - 1] = now;
    return;
  }
  if (clockCount_ == kClockSegments) {
    std::move(clock_ + 1, clock_ + kClockSegments, clock_);
    --clockCount_;
  }
  clock_[clockCount_++] = now;
}

int16_t* Player::Output(size_t frames, size_t before) {
  const size_t samples = before + frames * 2;
  if (output_.size() < samples) output_.resize(samples);
  return output_.data();
}

void Player::Seek(uint64_t frame) {
  api_.systemReset(synth_);
  for (auto& keys : owner_) std::fill(std::begin(keys), std::end(keys), uint16_t{0});
  std::fill(std::begin(songVolume_), std::end(songVolume_), kDefaultVolume);
  const std::vector<ScheduledEvent>& events = schedule_.events;
  next_ = 0;
  while (next_ < events.size() && events[next_].frame < frame) Dispatch(events[next_++], false);
  for (int channel = 0; channel < kChannels; ++channel) SendVolume(channel);
  // FluidSynth hands out what it rendered before the reset up to the end of
  // its block, and the voices the reset stopped fade out over the blocks
  // after: both are dropped, up to a few blocks. Then silence rendered and
  // dropped puts the song's frames where they fall in its blocks when played
  // through, so that after the seek a note sounds as it does without one
  // (but for the reverb and chorus, which the reset emptied).
  float* scratch = scratch_.get();
  const auto drop = [this, scratch](uint64_t frames) {
    api_.writeFloat(synth_, static_cast<int>(frames), scratch, 0, 2, scratch, 1, 2);
    synthFrames_ += frames;
  };
  drop((kSynthBlock - synthFrames_ % kSynthBlock) % kSynthBlock);
  for (int block = 0; block < kMostFadeBlocks; ++block) {
    drop(kSynthBlock);
    if (std::all_of(scratch, scratch + 2 * kSynthBlock, [](float x) { return x == 0; })) break;
  }
  drop(frame % kSynthBlock);
  clock_[0] = ClockSegment{heard_, static_cast<double>(frame), speed()};
  clockCount_ = 1;
}

void Player::Dispatch(const ScheduledEvent& event, bool notes) {
  const int channel = event.status & 0x0F;
  const int key = event.data1;
  switch (event.status & 0xF0) {
    case kNoteOn:
      if (event.data2 > 0) {
        if (!notes) return;
        const double volume = trackVolume_[event.track];
        if (trackMuted_[event.track] || channelMuted_[channel] || volume <= 0) return;
        const long velocity = std::lround(event.data2 * volume);
        api_.noteOn(synth_, channel, key, static_cast<int>(std::clamp(velocity, 1L, 127L)));
        owner_[channel][key] = event.track;
        return;
      }
      [[fallthrough]];  // a note-on of velocity 0 ends the note
    case kNoteOff:
      if (!notes) return;
      api_.noteOff(synth_, channel, key);
      owner_[channel][key] = 0;
      return;
    case kKeyPressure:
      api_.keyPressure(synth_, channel, key, event.data2);
      return;
    case kControlChange:
      if (key == kVolumeController) {
        songVolume_[channel] = event.data2;
        SendVolume(channel);
      } else {
        api_.controlChange(synth_, channel, key, event.data2);
      }
      return;
    case kProgramChange:
      api_.programChange(synth_, channel, key);
      return;
    case kChannelPressure:
      api_.channelPressure(synth_, channel, key);
      return;
    case kPitchBend:
      api_.pitchBend(synth_, channel, key | (event.data2 << 7));
      return;
    default:
      if (event.sysExSize > 0) {
        api_.sysEx(synth_, schedule_.sysEx.data() + event.sysExAt,
                   static_cast<int>(event.sysExSize), nullptr, nullptr, nullptr, 0);
      }
      return;
  }
}

void Player::SendVolume(int channel) {
  const long volume = std::lround(songVolume_[channel] * channelVolume_[channel]);
  api_.controlChange(synth_, channel, kVolumeController, static_cast<int>(std::clamp(volume, 0L, 127L)));
}

void Player::ReleaseOwned(int track, int channel) {
  for (int c = 0; c < kChannels; ++c) {
    if (channel >= 0 && c != channel) continue;
    for (int key = 0; key < kKeys; ++key) {
      const uint16_t owner = owner_[c][key];
      if (owner == 0 || (track > 0 && owner != track)) continue;
      api_.noteOff(synth_, c, key);
      owner_[c][key] = 0;
    }
  }
}

void Player::MuteTrack(int track, bool muted) {
  trackMuted_[static_cast<size_t>(track)] = muted;
  if (muted) ReleaseOwned(track, -1);
}

void Player::MuteChannel(int channel, bool muted) {
  channelMuted_[channel] = muted;
  if (muted) ReleaseOwned(0, channel);
}

void Player::SetTrackVolume(int track, double volume) {
  trackVolume_[static_cast<size_t>(track)] = volume;
}

void Player::SetChannelVolume(int channel, double volume) {
  channelVolume_[channel] = volume;
  SendVolume(channel);
}

}  // namespace scorlane
