// A player assembled from what a caller asks for: FluidSynth opened, the song
// read and scheduled, the synthesizer started with its SoundFont.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reader/load_failure.h"
#include "synth/player.h"

namespace scorlane {

// What a caller asks for. The strings and bytes stay alive for the call.
struct PlayerRequest {
  const char* songPath = nullptr;  // the song's file, or else
  const uint8_t* songBytes = nullptr;  // its bytes
  size_t songSize = 0;
  SoundFontSource soundFont;
  const char* library = nullptr;  // FluidSynth's path, or null for the system's
  PlayerSettings settings;
};

using Reason = char[kReasonSize];

// The player `request` asks for, which the caller owns; or nullptr with why
// not in `reason` (the song's reason, FluidSynth's, the SoundFont's, or "not
// enough memory").
Player* MakePlayer(const PlayerRequest& request, Reason& reason) noexcept;

}  // namespace scorlane
