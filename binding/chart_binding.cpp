#include "binding/chart_binding.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "binding/lua_versions.h"
#include "binding/record_packs.h"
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

// Pushes a whole tick (or key, velocity ...): a Lua integer where Lua has
// integers that hold it.
void PushWholeTick(lua_State* L, Tick value) {
  if (value >= std::numeric_limits<lua_Integer>::min() && value <= std::numeric_limits<lua_Integer>::max()) {
    PushWhole(L, static_cast<lua_Integer>(value));
  } else {
    lua_pushnumber(L, static_cast<lua_Number>(value));
  }
}

// The keys of each kind of record, in the order of its enumeration.
enum FretKey { kFretTick, kFretSeconds, kFretLanes, kFretKind, kFretForced, kFretOpen, kFretSustain,
               kFretSustainSeconds, kFretStarPower, kFretSolo, kFretVelocity, kFretChannel };
constexpr const char* kFretKeys[] = {"tick", "seconds", "lanes", "kind", "forced", "open", "sustain",
                                     "sustainSeconds", "starpower", "solo", "velocity", "channel"};
constexpr char kFretTypes[] = "nnlccbnnbbuu";
enum HitKey { kHitTick, kHitSeconds, kHitLane, kHitPad, kHitCymbal, kHitDoubleKick, kHitAccent,
              kHitGhost, kHitFlam, kHitRoll, kHitStarPower, kHitSolo, kHitVelocity, kHitChannel };
constexpr const char* kHitKeys[] = {"tick", "seconds", "lane", "pad", "cymbal", "doubleKick", "accent",
                                    "ghost", "flam", "roll", "starpower", "solo", "velocity", "channel"};
constexpr char kHitTypes[] = "nnucbbbbbbbbuu";
enum SungKey { kSungTick, kSungSeconds, kSungLength, kSungEndSeconds, kSungPitch, kSungSyllable,
               kSungRaw, kSungJoined, kSungHyphen, kSungSlide, kSungUnpitched, kSungLenient,
               kSungHidden, kSungRangeShift, kSungStarPower, kSungVelocity, kSungChannel };
constexpr const char* kSungKeys[] = {"tick", "seconds", "length", "endSeconds", "pitch", "syllable",
                                     "raw", "joined", "hyphen", "slide", "unpitched", "lenient",
                                     "hidden", "rangeShift", "starpower", "velocity", "channel"};
enum KeyKey { kKeyTick, kKeySeconds, kKeyKey, kKeySustain, kKeySustainSeconds, kKeyStarPower,
              kKeySolo, kKeyGlissando, kKeyTrill, kKeyVelocity, kKeyChannel };
constexpr const char* kProKeyKeys[] = {"tick", "seconds", "key", "sustain", "sustainSeconds",
                                       "starpower", "solo", "glissando", "trill", "velocity", "channel"};
constexpr char kProKeyTypes[] = "nnunnbbbbuu";
// Records of a tick, its seconds and one more field.
constexpr const char* kPercussionKeys[] = {"tick", "seconds", "hidden"};
constexpr char kPercussionTypes[] = "nnb";
constexpr const char* kRangeKeys[] = {"tick", "seconds", "lowest"};
constexpr char kRangeTypes[] = "nnn";
constexpr const char* kBeatKeys[] = {"tick", "seconds", "measure"};
constexpr char kBeatTypes[] = "nnb";
constexpr const char* kTextKeys[] = {"tick", "seconds", "text"};
constexpr const char* kSectionKeys[] = {"tick", "seconds", "name"};
constexpr const char* kPhraseKeys[] = {"tick", "length", "seconds", "endSeconds"};
constexpr char kPhraseTypes[] = "nnnn";

// Where BuildChartTable keeps the lists of lanes the chords share, by set of
// lanes, and the strings records take their values from: the slots after its
// one argument.
constexpr int kLanesCache = 2;
constexpr int kConstants = 3;
// Where it notes the lists it packs, when it packs them (see RecordPack).
constexpr int kPending = 4;

