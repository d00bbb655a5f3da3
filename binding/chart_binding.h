// chart(source, isBytes, options, settings, eighthNoteHopo): a rhythm-game
// chart read from a notes.mid's path or bytes, for scorlane.chart.
#pragma once

struct lua_State;

namespace scorlane {

// Pushes the chart's table, or nil and the reason the bytes give none. The
// options table (the caller's options and song.ini's, settled) receives the
// defaults that hang on the file's resolution.
int ReadChartOfSource(lua_State* L);

}  // namespace scorlane
