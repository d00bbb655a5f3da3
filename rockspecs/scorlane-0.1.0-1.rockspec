package = "scorlane"
version = "0.1.0-1"
source = {
   -- `luarocks make` builds from this checkout; a published rock would point here.
   url = "git+https://example.invalid/scorlane.git",
   tag = "v0.1.0",
}
description = {
   summary = "Reads and writes Standard MIDI Files as Lua tables: notes, every event, tempo and meter maps, lyrics.",
   detailed = [[
Scorlane is a native library for Lua 5.1 to 5.4 and LuaJIT. scorlane.load(path) reads a
Standard MIDI File and returns one nested table: every track's notes, pitch bends,
name and end, the tempo and time-signature maps, lyrics, markers and texts, and
the resolution. The module adds timing helpers: ticks to seconds and back, bars
and beats, all notes in time order, and the notes sounding in a window of time.
Its native module scorlane.core also gives every event of a file (programs,
controllers, system exclusive, every meta event), reads songs held in a string in
place, and writes songs back as Standard MIDI Files without loss; and it plays
songs through FluidSynth, opened at run time, in chunks a game's audio queue takes.
]],
   license = "MIT",
}
dependencies = {
   "lua >= 5.1, < 5.5",
}
build = {
   type = "cmake",
   variables = {
      CMAKE_BUILD_TYPE = "Release",
      CMAKE_INSTALL_PREFIX = "$(PREFIX)",
      SCORLANE_LUA_INCLUDE_DIR = "$(LUA_INCDIR)",
      SCORLANE_BUILD_TESTS = "OFF",
      SCORLANE_INSTALL_CMOD = "$(LIBDIR)",
      SCORLANE_INSTALL_LMOD = "$(LUADIR)",
   },
}
