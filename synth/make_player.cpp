/*
 * Builds a ready-to-play player in one pass. The synthesizer library is opened first, then the
 * song's bytes are turned into a schedule, and a player takes over both before it starts the
 * synthesizer. A failure at any step returns null with its text in `reason`, and exceptions are
 * turned into the same kind of answer.
 */
#include "synth/make_player.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "reader/song.h"
#include "synth/fluid_api.h"
#include "synth/schedule.h"
#include "synth/shared_library.h"

namespace scorlane {

namespace {

void SetReason(Reason& reason, const char* text) {
  std::snprintf(reason, kReasonSize, "%s", text);
}

}  // namespace

Player* MakePlayer(const PlayerRequest& request, Reason& reason) noexcept {
  // Declared outside the try so that the handler can tell whether a handle is still to be closed.
  void* library = nullptr;
  try {
    FluidApi api{};
    std::string why;
    library = LoadFluidApi(request.library, &api, &why);
    if (library == nullptr) {
      SetReason(reason, why.c_str());
      return nullptr;
    }
    std::unique_ptr<uint8_t[]> buffer;
    const uint8_t* bytes = request.songBytes;
    size_t size = request.songSize;
    // A path wins over bytes when the request has both.
    if (request.songPath != nullptr) {
      const SongError loaded = LoadFileBytes(request.songPath, &buffer, &size);
      if (loaded != SongError::kNone) {
        CloseSharedLibrary(library);
        DescribeLoadFailure(request.songPath, loaded, nullptr, 0, reason);
        return nullptr;
      }
      bytes = buffer.get();
    }
    Schedule schedule;
    SongError songError = SongError::kNone;
    const ScheduleError scheduled =
        BuildSchedule(bytes, size, request.settings.rate, &schedule, &songError);
    if (scheduled != ScheduleError::kNone) {
      CloseSharedLibrary(library);
      if (scheduled == ScheduleError::kNoSong) {
        DescribeLoadFailure(request.songPath, songError, bytes, size, reason);
      } else {
        SetReason(reason, "the song's division gives a tick no length: it cannot be timed");
      }
      return nullptr;
    }
    // The schedule holds its own copies of what it needs, so the file's bytes can go before the
    // SoundFont is loaded.
    buffer.reset();
    std::unique_ptr<Player> player(new Player(library, api, std::move(schedule)));
    // Cleared before Start, which can throw: the player's destructor closes the handle then, and
    // the handler must not close it again.
    library = nullptr;  // the player's now
    const char* failure = player->Start(request.settings, request.soundFont);
    if (failure != nullptr) {
      SetReason(reason, failure);
      return nullptr;
    }
    return player.release();
  } catch (...) {
    if (library != nullptr) CloseSharedLibrary(library);
    SetReason(reason, "not enough memory");
    return nullptr;
  }
}

}  // namespace scorlane
