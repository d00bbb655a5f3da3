/*
 * Turns one call from Lua into a chart's table: the arguments are read into a request, the bytes
 * are read into a chart held by a workspace lease, and BuildChartTable makes the Lua table from it
 * under protection. The build fixes stack slots 2 to 4 for the lanes cache, the constants and the
 * pending packs, which ChartPusher and its Outs then reach by number. The finished table is parked
 * in the registry and taken out only after the lease and the file buffer are gone, so a Lua error
 * raised then cannot skip their destructors.
 */
#include "binding/chart_binding.h"

#include <memory>
#include <string_view>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/chart_outs.h"
#include "binding/chart_packs.h"
#include "binding/chart_request.h"
#include "binding/lua_versions.h"
#include "binding/result_table.h"
#include "binding/song_call.h"
#include "chart/records.h"
#include "chart/workspace.h"
#include "reader/load_failure.h"
#include "reader/song.h"

namespace scorlane {

namespace {

using chart::Chart;
using chart::kDifficultyKeys;
using chart::Phrase;

// Passes `records` to `out`, each record's fields set by its kind's description.
template <typename Kind, typename Out>
void FillRecords(Out& out, const std::vector<typename Kind::Record>& records,
                 chart::RecordContext& context) {
  // The Outs place a value by counting calls since Begin, so Kind::Fields has to make one call for
  // each key, in the order of the keys.
  for (const auto& record : records) {
    out.Begin();
    Kind::Fields(out, record, context);
    out.End();
  }
  // Needed for an empty list too: RecordTables drops its key strings here, and RecordColumns only
  // now sets its columns into their table.
  out.Finish();
}

// Pushes a chart's table, its lists of records through an Out (RecordTables
// or RecordColumns) or packed.
template <typename Out>
class ChartPusher {
 public:
  // With `packs`, the lists of records without texts are packed for Lua to
  // unpack, into a list of tables or (`columns`) a table of columns.
  ChartPusher(lua_State* L, const Chart& chart, bool packs, bool columns)
      : L_(L), chart_(chart), context_{chart::RecordClock(chart.tempo)}, packs_(packs),
        columns_(columns) {}

  // Pushes the list of `records`, of a kind of record (chart/records.h).
  template <typename Kind>
  void Records(const std::vector<typename Kind::Record>& records) {
    const chart::KeyList& keys = chart::KeysOf<Kind>();
    // A list whose keys are not packable is built in full here even when packs are asked for, so
    // one chart can hold finished lists beside empty ones that await their pack. Only the pack is
    // told of columns_, since Out already fixes the shape of an unpacked list.
    if (packs_ && keys.packable) {
      RecordPack pack(L_, records.size(), keys, kPending, columns_);
      FillRecords<Kind>(pack, records, context_);
    } else {
      Out out(L_, records.size(), keys);
      FillRecords<Kind>(out, records, context_);
    }
  }
  template <typename Kind>
  void SetRecords(const char* key, const std::vector<typename Kind::Record>& records) {
    Records<Kind>(records);
    // The table that takes the list must be right under it, so each caller creates its table first
    // and leaves nothing above it.
    lua_setfield(L_, -2, key);
  }
  void SetPhrases(const char* key, const std::vector<Phrase>& phrases) {
    SetRecords<chart::PhraseRecord>(key, phrases);
  }

  void FretPart(const chart::FretPart& part) {
    lua_createtable(L_, 0, 6);
    SetPhrases("starpower", part.starpower);
    SetPhrases("solos", part.solos);
    for (size_t d = 0; d < 4; ++d) SetRecords<chart::FretNoteRecord>(kDifficultyKeys[d], part.difficulties[d]);
  }

