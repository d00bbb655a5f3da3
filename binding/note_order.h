// The notes of a song table in time order, for scorlane.notes under the Luas
// whose own loops are slow at it: sortnotes(song) of the native module.
#pragma once

extern "C" {
#include <lua.h>
}

namespace scorlane {

// sortnotes(song): two arrays, the song's note tables in noteon order (ties
// in track order, then in the track's own order) and the track number of
// each; or nothing when a track or a note is not what a song table holds, or
// memory runs out, for the caller to sort another way. Never raises.
int SortNotes(lua_State* L);

}  // namespace scorlane
