#include "binding/chart_binding.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/lua_versions.h"
#include "binding/result_table.h"
#include "binding/song_call.h"
#include "chart/chart.h"
#include "reader/load_failure.h"
#include "reader/song.h"

namespace scorlane {

namespace {

using chart::Chart;
using chart::Phrase;
using chart::Tick;

constexpr const char* kDifficulties[4] = {"easy", "medium", "hard", "expert"};

// Pushes a tick: a Lua integer where it is whole and Lua has integers that hold it.
void PushTick(lua_State* L, double tick) {
  if (tick == std::floor(tick) && std::fabs(tick) <= 9007199254740992.0) {
    const auto whole = static_cast<int64_t>(tick);
    if (whole >= std::numeric_limits<lua_Integer>::min() &&
        whole <= std::numeric_limits<lua_Integer>::max()) {
      PushWhole(L, static_cast<lua_Integer>(whole));
      return;
    }
  }
  lua_pushnumber(L, tick);
}

void SetTick(lua_State* L, const char* key, double tick) {
  PushTick(L, tick);
  lua_setfield(L, -2, key);
}
void SetNumber(lua_State* L, const char* key, double value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}
void SetBoolean(lua_State* L, const char* key, bool value) {
  lua_pushboolean(L, value);
  lua_setfield(L, -2, key);
}
void SetString(lua_State* L, const char* key, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setfield(L, -2, key);
}

// The seconds a sustain of `length` ticks from `tick` lasts; a whole 0 for none.
void SetSustainSeconds(lua_State* L, const Chart& chart, Tick tick, Tick length) {
  if (length > 0) {
    SetNumber(L, "sustainSeconds", chart.tempo.At(static_cast<double>(tick + length)) -
                                       chart.tempo.At(static_cast<double>(tick)));
  } else {
    PushWhole(L, 0);
    lua_setfield(L, -2, "sustainSeconds");
  }
}

void PushPhrases(lua_State* L, const Chart& chart, const std::vector<Phrase>& phrases) {
  lua_createtable(L, static_cast<int>(phrases.size()), 0);
  int i = 0;
  for (const Phrase& phrase : phrases) {
    lua_createtable(L, 0, 4);
    SetTick(L, "tick", phrase.tick);
    SetTick(L, "length", phrase.length);
    SetNumber(L, "seconds", chart.tempo.At(phrase.tick));
    SetNumber(L, "endSeconds", chart.tempo.At(phrase.tick + phrase.length));
    lua_rawseti(L, -2, ++i);
  }
}

void SetPhrases(lua_State* L, const char* key, const Chart& chart, const std::vector<Phrase>& phrases) {
  PushPhrases(L, chart, phrases);
  lua_setfield(L, -2, key);
}

void PushFretNotes(lua_State* L, const Chart& chart, const std::vector<chart::FretNote>& notes) {
  static const char* const kKinds[] = {"strum", "hopo", "tap"};
  static const char* const kForced[] = {nullptr, "strum", "hopo"};
  lua_createtable(L, static_cast<int>(notes.size()), 0);
  int i = 0;
  for (const chart::FretNote& note : notes) {
    lua_createtable(L, 0, 13);
    const double seconds = chart.tempo.At(static_cast<double>(note.tick));
    SetTick(L, "tick", static_cast<double>(note.tick));
    SetNumber(L, "seconds", seconds);
    lua_createtable(L, 2, 0);
    int lane = 0;
    for (int bit = 0; bit < 7; ++bit) {
      if (!(note.lanes & (1u << bit))) continue;
      PushWhole(L, bit);
      lua_rawseti(L, -2, ++lane);
    }
    lua_setfield(L, -2, "lanes");
    lua_pushstring(L, kKinds[static_cast<int>(note.kind)]);
    lua_setfield(L, -2, "kind");
    if (note.forced != chart::Forced::kNone) {
      lua_pushstring(L, kForced[static_cast<int>(note.forced)]);
      lua_setfield(L, -2, "forced");
    }
    SetBoolean(L, "open", note.lanes & 1u);
    SetTick(L, "sustain", static_cast<double>(note.sustain));
    SetSustainSeconds(L, chart, note.tick, note.sustain);
    SetBoolean(L, "starpower", note.starpower);
    SetBoolean(L, "solo", note.solo);
    SetTick(L, "velocity", note.velocity);
    SetTick(L, "channel", note.channel);
    lua_rawseti(L, -2, ++i);
  }
}

void PushFretPart(lua_State* L, const Chart& chart, const chart::FretPart& part) {
  lua_createtable(L, 0, 6);
  SetPhrases(L, "starpower", chart, part.starpower);
  SetPhrases(L, "solos", chart, part.solos);
  for (size_t d = 0; d < 4; ++d) {
    PushFretNotes(L, chart, part.difficulties[d]);
    lua_setfield(L, -2, kDifficulties[d]);
  }
}

void PushDrumPart(lua_State* L, const Chart& chart, const chart::DrumPart& part) {
  static const char* const kKinds[] = {"fourlane", "pro", "fivelane"};
  static const char* const kFourPads[] = {"kick", "red", "yellow", "blue", "green"};
  static const char* const kFivePads[] = {"kick", "red", "yellow", "blue", "orange", "green"};
  const char* const* pads = part.kind == chart::DrumKind::kFiveLane ? kFivePads : kFourPads;
  lua_createtable(L, 0, 9);
  lua_pushstring(L, kKinds[static_cast<int>(part.kind)]);
  lua_setfield(L, -2, "kind");
  SetPhrases(L, "starpower", chart, part.starpower);
  SetPhrases(L, "solos", chart, part.solos);
  SetPhrases(L, "fills", chart, part.fills);
  lua_createtable(L, 0, 4);
  for (size_t d = 0; d < 4; ++d) {
    lua_createtable(L, 0, 2);
    SetPhrases(L, "single", chart, part.rolls[d][0]);
    SetPhrases(L, "double", chart, part.rolls[d][1]);
    lua_setfield(L, -2, kDifficulties[d]);
  }
  lua_setfield(L, -2, "rolls");
  for (size_t d = 0; d < 4; ++d) {
    const std::vector<chart::DrumHit>& hits = part.difficulties[d];
    lua_createtable(L, static_cast<int>(hits.size()), 0);
    int i = 0;
    for (const chart::DrumHit& hit : hits) {
      lua_createtable(L, 0, 15);
      SetTick(L, "tick", static_cast<double>(hit.tick));
      SetNumber(L, "seconds", chart.tempo.At(static_cast<double>(hit.tick)));
      SetTick(L, "lane", hit.lane);
      lua_pushstring(L, pads[hit.lane]);
      lua_setfield(L, -2, "pad");
      SetBoolean(L, "cymbal", hit.cymbal);
      SetBoolean(L, "doubleKick", hit.doubleKick);
      SetBoolean(L, "accent", hit.accent);
      SetBoolean(L, "ghost", hit.ghost);
      SetBoolean(L, "flam", hit.flam);
      SetBoolean(L, "starpower", hit.starpower);
      SetBoolean(L, "solo", hit.solo);
      SetBoolean(L, "roll", hit.roll);
      SetTick(L, "velocity", hit.velocity);
      SetTick(L, "channel", hit.channel);
      lua_rawseti(L, -2, ++i);
    }
    lua_setfield(L, -2, kDifficulties[d]);
  }
}

void PushVocalPart(lua_State* L, const Chart& chart, const chart::VocalPart& part) {
  lua_createtable(L, 0, 4);
  lua_createtable(L, static_cast<int>(part.notes.size()), 0);
  int i = 0;
  for (const chart::SungNote& note : part.notes) {
    lua_createtable(L, 0, 17);
    SetTick(L, "tick", static_cast<double>(note.tick));
    SetNumber(L, "seconds", chart.tempo.At(static_cast<double>(note.tick)));
    SetTick(L, "length", static_cast<double>(note.length));
    SetNumber(L, "endSeconds", chart.tempo.At(static_cast<double>(note.tick + note.length)));
    SetTick(L, "pitch", note.pitch);
    SetString(L, "syllable", note.syllable);
    SetString(L, "raw", note.raw);
    SetBoolean(L, "joined", note.joined);
    SetBoolean(L, "hyphen", note.hyphen);
    SetBoolean(L, "slide", note.slide);
    SetBoolean(L, "unpitched", note.unpitched);
    SetBoolean(L, "lenient", note.lenient);
    SetBoolean(L, "hidden", note.hidden);
    SetBoolean(L, "rangeShift", note.rangeShift);
    SetBoolean(L, "starpower", note.starpower);
    SetTick(L, "velocity", note.velocity);
    SetTick(L, "channel", note.channel);
    lua_rawseti(L, -2, ++i);
  }
  lua_setfield(L, -2, "notes");
  lua_createtable(L, static_cast<int>(part.percussion.size()), 0);
  i = 0;
  for (const chart::Percussion& hit : part.percussion) {
    lua_createtable(L, 0, 3);
    SetTick(L, "tick", static_cast<double>(hit.tick));
    SetNumber(L, "seconds", chart.tempo.At(static_cast<double>(hit.tick)));
    SetBoolean(L, "hidden", hit.hidden);
    lua_rawseti(L, -2, ++i);
  }
  lua_setfield(L, -2, "percussion");
  SetPhrases(L, "phrases", chart, part.phrases);
  SetPhrases(L, "starpower", chart, part.starpower);
}

void PushProKeys(lua_State* L, const Chart& chart, const chart::ProKeysDifficulty& difficulty) {
  lua_createtable(L, 0, 4);
  lua_createtable(L, static_cast<int>(difficulty.notes.size()), 0);
  int i = 0;
  for (const chart::ProKeyNote& note : difficulty.notes) {
    lua_createtable(L, 0, 11);
    SetTick(L, "tick", static_cast<double>(note.tick));
    SetNumber(L, "seconds", chart.tempo.At(static_cast<double>(note.tick)));
    SetTick(L, "key", note.key);
    SetTick(L, "sustain", static_cast<double>(note.sustain));
    SetSustainSeconds(L, chart, note.tick, note.sustain);
    SetBoolean(L, "starpower", note.starpower);
    SetBoolean(L, "solo", note.solo);
    SetBoolean(L, "glissando", note.glissando);
    SetBoolean(L, "trill", note.trill);
    SetTick(L, "velocity", note.velocity);
    SetTick(L, "channel", note.channel);
    lua_rawseti(L, -2, ++i);
  }
  lua_setfield(L, -2, "notes");
  lua_createtable(L, static_cast<int>(difficulty.ranges.size()), 0);
  i = 0;
  for (const chart::KeyRange& range : difficulty.ranges) {
    lua_createtable(L, 0, 3);
    SetTick(L, "tick", static_cast<double>(range.tick));
    SetNumber(L, "seconds", chart.tempo.At(static_cast<double>(range.tick)));
    SetTick(L, "lowest", range.lowest);
    lua_rawseti(L, -2, ++i);
  }
  lua_setfield(L, -2, "ranges");
  SetPhrases(L, "starpower", chart, difficulty.starpower);
  SetPhrases(L, "solos", chart, difficulty.solos);
}

void PushTexts(lua_State* L, const Chart& chart, const std::vector<chart::ChartText>& texts,
               const char* textKey) {
  lua_createtable(L, static_cast<int>(texts.size()), 0);
  int i = 0;
  for (const chart::ChartText& text : texts) {
    lua_createtable(L, 0, 3);
    SetTick(L, "tick", static_cast<double>(text.tick));
    SetNumber(L, "seconds", chart.tempo.At(static_cast<double>(text.tick)));
    SetString(L, textKey, text.text);
    lua_rawseti(L, -2, ++i);
  }
}

// Builds the chart's table and parks it; run under protection.
int BuildChartTable(lua_State* L) {
  const Chart& chart = *static_cast<const Chart*>(lua_touserdata(L, 1));
  lua_createtable(L, 0, 9);
  PushWhole(L, chart.resolution);
  lua_setfield(L, -2, "resolution");
  lua_createtable(L, 0, 4);  // parts
  for (const auto& part : chart.frets) {
    PushFretPart(L, chart, part.second);
    lua_setfield(L, -2, part.first.c_str());
  }
  if (chart.drums) {
    PushDrumPart(L, chart, *chart.drums);
    lua_setfield(L, -2, "drums");
  }
  if (chart.vocals) {
    PushVocalPart(L, chart, *chart.vocals);
    lua_setfield(L, -2, "vocals");
  }
  if (chart.harmonies[0] || chart.harmonies[1] || chart.harmonies[2]) {
    lua_createtable(L, 3, 0);
    for (size_t h = 0; h < 3; ++h) {
      if (!chart.harmonies[h]) continue;
      PushVocalPart(L, chart, *chart.harmonies[h]);
      lua_rawseti(L, -2, static_cast<int>(h) + 1);
    }
    lua_setfield(L, -2, "harmonies");
  }
  if (chart.prokeys[0] || chart.prokeys[1] || chart.prokeys[2] || chart.prokeys[3]) {
    lua_createtable(L, 0, 4);
    for (size_t d = 0; d < 4; ++d) {
      if (!chart.prokeys[d]) continue;
      PushProKeys(L, chart, *chart.prokeys[d]);
      lua_setfield(L, -2, kDifficulties[d]);
    }
    lua_setfield(L, -2, "prokeys");
  }
  lua_setfield(L, -2, "parts");
  lua_createtable(L, static_cast<int>(chart.beats.size()), 0);
  int i = 0;
  for (const chart::BeatLine& line : chart.beats) {
    lua_createtable(L, 0, 3);
    SetTick(L, "tick", line.tick);
    SetNumber(L, "seconds", chart.tempo.At(line.tick));
    SetBoolean(L, "measure", line.measure);
    lua_rawseti(L, -2, ++i);
  }
  lua_setfield(L, -2, "beats");
  PushTexts(L, chart, chart.texts, "text");
  lua_setfield(L, -2, "texts");
  PushTexts(L, chart, chart.sections, "name");
  lua_setfield(L, -2, "sections");
  lua_createtable(L, static_cast<int>(chart.warnings.size()), 0);
  i = 0;
  for (const std::string& warning : chart.warnings) {
    lua_pushlstring(L, warning.data(), warning.size());
    lua_rawseti(L, -2, ++i);
  }
  lua_setfield(L, -2, "warnings");
  PushParkingKey(L);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Whether song.ini's `key` says on (1), off (-1) or nothing (0).
int Switch(lua_State* L, int settings, const char* key) {
  lua_getfield(L, settings, key);
  const char* value = lua_tostring(L, -1);
  int result = 0;
  if (value != nullptr && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0)) result = 1;
  if (value != nullptr && (std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0)) result = -1;
  lua_pop(L, 1);
  return result;
}

// The option `key` of the table at `index` as a number, or nothing.
std::optional<double> NumberOption(lua_State* L, int index, const char* key) {
  lua_getfield(L, index, key);
  std::optional<double> value;
  if (lua_isnumber(L, -1)) value = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return value;
}

enum class Outcome { kChart, kNotMidi, kNoMemory };

// Reads the chart of `size` bytes; the options' resolution-bound defaults
// come from the file.
Outcome ReadChartNoThrow(const uint8_t* bytes, size_t size, chart::ChartOptions options,
                         const std::optional<double>& hopoThreshold,
                         const std::optional<double>& sustainCutoff, bool eighthNoteHopo,
                         double* threshold, double* cutoff, std::unique_ptr<Chart>* out) noexcept {
  try {
    chart::ChartInput input;
    if (!IsLoadableSize(size) || !chart::ReadChartInput(bytes, size, &input)) return Outcome::kNotMidi;
    const int32_t resolution = chart::ChartResolution(input);
    // A whole division: resolution / 3 + 1 and the like, floored.
    const double whole = std::floor(resolution / 3.0);
    options.hopoThreshold = hopoThreshold ? *hopoThreshold
                            : eighthNoteHopo ? std::floor(resolution / 2.0) + 1 : whole + 1;
    options.sustainCutoff = sustainCutoff ? *sustainCutoff : whole;
    *threshold = options.hopoThreshold;
    *cutoff = options.sustainCutoff;
    *out = std::make_unique<Chart>(chart::ReadChart(input, options));
    return Outcome::kChart;
  } catch (...) {
    return Outcome::kNoMemory;
  }
}

}  // namespace

int ReadChartOfSource(lua_State* L) {
  // Every Lua value is read before any C++ object exists: a Lua error here
  // skips nothing.
  const bool isBytes = lua_toboolean(L, 2);
  luaL_checktype(L, 3, LUA_TTABLE);
  luaL_checktype(L, 4, LUA_TTABLE);
  const bool eighthNoteHopo = lua_toboolean(L, 5);
  size_t sourceSize = 0;
  const char* source = luaL_checklstring(L, 1, &sourceSize);
  chart::ChartOptions options;
  const std::optional<double> hopoThreshold = NumberOption(L, 3, "hopoThreshold");
  const std::optional<double> sustainCutoff = NumberOption(L, 3, "sustainCutoff");
  options.starPowerNote = static_cast<int>(NumberOption(L, 3, "starPowerNote").value_or(0));
  options.chordSnap = NumberOption(L, 3, "chordSnap").value_or(0);
  lua_getfield(L, 3, "chordFretStrum");
  options.chordFretStrum = lua_toboolean(L, -1);
  lua_pop(L, 1);
  options.proDrums = Switch(L, 4, "pro_drums");
  options.fiveLaneDrums = Switch(L, 4, "five_lane_drums");

  char reason[kReasonSize];
  Outcome outcome;
  double threshold = 0, cutoff = 0;
  {
    std::unique_ptr<Chart> chart;
    std::unique_ptr<uint8_t[]> buffer;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
    size_t size = sourceSize;
    const SongError loaded = isBytes ? SongError::kNone : LoadFileBytes(source, &buffer, &size);
    if (loaded != SongError::kNone) {
      DescribeLoadFailure(source, loaded, nullptr, 0, reason);
      outcome = Outcome::kNotMidi;
    } else {
      if (!isBytes) bytes = buffer.get();
      outcome = ReadChartNoThrow(bytes, size, options, hopoThreshold, sustainCutoff,
                                 eighthNoteHopo, &threshold, &cutoff, &chart);
      if (outcome == Outcome::kNotMidi) {
        DescribeLoadFailure(isBytes ? nullptr : source, SongError::kNotSmf, bytes, size, reason);
      }
      buffer.reset();
    }
    if (outcome == Outcome::kChart) {
      if (CallProtected(L, BuildChartTable, chart.get()) != 0) {
        lua_pop(L, 1);  // the error object
        outcome = Outcome::kNoMemory;
      }
    }
  }
  if (outcome == Outcome::kNoMemory) return PushNilAndReason(L, "not enough memory");
  if (outcome == Outcome::kNotMidi) return PushNilAndReason(L, reason);
  TakeParkedResult(L);
  // The thresholds as settled: the file's resolution gave those not given.
  PushTick(L, threshold);
  PushTick(L, cutoff);
  return 3;
}

}  // namespace scorlane