// The strings of kConstants, by index from 1.
enum Constant { kStrum = 1, kHopo, kTap, kKick, kRed, kYellow, kBlue, kGreen, kOrange, kFourLane,
                kPro, kFiveLane };
constexpr const char* kConstantTexts[] = {"strum", "hopo", "tap", "kick", "red", "yellow", "blue",
                                          "green", "orange", "fourlane", "pro", "fivelane"};

// The constants of a fret note's kind, and of its forcing, by their enumerations.
constexpr Constant kFretKinds[] = {kStrum, kHopo, kTap};
constexpr Constant kFretForcings[] = {kStrum, kStrum, kHopo};

// The most keys a kind of record has.
constexpr int kMostRecordKeys = 20;

// A list of records as a list of tables, each record one table.
class RecordTables {
 public:
  RecordTables(lua_State* L, size_t count, const char* const* keys, int keyCount)
      : L_(L), keyCount_(keyCount) {
    luaL_checkstack(L, keyCount + 8, "chart records");
    lua_createtable(L, static_cast<int>(count), 0);
    list_ = lua_gettop(L);
    // The keys, made once for the list rather than once a record.
    for (int key = 0; key < keyCount; ++key) lua_pushstring(L, keys[key]);
  }
  void Begin() { lua_createtable(L_, 0, keyCount_); }
  void End() { lua_rawseti(L_, list_, ++count_); }
  // Leaves the list on the top of the stack.
  void Finish() { lua_settop(L_, list_); }

  void Tick(int key, double value) {
    Key(key);
    PushTick(L_, value);
    lua_rawset(L_, -3);
  }
  void Whole(int key, chart::Tick value) {
    Key(key);
    PushWholeTick(L_, value);
    lua_rawset(L_, -3);
  }
  void Number(int key, double value) {
    Key(key);
    lua_pushnumber(L_, value);
    lua_rawset(L_, -3);
  }
  void Boolean(int key, bool value) {
    Key(key);
    lua_pushboolean(L_, value);
    lua_rawset(L_, -3);
  }
  void String(int key, Constant value) {
    Key(key);
    lua_rawgeti(L_, kConstants, value);
    lua_rawset(L_, -3);
  }
  void String(int key, const std::string& value) {
    Key(key);
    lua_pushlstring(L_, value.data(), value.size());
    lua_rawset(L_, -3);
  }
  // A chord's lanes, a list of its own.
  void Lanes(int key, uint8_t lanes) {
    Key(key);
    lua_createtable(L_, 2, 0);
    int n = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if (!(lanes & (1u << lane))) continue;
      PushWhole(L_, lane);
      lua_rawseti(L_, -2, ++n);
    }
    lua_rawset(L_, -3);
  }

 private:
  void Key(int key) { lua_pushvalue(L_, list_ + 1 + key); }

  lua_State* L_;
  int keyCount_;
  int list_;
  int count_ = 0;
};

// A list of records as one table of columns: per key, an array whose entry i
// is record i's value, a hole where the record has none. A boolean column
// holds true where the record's value is true: most are mostly false, and
// holes cost no memory.
class RecordColumns {
 public:
  RecordColumns(lua_State* L, size_t count, const char* const* keys, int keyCount)
      : L_(L), keys_(keys), keyCount_(keyCount), size_(static_cast<int>(count)) {
    luaL_checkstack(L, keyCount + 8, "chart columns");
    lua_createtable(L, 0, keyCount);
    table_ = lua_gettop(L);
  }
  void Begin() { ++count_; }
  void End() {}
  // Puts each column into the table, which is left on the top of the stack.
  // A list without records has every column, empty.
  void Finish() {
    for (int key = 0; key < keyCount_; ++key) {
      if (slot_[key] == 0) {
        lua_newtable(L_);
      } else {
        lua_pushvalue(L_, slot_[key]);
      }
      lua_setfield(L_, table_, keys_[key]);
    }
    lua_settop(L_, table_);
  }

