// chart(source, isBytes, hopoThreshold, sustainCutoff, starPowerNote,
//       chordSnap, chordFretStrum, proDrums, fiveLaneDrums, eighthNoteHopo, columns,
//       packs):
// a rhythm-game chart read from a notes.mid's path or bytes, for scorlane.chart.
// The thresholds are numbers or nil (the file's resolution gives them);
// starPowerNote is 116, 103 or 0 (116 where the track has one, else 103);
// proDrums and fiveLaneDrums are song.ini's say: 1 on, -1 off, 0 none.
#pragma once

struct lua_State;

namespace scorlane {

// Pushes the chart's table and the two thresholds as settled, or nil and the
// reason the bytes give none. With `packs`, the lists of records without texts
// are left packed, and two more results follow: the list of packs and the
// constants they name (see RecordPack), for scorlane.chart.packs to unpack.
int ReadChartOfSource(lua_State* L);

}  // namespace scorlane