  void DrumPart(const chart::DrumPart& part) {
    lua_createtable(L_, 0, 9);
    lua_rawgeti(L_, kConstants, chart::kDrumKinds[static_cast<int>(part.kind)]);
    lua_setfield(L_, -2, "kind");
    SetPhrases("starpower", part.starpower);
    SetPhrases("solos", part.solos);
    SetPhrases("fills", part.fills);
    lua_createtable(L_, 0, 4);
    for (size_t d = 0; d < 4; ++d) {
      lua_createtable(L_, 0, 2);
      SetPhrases("single", part.rolls[d][0]);
      SetPhrases("double", part.rolls[d][1]);
      lua_setfield(L_, -2, kDifficultyKeys[d]);
    }
    lua_setfield(L_, -2, "rolls");
    // Has to be set before the difficulties are filled, as FillRecords hands this context to the
    // description of each hit.
    context_.drums = part.kind;
    for (size_t d = 0; d < 4; ++d) SetRecords<chart::DrumHitRecord>(kDifficultyKeys[d], part.difficulties[d]);
  }

  void VocalPart(const chart::VocalPart& part) {
    lua_createtable(L_, 0, 4);
    SetRecords<chart::SungNoteRecord>("notes", part.notes);
    SetRecords<chart::PercussionRecord>("percussion", part.percussion);
    SetPhrases("phrases", part.phrases);
    SetPhrases("starpower", part.starpower);
  }

  void ProKeys(const chart::ProKeysDifficulty& difficulty) {
    lua_createtable(L_, 0, 4);
    SetRecords<chart::ProKeyRecord>("notes", difficulty.notes);
    SetRecords<chart::KeyRangeRecord>("ranges", difficulty.ranges);
    SetPhrases("starpower", difficulty.starpower);
    SetPhrases("solos", difficulty.solos);
  }

  // The parts the chart holds, in a table on the top of the stack.
  void Parts() {
    lua_createtable(L_, 0, 4);
    for (size_t i = 0; i < chart_.frets.size(); ++i) {
      // A part that is not held gets no key at all, so Lua sees nil rather than an empty part.
      if (!chart_.frets[i].held) continue;
      FretPart(chart_.frets[i].part);
      lua_setfield(L_, -2, chart::kFretPartNames[i]);
    }
    if (chart_.drums.held) {
      DrumPart(chart_.drums.part);
      lua_setfield(L_, -2, "drums");
    }
    if (chart_.vocals.held) {
      VocalPart(chart_.vocals.part);
      lua_setfield(L_, -2, "vocals");
    }
    if (chart_.harmonies[0].held || chart_.harmonies[1].held || chart_.harmonies[2].held) {
      lua_createtable(L_, 3, 0);
      for (size_t h = 0; h < 3; ++h) {
        if (!chart_.harmonies[h].held) continue;
        VocalPart(chart_.harmonies[h].part);
        // The slot follows the harmony, not the number held: with only the first and third held,
        // the keys are 1 and 3, with a hole at 2.
        lua_rawseti(L_, -2, static_cast<int>(h) + 1);
      }
      lua_setfield(L_, -2, "harmonies");
    }
    if (chart_.prokeys[0].held || chart_.prokeys[1].held || chart_.prokeys[2].held ||
        chart_.prokeys[3].held) {
      lua_createtable(L_, 0, 4);
      for (size_t d = 0; d < 4; ++d) {
        if (!chart_.prokeys[d].held) continue;
        ProKeys(chart_.prokeys[d].part);
        lua_setfield(L_, -2, kDifficultyKeys[d]);
      }
      lua_setfield(L_, -2, "prokeys");
    }
  }

  // The whole chart's table, on the top of the stack.
  void Chart() {
    lua_createtable(L_, 0, 10);
    PushWhole(L_, chart_.resolution);
    lua_setfield(L_, -2, "resolution");
    Parts();
    lua_setfield(L_, -2, "parts");
    SetRecords<chart::BeatRecord>("beats", chart_.beats);
    SetRecords<chart::TextRecord>("texts", chart_.texts);
    SetRecords<chart::SectionRecord>("sections", chart_.sections);
    lua_createtable(L_, static_cast<int>(chart_.warnings.size()), 0);
    int i = 0;
    for (const std::string& warning : chart_.warnings) {
      lua_pushlstring(L_, warning.data(), warning.size());
      lua_rawseti(L_, -2, ++i);
    }
    lua_setfield(L_, -2, "warnings");
  }