  void Tick(int key, double value) {
    Column(key, size_);
    PushTick(L_, value);
    Set(key);
  }
  void Whole(int key, chart::Tick value) {
    Column(key, size_);
    PushWholeTick(L_, value);
    Set(key);
  }
  void Number(int key, double value) {
    Column(key, size_);
    lua_pushnumber(L_, value);
    Set(key);
  }
  void Boolean(int key, bool value) {
    Column(key, 0);
    if (!value) return;
    lua_pushboolean(L_, 1);
    Set(key);
  }
  void String(int key, Constant value) {
    Column(key, size_);
    lua_rawgeti(L_, kConstants, value);
    Set(key);
  }
  void String(int key, const std::string& value) {
    Column(key, size_);
    lua_pushlstring(L_, value.data(), value.size());
    Set(key);
  }
  // A chord's lanes: one list per set of lanes, shared by every chord of
  // that set.
  void Lanes(int key, uint8_t lanes);

 private:
  // Makes the column of `key`, with room for `size` entries, unless it is there.
  void Column(int key, int size) {
    if (slot_[key] != 0) return;
    lua_createtable(L_, size, 0);
    slot_[key] = lua_gettop(L_);
  }
  void Set(int key) { lua_rawseti(L_, slot_[key], count_); }

  lua_State* L_;
  const char* const* keys_;
  int keyCount_;
  int size_;
  int table_;
  int slot_[kMostRecordKeys] = {};  // each column's stack slot, 0 before it is made
  int count_ = 0;
};

void RecordColumns::Lanes(int key, uint8_t lanes) {
  Column(key, size_);
  lua_rawgeti(L_, kLanesCache, lanes + 1);
  if (lua_isnil(L_, -1)) {
    lua_pop(L_, 1);
    lua_createtable(L_, 2, 0);
    int n = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if (!(lanes & (1u << lane))) continue;
      PushWhole(L_, lane);
      lua_rawseti(L_, -2, ++n);
    }
    lua_pushvalue(L_, -1);
    lua_rawseti(L_, kLanesCache, lanes + 1);
  }
  Set(key);
}

// Passes `records` to `out` (RecordTables, RecordColumns or RecordPack), each
// record's fields set by `fields(out, record)`.
template <typename Out, typename Record, typename Fields>
void FillRecords(Out& out, const std::vector<Record>& records, Fields fields) {
  for (const Record& record : records) {
    out.Begin();
    fields(out, record);
    out.End();
  }
  out.Finish();
}

// Pushes `records` through an Out (RecordTables or RecordColumns) of `keys`.
template <typename Out, typename Record, size_t N, typename Fields>
void PushRecords(lua_State* L, const std::vector<Record>& records, const char* const (&keys)[N],
                 Fields fields) {
  static_assert(N <= kMostRecordKeys, "a record of more keys than a column list holds");
  Out out(L, records.size(), keys, static_cast<int>(N));
  FillRecords(out, records, fields);
}

template <typename Out>
class ChartPusher {
 public:
  // With `packs`, the lists of records without texts are packed for Lua to
  // unpack, into a list of tables or (`columns`) a table of columns.
  ChartPusher(lua_State* L, const Chart& chart, bool packs, bool columns)
      : L_(L), chart_(chart), packs_(packs), columns_(columns) {}

  // Pushes `records` with the fields `fields(out, record)` sets, packed or
  // through an Out; `types` gives each key's type for the unpacking.
  template <typename Record, size_t N, size_t M, typename Fields>
  void Records(const std::vector<Record>& records, const char* const (&keys)[N],
               const char (&types)[M], Fields fields) {
    static_assert(M == N + 1, "a type for each key");
    if (!packs_) {
      PushRecords<Out>(L_, records, keys, fields);
      return;
    }
    RecordPack pack(L_, records.size(), keys, static_cast<int>(N), types, kPending, columns_);
    FillRecords(pack, records, fields);
  }

  double SecondsAt(double tick) { return chart_.tempo.At(tick, &tempoHint_); }
  // The same for the end of a sustain or phrase: a hint of its own, as ends
  // run ahead of starts.
  double EndSecondsAt(double tick) { return chart_.tempo.At(tick, &endHint_); }

