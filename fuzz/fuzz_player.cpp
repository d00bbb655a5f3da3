// libFuzzer target: arbitrary bytes scheduled and played through the player,
// on the stand-in FluidSynth (a sine per note), opened as FluidSynth is: the
// schedule's order and bounds, then renders of many sizes, seeks anywhere,
// changes of speed, mutes and volumes, driven by a generator seeded from the
// input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "reader/song.h"
#include "synth/fluid_api.h"
#include "synth/player.h"
#include "synth/schedule.h"

namespace {

// A SoundFont as far as the stand-in checks one.
const uint8_t kSoundFont[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'};

uint64_t Mix(uint64_t& state) {
  state = state * 6364136223846793005u + 1442695040888963407u;
  return state >> 33;
}

void CheckSchedule(const scorlane::Schedule& schedule) {
  uint64_t frame = 0;
  for (const scorlane::ScheduledEvent& event : schedule.events) {
    if (event.frame < frame) std::abort();
    frame = event.frame;
    if (event.track < 1 || event.track > schedule.trackCount) std::abort();
    if (event.status < 0x80) std::abort();
    if (event.status == 0xF0 && event.sysExAt + uint64_t{event.sysExSize} > schedule.sysEx.size()) {
      std::abort();
    }
  }
  if (!schedule.events.empty() && schedule.endFrame != schedule.events.back().frame) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr double kRate = 8000;
  scorlane::Schedule schedule;
  scorlane::SongError songError;
  if (scorlane::BuildSchedule(data, size, kRate, &schedule, &songError) !=
      scorlane::ScheduleError::kNone) {
    return 0;
  }
  CheckSchedule(schedule);
  scorlane::FluidApi api{};
  std::string why;
  void* library = scorlane::LoadFluidApi(SCORLANE_STAND_IN_PATH, &api, &why);
  if (library == nullptr) std::abort();
  scorlane::Player player(library, api, std::move(schedule));
  scorlane::PlayerSettings settings;
  settings.rate = kRate;
  scorlane::SoundFontSource soundFont;
  soundFont.bytes = kSoundFont;
  soundFont.size = sizeof(kSoundFont);
  if (player.Start(settings, soundFont) != nullptr) std::abort();

  uint64_t state = size;
  for (size_t i = 0; i < size; ++i) state = state * 31 + data[i];
  const uint64_t tracks = static_cast<uint64_t>(player.trackCount());
  size_t budget = 1 << 16;  // frames rendered per input, at most
  for (int step = 0; step < 24 && budget > 0; ++step) {
    switch (Mix(state) % 7) {
      case 0:
      case 1: {
        const size_t frames = std::min<size_t>(budget, Mix(state) % 4096);
        std::vector<int16_t> out(frames * 2 + 1, 0x5555);
        const double before = player.SongFrameHeard(0);
        player.Render(out.data(), frames);
        if (out[frames * 2] != 0x5555) std::abort();  // nothing written past the chunk
        // The song moves on by the frames at the speed, give or take rounding.
        const double moved = player.SongFrameHeard(0) - before;
        if (std::abs(moved - static_cast<double>(frames) * player.speed()) > 1e-6 * (1 + moved)) std::abort();
        budget -= frames;
        break;
      }
      case 2: {
        const uint64_t end = player.endFrame() + 2 * static_cast<uint64_t>(kRate);
        const uint64_t to = Mix(state) % (end + 1);
        player.Seek(to);
        if (player.SongFrameHeard(0) != static_cast<double>(to)) std::abort();
        break;
      }
      case 6: {
        const double speed = scorlane::kSlowestSpeed +
                             (Mix(state) % 1000) / 999.0 * (scorlane::kFastestSpeed - scorlane::kSlowestSpeed);
        player.SetSpeed(speed);
        if (player.speed() != speed) std::abort();
        break;
      }
      case 3:
        if (tracks > 0) player.MuteTrack(1 + static_cast<int>(Mix(state) % tracks), Mix(state) % 2);
        player.MuteChannel(static_cast<int>(Mix(state) % 16), Mix(state) % 2);
        break;
      case 4:
        if (tracks > 0) player.SetTrackVolume(1 + static_cast<int>(Mix(state) % tracks), (Mix(state) % 300) / 100.0);
        break;
      default:
        player.SetChannelVolume(static_cast<int>(Mix(state) % 16), (Mix(state) % 300) / 100.0);
        break;
    }
  }
  return 0;
}
