// The library's one export.
#include "binding/scorlane.h"
#include "binding/song_call.h"

// Passes argument 1, null unless a string or number, to PushSongOfFile.
extern "C" int Scorlane(lua_State* L) {
  return scorlane::PushSongOfFile(L, lua_tolstring(L, 1, nullptr), scorlane::OnFailure::kNoValues);
}