  // Sets a record's first two fields, the tick and its seconds, as the
  // records of a tick and one more field have them.
  template <typename Fields>
  void When(Fields& out, chart::Tick tick) {
    out.Whole(0, tick);
    out.Number(1, SecondsAt(static_cast<double>(tick)));
  }
  template <typename Fields>
  void When(Fields& out, double tick) {
    out.Tick(0, tick);
    out.Number(1, SecondsAt(tick));
  }

  void Phrases(const std::vector<Phrase>& phrases) {
    Records(phrases, kPhraseKeys, kPhraseTypes, [this](auto& out, const Phrase& phrase) {
      out.Tick(0, phrase.tick);
      out.Tick(1, phrase.length);
      out.Number(2, SecondsAt(phrase.tick));
      out.Number(3, EndSecondsAt(phrase.tick + phrase.length));
    });
  }
  void SetPhrases(const char* key, const std::vector<Phrase>& phrases) {
    Phrases(phrases);
    lua_setfield(L_, -2, key);
  }

  // The seconds a sustain of `length` ticks from `tick` lasts; a whole 0 for none.
  template <typename Fields, typename Record>
  void SustainSeconds(Fields& out, int key, const Record& note) {
    if (note.sustain > 0) {
      const double tick = static_cast<double>(note.tick);
      out.Number(key, EndSecondsAt(tick + static_cast<double>(note.sustain)) - SecondsAt(tick));
    } else {
      out.Whole(key, 0);
    }
  }

  void FretNotes(const std::vector<chart::FretNote>& notes) {
    Records(notes, kFretKeys, kFretTypes, [this](auto& out, const chart::FretNote& note) {
      const double tick = static_cast<double>(note.tick);
      out.Whole(kFretTick, note.tick);
      out.Number(kFretSeconds, SecondsAt(tick));
      out.Lanes(kFretLanes, note.lanes);
      out.String(kFretKind, kFretKinds[static_cast<int>(note.kind)]);
      if (note.forced != chart::Forced::kNone) out.String(kFretForced, kFretForcings[static_cast<int>(note.forced)]);
      out.Boolean(kFretOpen, note.lanes & 1u);
      out.Whole(kFretSustain, note.sustain);
      SustainSeconds(out, kFretSustainSeconds, note);
      out.Boolean(kFretStarPower, note.starpower);
      out.Boolean(kFretSolo, note.solo);
      out.Whole(kFretVelocity, note.velocity);
      out.Whole(kFretChannel, note.channel);
    });
  }

  void FretPart(const chart::FretPart& part) {
    lua_createtable(L_, 0, 6);
    SetPhrases("starpower", part.starpower);
    SetPhrases("solos", part.solos);
    for (size_t d = 0; d < 4; ++d) {
      FretNotes(part.difficulties[d]);
      lua_setfield(L_, -2, kDifficulties[d]);
    }
  }

  void DrumPart(const chart::DrumPart& part) {
    static const Constant kKinds[] = {kFourLane, kPro, kFiveLane};
    static const Constant kFourPads[] = {kKick, kRed, kYellow, kBlue, kGreen};
    static const Constant kFivePads[] = {kKick, kRed, kYellow, kBlue, kOrange, kGreen};
    const Constant* pads = part.kind == chart::DrumKind::kFiveLane ? kFivePads : kFourPads;
    lua_createtable(L_, 0, 9);
    lua_rawgeti(L_, kConstants, kKinds[static_cast<int>(part.kind)]);
    lua_setfield(L_, -2, "kind");
    SetPhrases("starpower", part.starpower);
    SetPhrases("solos", part.solos);
    SetPhrases("fills", part.fills);
    lua_createtable(L_, 0, 4);
    for (size_t d = 0; d < 4; ++d) {
      lua_createtable(L_, 0, 2);
      SetPhrases("single", part.rolls[d][0]);
      SetPhrases("double", part.rolls[d][1]);
      lua_setfield(L_, -2, kDifficulties[d]);
    }
    lua_setfield(L_, -2, "rolls");
    for (size_t d = 0; d < 4; ++d) {
      Records(part.difficulties[d], kHitKeys, kHitTypes, [&](auto& out, const chart::DrumHit& hit) {
        const double tick = static_cast<double>(hit.tick);
        out.Whole(kHitTick, hit.tick);
        out.Number(kHitSeconds, SecondsAt(tick));
        out.Whole(kHitLane, hit.lane);
        out.String(kHitPad, pads[hit.lane]);
        out.Boolean(kHitCymbal, hit.cymbal);
        out.Boolean(kHitDoubleKick, hit.doubleKick);
        out.Boolean(kHitAccent, hit.accent);
        out.Boolean(kHitGhost, hit.ghost);
        out.Boolean(kHitFlam, hit.flam);
        out.Boolean(kHitRoll, hit.roll);
        out.Boolean(kHitStarPower, hit.starpower);
        out.Boolean(kHitSolo, hit.solo);
        out.Whole(kHitVelocity, hit.velocity);
        out.Whole(kHitChannel, hit.channel);
      });
      lua_setfield(L_, -2, kDifficulties[d]);
    }
  }

