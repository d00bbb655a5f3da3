// chart(source, {bytes =, packs =, options =, ini =}): a rhythm-game chart
// read from a notes.mid's path (or, with `bytes`, its bytes), with the
// caller's `options` (checked here) and the song.ini values `ini` (its keys
// in lower case, its values as written), for scorlane.chart. The rules of
// the chart and its options are chart/'s; this reads the request and hands
// the chart to Lua.
#pragma once

struct lua_State;

namespace scorlane {

// Pushes the chart's table (its `options` the ones it was read with), or nil
// and the reason the bytes give none, or nil, the message of a wrong option
// and "options". With `packs`, the lists of records without texts are left
// packed, and two more results follow: the list of packs and the constants
// they name (see RecordPack), for scorlane.chart.packs to unpack.
int ReadChartOfSource(lua_State* L);

}  // namespace scorlane