 private:
  lua_State* L_;
  const chart::Chart& chart_;
  chart::RecordContext context_;
  bool packs_, columns_;
};

// What BuildChartTable needs, passed to it as one pointer. Both members are borrowed, the chart
// from the lease and the request from ReadChartOfSource's frame, so both must outlive the
// protected call.
struct ChartBuild {
  const Chart* chart;
  const ChartRequest* request;
};

// Pushes the options the chart was read with: each the caller's value as
// given, else song.ini's as Lua reads it, else the default.
void PushSettledOptions(lua_State* L, const Chart& chart, const ChartRequest& request) {
  using chart::OptionKey;
  using chart::Source;
  const chart::SettledOptions& settled = chart.settled;
  const auto given = [&](OptionKey key) -> const HeldValue& {
    return request.options[static_cast<int>(key)];
  };
  const auto set = [&](OptionKey key) { lua_setfield(L, -2, chart::kOptionNames[static_cast<int>(key)]); };
  const auto threshold = [&](OptionKey key, Source source, chart::IniKey iniKey, double value) {
    if (source == Source::kCaller) {
      given(key).Push(L);
    } else if (source == Source::kIni) {
      // A view of a string in the caller's ini table, alive because that table is still reachable
      // from the arguments. The number made from it lands above the text, which is then removed
      // from under it.
      const std::string_view text = request.given.iniText[static_cast<int>(iniKey)];
      lua_pushlstring(L, text.data(), text.size());
      PushNumberOfString(L, -1);
      lua_remove(L, -2);
    } else {
      PushTick(L, value);
    }
    set(key);
  };
  lua_createtable(L, 0, chart::kOptionCount);
  threshold(OptionKey::kHopoThreshold, settled.hopoThreshold, chart::IniKey::kHopoFrequency,
            settled.options.hopoThreshold);
  threshold(OptionKey::kSustainCutoff, settled.sustainCutoff,
            chart::IniKey::kSustainCutoffThreshold, settled.options.sustainCutoff);
  if (settled.starPowerNote == Source::kCaller) {
    given(OptionKey::kStarPowerNote).Push(L);
  } else if (settled.starPowerNote == Source::kIni) {
    PushWhole(L, settled.options.starPowerNote);
  } else {
    lua_pushliteral(L, "auto");
  }
  set(OptionKey::kStarPowerNote);
  // The rest: the caller's, or the default.
  const auto other = [&](OptionKey key, auto pushDefault) {
    // Tests the type held and not the value, so a false given for kChordFretStrum is reported as
    // false and not replaced by the default true.
    if (given(key).type != LUA_TNIL) {
      given(key).Push(L);
    } else {
      pushDefault();
    }
    set(key);
  };
  other(OptionKey::kChordSnap, [&] { PushWhole(L, 0); });
  other(OptionKey::kShape, [&] { lua_pushliteral(L, "tables"); });
  other(OptionKey::kChordFretStrum, [&] { lua_pushboolean(L, 1); });
}

// Builds the chart's table and parks it; run under protection.
int BuildChartTable(lua_State* L) {
  const ChartBuild& build = *static_cast<const ChartBuild*>(lua_touserdata(L, 1));
  const bool packs = build.request->packs;
  const bool columns = build.chart->settled.options.shape == chart::Shape::kColumns;
  // Leaves the build pointer alone in slot 1, so the next three tables land in slots 2, 3 and 4,
  // as kLanesCache, kConstants and kPending say. Any other value left on the stack between them
  // would shift the slots.
  lua_settop(L, 1);
  // Keyed by the lanes' bits plus 1, so the sets 0 to 127 fit the 128 array slots: lanes 0 and 2
  // are bits 1 + 4 = 5, at key 6.
  lua_createtable(L, 128, 0);  // at kLanesCache
  lua_createtable(L, chart::kConstantCount, 0);
  int index = 0;
  for (const char* text : chart::kConstantNames) {
    lua_pushstring(L, text);
    // Indices start at 1, which leaves 0 free to mean no constant in a pack.
    lua_rawseti(L, kConstants, ++index);
  }
  lua_createtable(L, 0, 0);  // at kPending
  if (columns) {
    ChartPusher<RecordColumns>(L, *build.chart, packs, true).Chart();
  } else {
    ChartPusher<RecordTables>(L, *build.chart, packs, false).Chart();
  }
  PushSettledOptions(L, *build.chart, *build.request);
  lua_setfield(L, -2, "options");
  if (packs) {
    // The chart, its packs and the constants they name, parked as one.
    lua_createtable(L, 3, 0);
    lua_insert(L, -2);
    lua_rawseti(L, -2, 1);
    // The pending list holds the very tables that were set in the chart, so filling them from
    // their packs completes the chart in place.
    lua_pushvalue(L, kPending);
    lua_rawseti(L, -2, 2);
    lua_pushvalue(L, kConstants);
    lua_rawseti(L, -2, 3);
  }
  PushParkingKey(L);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

}  // namespace

int ReadChartOfSource(lua_State* L) {
  // Every argument is read in place, before any C++ object exists: nothing
  // here allocates, so nothing can raise past one.
  ChartRequest request;
  request.source = luaL_checklstring(L, 1, &request.sourceSize);
  if (const char* wrong = ReadChartRequest(L, &request)) {
    lua_pushnil(L);
    lua_pushstring(L, wrong);
    lua_pushliteral(L, "options");
    return 3;
  }
  char reason[kReasonSize];
  chart::Outcome outcome;
  {
    // The lease and the buffer live only in this block. The outcome and the reason are declared
    // outside it, so the results below are pushed when neither destructor is left for a Lua error
    // to skip.
    chart::WorkspaceLease lease;
    std::unique_ptr<uint8_t[]> buffer;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(request.source);
    size_t size = request.sourceSize;
    const SongError loaded =
        request.isBytes ? SongError::kNone : LoadFileBytes(request.source, &buffer, &size);
    if (loaded != SongError::kNone) {
      DescribeLoadFailure(request.source, loaded, nullptr, 0, reason);
      outcome = chart::Outcome::kNotMidi;
    } else {
      if (!request.isBytes) bytes = buffer.get();
      outcome = chart::ReadChartBytes(bytes, size, request.given, &lease);
      if (outcome == chart::Outcome::kNotMidi) {
        DescribeLoadFailure(request.isBytes ? nullptr : request.source, SongError::kNotSmf, bytes,
                            size, reason);
      }
      // The file's bytes are freed before the Lua table is built, so the chart in the lease must
      // not point into them. The failure message above does read them and has to come first.
      buffer.reset();
    }
    if (outcome == chart::Outcome::kChart) {
      ChartBuild build{&lease.chart(), &request};
      if (CallProtected(L, BuildChartTable, &build) != 0) {
        // Whatever the error was, the outcome becomes kNoMemory. Parking is the last step of the
        // build, so a failed one leaves no partial table to take.
        lua_pop(L, 1);  // the error object
        outcome = chart::Outcome::kNoMemory;
      }
    }
  }
  if (outcome == chart::Outcome::kNoMemory) return PushNilAndReason(L, "not enough memory");
  if (outcome == chart::Outcome::kNotMidi) return PushNilAndReason(L, reason);
  TakeParkedResult(L);
  if (!request.packs) return 1;
  // Each push moves the parked table one slot further from the top, hence -1, -2 and -3. The three
  // values on top are returned, and the table under them is dropped.
  lua_rawgeti(L, -1, 1);
  lua_rawgeti(L, -2, 2);
  lua_rawgeti(L, -3, 3);
  return 3;
}

}  // namespace scorlane