  void VocalPart(const chart::VocalPart& part) {
    lua_createtable(L_, 0, 4);
    PushRecords<Out>(L_, part.notes, kSungKeys, [this](Out& out, const chart::SungNote& note) {
      const double tick = static_cast<double>(note.tick);
      out.Whole(kSungTick, note.tick);
      out.Number(kSungSeconds, SecondsAt(tick));
      out.Whole(kSungLength, note.length);
      out.Number(kSungEndSeconds, EndSecondsAt(tick + static_cast<double>(note.length)));
      out.Whole(kSungPitch, note.pitch);
      out.String(kSungSyllable, note.syllable);
      out.String(kSungRaw, note.raw);
      out.Boolean(kSungJoined, note.joined);
      out.Boolean(kSungHyphen, note.hyphen);
      out.Boolean(kSungSlide, note.slide);
      out.Boolean(kSungUnpitched, note.unpitched);
      out.Boolean(kSungLenient, note.lenient);
      out.Boolean(kSungHidden, note.hidden);
      out.Boolean(kSungRangeShift, note.rangeShift);
      out.Boolean(kSungStarPower, note.starpower);
      out.Whole(kSungVelocity, note.velocity);
      out.Whole(kSungChannel, note.channel);
    });
    lua_setfield(L_, -2, "notes");
    Records(part.percussion, kPercussionKeys, kPercussionTypes, [this](auto& out, const chart::Percussion& hit) {
      this->When(out, hit.tick);
      out.Boolean(2, hit.hidden);
    });
    lua_setfield(L_, -2, "percussion");
    SetPhrases("phrases", part.phrases);
    SetPhrases("starpower", part.starpower);
  }

  void ProKeys(const chart::ProKeysDifficulty& difficulty) {
    lua_createtable(L_, 0, 4);
    Records(difficulty.notes, kProKeyKeys, kProKeyTypes, [this](auto& out, const chart::ProKeyNote& note) {
      const double tick = static_cast<double>(note.tick);
      out.Whole(kKeyTick, note.tick);
      out.Number(kKeySeconds, SecondsAt(tick));
      out.Whole(kKeyKey, note.key);
      out.Whole(kKeySustain, note.sustain);
      SustainSeconds(out, kKeySustainSeconds, note);
      out.Boolean(kKeyStarPower, note.starpower);
      out.Boolean(kKeySolo, note.solo);
      out.Boolean(kKeyGlissando, note.glissando);
      out.Boolean(kKeyTrill, note.trill);
      out.Whole(kKeyVelocity, note.velocity);
      out.Whole(kKeyChannel, note.channel);
    });
    lua_setfield(L_, -2, "notes");
    Records(difficulty.ranges, kRangeKeys, kRangeTypes, [this](auto& out, const chart::KeyRange& range) {
      this->When(out, range.tick);
      out.Whole(2, range.lowest);
    });
    lua_setfield(L_, -2, "ranges");
    SetPhrases("starpower", difficulty.starpower);
    SetPhrases("solos", difficulty.solos);
  }

  template <size_t N>
  void Texts(const std::vector<chart::ChartText>& texts, const char* const (&keys)[N]) {
    PushRecords<Out>(L_, texts, keys, [this](Out& out, const chart::ChartText& text) {
      this->When(out, text.tick);
      out.String(2, text.text);
    });
  }

  // The whole chart's table, on the top of the stack.
  void Chart() {
    lua_createtable(L_, 0, 9);
    PushWhole(L_, chart_.resolution);
    lua_setfield(L_, -2, "resolution");
    lua_createtable(L_, 0, 4);  // parts
    for (size_t i = 0; i < chart_.frets.size(); ++i) {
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
        lua_setfield(L_, -2, kDifficulties[d]);
      }
      lua_setfield(L_, -2, "prokeys");
    }
    lua_setfield(L_, -2, "parts");
    Records(chart_.beats, kBeatKeys, kBeatTypes, [this](auto& out, const chart::BeatLine& line) {
      this->When(out, line.tick);
      out.Boolean(2, line.measure);
    });
    lua_setfield(L_, -2, "beats");
    Texts(chart_.texts, kTextKeys);
    lua_setfield(L_, -2, "texts");
    Texts(chart_.sections, kSectionKeys);
    lua_setfield(L_, -2, "sections");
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
  bool packs_, columns_;
  size_t tempoHint_ = 0, endHint_ = 0;
};

struct ChartBuild {
  const Chart* chart;
  bool columns;
  bool packs;
};

// Builds the chart's table and parks it; run under protection.
int BuildChartTable(lua_State* L) {
  const ChartBuild& build = *static_cast<const ChartBuild*>(lua_touserdata(L, 1));
  lua_settop(L, 1);
  lua_createtable(L, 128, 0);  // at kLanesCache
  lua_createtable(L, static_cast<int>(sizeof kConstantTexts / sizeof *kConstantTexts), 0);
  int index = 0;
  for (const char* text : kConstantTexts) {
    lua_pushstring(L, text);
    lua_rawseti(L, kConstants, ++index);
  }
  lua_createtable(L, 0, 0);  // at kPending
  if (build.columns) {
    ChartPusher<RecordColumns>(L, *build.chart, build.packs, true).Chart();
  } else {
    ChartPusher<RecordTables>(L, *build.chart, build.packs, false).Chart();
  }
  if (build.packs) {
    // The chart, its packs and the constants they name, parked as one.
    lua_createtable(L, 3, 0);
    lua_insert(L, -2);
    lua_rawseti(L, -2, 1);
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

enum class Outcome { kChart, kNotMidi, kNoMemory };

// What reading a chart works in: the file's events and the chart read from
// them. One is kept per thread from call to call, its memory with it: a game
// reads chart after chart, and memory fresh from the system costs more than
// the reading (each new page is faulted in).
struct ChartWorkspace {
  chart::ChartInput input;
  chart::Chart chart;
  bool inUse = false;
};

// Files larger than this are read in a workspace of their own, let go after
// the call: one huge file leaves no huge workspace behind.
constexpr size_t kLargestKeptFile = size_t{4} << 20;

// The thread's workspace while a call reads a chart in it, or one of the
// call's own (when the thread's is in use, as by a chart read from a
// finalizer that runs mid-call, or the file is large).
class WorkspaceLease {
 public:
  WorkspaceLease() = default;
  WorkspaceLease(const WorkspaceLease&) = delete;
  WorkspaceLease& operator=(const WorkspaceLease&) = delete;
  ~WorkspaceLease() {
    if (workspace_ != nullptr && !own_) workspace_->inUse = false;
  }

  // The workspace for a file of `size` bytes. May throw std::bad_alloc.
  ChartWorkspace& For(size_t size) {
    static thread_local ChartWorkspace kept;
    if (!kept.inUse && size <= kLargestKeptFile) {
      kept.inUse = true;
      workspace_ = &kept;
    } else {
      own_ = std::make_unique<ChartWorkspace>();
      workspace_ = own_.get();
    }
    return *workspace_;
  }
  const Chart& chart() const { return workspace_->chart; }

 private:
  ChartWorkspace* workspace_ = nullptr;
  std::unique_ptr<ChartWorkspace> own_;
};

// Reads the chart of `size` bytes; the options' resolution-bound defaults
// come from the file.
Outcome ReadChartNoThrow(const uint8_t* bytes, size_t size, chart::ChartOptions options,
                         const std::optional<double>& hopoThreshold,
                         const std::optional<double>& sustainCutoff, bool eighthNoteHopo,
                         double* threshold, double* cutoff, WorkspaceLease* lease) noexcept {
  try {
    if (!IsLoadableSize(size)) return Outcome::kNotMidi;
    ChartWorkspace& workspace = lease->For(size);
    chart::ChartInput& input = workspace.input;
    if (!chart::ReadChartInput(bytes, size, &input)) return Outcome::kNotMidi;
    const int32_t resolution = chart::ChartResolution(input);
    // A whole division: resolution / 3 + 1 and the like, floored.
    const double whole = std::floor(resolution / 3.0);
    options.hopoThreshold = hopoThreshold ? *hopoThreshold
                            : eighthNoteHopo ? std::floor(resolution / 2.0) + 1 : whole + 1;
    options.sustainCutoff = sustainCutoff ? *sustainCutoff : whole;
    *threshold = options.hopoThreshold;
    *cutoff = options.sustainCutoff;
    chart::ReadChart(input, options, &workspace.chart);
    return Outcome::kChart;
  } catch (...) {
    return Outcome::kNoMemory;
  }
}

}  // namespace

int ReadChartOfSource(lua_State* L) {
  // Every argument is read in place, before any C++ object exists: nothing
  // here allocates, so nothing can raise past one.
  size_t sourceSize = 0;
  const char* source = luaL_checklstring(L, 1, &sourceSize);
  const bool isBytes = lua_toboolean(L, 2);
  std::optional<double> hopoThreshold, sustainCutoff;
  if (lua_type(L, 3) == LUA_TNUMBER) hopoThreshold = lua_tonumber(L, 3);
  if (lua_type(L, 4) == LUA_TNUMBER) sustainCutoff = lua_tonumber(L, 4);
  chart::ChartOptions options;
  options.starPowerNote = static_cast<int>(lua_tonumber(L, 5));
  options.chordSnap = lua_tonumber(L, 6);
  options.chordFretStrum = lua_toboolean(L, 7);
  options.proDrums = static_cast<int>(lua_tonumber(L, 8));
  options.fiveLaneDrums = static_cast<int>(lua_tonumber(L, 9));
  const bool eighthNoteHopo = lua_toboolean(L, 10);
  const bool columns = lua_toboolean(L, 11);
  const bool packs = lua_toboolean(L, 12);

  char reason[kReasonSize];
  Outcome outcome;
  double threshold = 0, cutoff = 0;
  {
    WorkspaceLease lease;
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
                                 eighthNoteHopo, &threshold, &cutoff, &lease);
      if (outcome == Outcome::kNotMidi) {
        DescribeLoadFailure(isBytes ? nullptr : source, SongError::kNotSmf, bytes, size, reason);
      }
      buffer.reset();
    }
    if (outcome == Outcome::kChart) {
      ChartBuild build{&lease.chart(), columns, packs};
      if (CallProtected(L, BuildChartTable, &build) != 0) {
        lua_pop(L, 1);  // the error object
        outcome = Outcome::kNoMemory;
      }
    }
  }
  if (outcome == Outcome::kNoMemory) return PushNilAndReason(L, "not enough memory");
  if (outcome == Outcome::kNotMidi) return PushNilAndReason(L, reason);
  TakeParkedResult(L);
  if (packs) lua_rawgeti(L, -1, 1);
  // The thresholds as settled: the file's resolution gave those not given.
  PushTick(L, threshold);
  PushTick(L, cutoff);
  if (!packs) return 3;
  lua_rawgeti(L, -4, 2);
  lua_rawgeti(L, -5, 3);
  lua_remove(L, -6);
  return 5;
}

}  // namespace scorlane
