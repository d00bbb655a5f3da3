// Every kind of record a chart hands out, described once: each field one
// line, `out.Form("key", value)`, in the order of the record's keys. From the
// one description come a record's table, its columns and its pack (the Outs of
// the binding), and the list of its keys with their types (KeyList, run once
// on an empty record). Every line runs for every record, so that a field's
// place is its line's: a value a record lacks is given as none (a constant 0).
#pragma once

#include <cstdint>
#include <string>

#include "chart/chart.h"
#include "chart/tempo_map.h"

// A description is inlined into the loop over its records: the Out's field
// count and the pack's cursor then stay in registers.
#if defined(__GNUC__)
#define SCORLANE_RECORD_FIELDS [[gnu::always_inline]] inline
#else
#define SCORLANE_RECORD_FIELDS inline
#endif

namespace scorlane {
namespace chart {

// The strings records take their values from, by index from 1; 0 is none.
enum Constant : uint8_t {
  kNone,
  kStrum,
  kHopo,
  kTap,
  kKick,
  kRed,
  kYellow,
  kBlue,
  kGreen,
  kOrange,
  kFourLane,
  kPro,
  kFiveLane,
};
inline constexpr const char* kConstantNames[] = {"strum", "hopo",  "tap",      "kick",
                                                 "red",   "yellow", "blue",    "green",
                                                 "orange", "fourlane", "pro",  "fivelane"};
constexpr int kConstantCount = sizeof kConstantNames / sizeof *kConstantNames;
static_assert(kConstantCount == kFiveLane, "a name per constant");

inline constexpr const char* kDifficultyKeys[4] = {"easy", "medium", "hard", "expert"};

// A drum part's kind, and the pad of each lane.
inline constexpr Constant kDrumKinds[] = {kFourLane, kPro, kFiveLane};
inline Constant PadOf(DrumKind kind, uint8_t lane) {
  static constexpr Constant kFourPads[] = {kKick, kRed, kYellow, kBlue, kGreen};
  static constexpr Constant kFivePads[] = {kKick, kRed, kYellow, kBlue, kOrange, kGreen};
  return kind == DrumKind::kFiveLane ? kFivePads[lane] : kFourPads[lane];
}

// The seconds of the ticks records ask for, in order: starts and the ends of
// sustains and phrases keep a hint each, as ends run ahead of starts.
class RecordClock {
 public:
  explicit RecordClock(const TempoMap& tempo) : tempo_(tempo) {}
  double At(double tick) { return tempo_.At(tick, &hint_); }
  double EndAt(double tick) { return tempo_.At(tick, &endHint_); }

 private:
  const TempoMap& tempo_;
  size_t hint_ = 0, endHint_ = 0;
};

// What a record's fields are read with: the clock, and the drum part's kind.
struct RecordContext {
  RecordClock clock;
  DrumKind drums = DrumKind::kFourLane;
};

// The forms of a field, each with its type letter (a pack's description):
// Whole   'n'  a whole tick, key, count (a Lua integer where Lua has them)
// Tick    'n'  a tick that may be a fraction
// Number  'n'  seconds and the like; NumberOrZero, a whole 0 where absent
// Small   'u'  a whole number from 0 to 255
// Boolean 'b'
// Named   'c'  one of the constants, or none
// Lanes   'l'  a chord's lanes as bits (a list of lane numbers in Lua)
// Text    's'  a string (a list of records with one is never packed)

// The seconds a sustain of `note` lasts, or none.
template <typename Out, typename Note>
void SustainSeconds(Out& out, const char* key, const Note& note, RecordContext& c) {
  const double tick = static_cast<double>(note.tick);
  const bool sustained = note.sustain > 0;
  out.NumberOrZero(key, sustained,
                   sustained ? c.clock.EndAt(tick + static_cast<double>(note.sustain)) - c.clock.At(tick) : 0);
}

struct PhraseRecord {
  using Record = Phrase;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const Phrase& phrase, RecordContext& c) {
    out.Tick("tick", phrase.tick);
    out.Tick("length", phrase.length);
    out.Number("seconds", c.clock.At(phrase.tick));
    out.Number("endSeconds", c.clock.EndAt(phrase.tick + phrase.length));
  }
};

struct FretNoteRecord {
  using Record = FretNote;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const FretNote& note, RecordContext& c) {
    static constexpr Constant kKinds[] = {kStrum, kHopo, kTap};
    static constexpr Constant kForcings[] = {kNone, kStrum, kHopo};
    out.Whole("tick", note.tick);
    out.Number("seconds", c.clock.At(static_cast<double>(note.tick)));
    out.Lanes("lanes", note.lanes);
    out.Named("kind", kKinds[static_cast<int>(note.kind)]);
    out.Named("forced", kForcings[static_cast<int>(note.forced)]);
    out.Boolean("open", (note.lanes & 1u) != 0);
    out.Whole("sustain", note.sustain);
    SustainSeconds(out, "sustainSeconds", note, c);
    out.Boolean("starpower", note.starpower);
    out.Boolean("solo", note.solo);
    out.Small("velocity", note.velocity);
    out.Small("channel", note.channel);
  }
};

struct DrumHitRecord {
  using Record = DrumHit;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const DrumHit& hit, RecordContext& c) {
    out.Whole("tick", hit.tick);
    out.Number("seconds", c.clock.At(static_cast<double>(hit.tick)));
    out.Small("lane", hit.lane);
    out.Named("pad", PadOf(c.drums, hit.lane));
    out.Boolean("cymbal", hit.cymbal);
    out.Boolean("doubleKick", hit.doubleKick);
    out.Boolean("accent", hit.accent);
    out.Boolean("ghost", hit.ghost);
    out.Boolean("flam", hit.flam);
    out.Boolean("roll", hit.roll);
    out.Boolean("starpower", hit.starpower);
    out.Boolean("solo", hit.solo);
    out.Small("velocity", hit.velocity);
    out.Small("channel", hit.channel);
  }
};

struct SungNoteRecord {
  using Record = SungNote;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const SungNote& note, RecordContext& c) {
    const double tick = static_cast<double>(note.tick);
    out.Whole("tick", note.tick);
    out.Number("seconds", c.clock.At(tick));
    out.Whole("length", note.length);
    out.Number("endSeconds", c.clock.EndAt(tick + static_cast<double>(note.length)));
    out.Small("pitch", note.pitch);
    out.Text("syllable", note.syllable);
    out.Text("raw", note.raw);
    out.Boolean("joined", note.joined);
    out.Boolean("hyphen", note.hyphen);
    out.Boolean("slide", note.slide);
    out.Boolean("unpitched", note.unpitched);
    out.Boolean("lenient", note.lenient);
    out.Boolean("hidden", note.hidden);
    out.Boolean("rangeShift", note.rangeShift);
    out.Boolean("starpower", note.starpower);
    out.Small("velocity", note.velocity);
    out.Small("channel", note.channel);
  }
};

struct PercussionRecord {
  using Record = Percussion;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const Percussion& hit, RecordContext& c) {
    out.Whole("tick", hit.tick);
    out.Number("seconds", c.clock.At(static_cast<double>(hit.tick)));
    out.Boolean("hidden", hit.hidden);
  }
};

struct ProKeyRecord {
  using Record = ProKeyNote;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const ProKeyNote& note, RecordContext& c) {
    out.Whole("tick", note.tick);
    out.Number("seconds", c.clock.At(static_cast<double>(note.tick)));
    out.Small("key", note.key);
    out.Whole("sustain", note.sustain);
    SustainSeconds(out, "sustainSeconds", note, c);
    out.Boolean("starpower", note.starpower);
    out.Boolean("solo", note.solo);
    out.Boolean("glissando", note.glissando);
    out.Boolean("trill", note.trill);
    out.Small("velocity", note.velocity);
    out.Small("channel", note.channel);
  }
};

struct KeyRangeRecord {
  using Record = KeyRange;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const KeyRange& range, RecordContext& c) {
    out.Whole("tick", range.tick);
    out.Number("seconds", c.clock.At(static_cast<double>(range.tick)));
    out.Whole("lowest", static_cast<chart::Tick>(range.lowest));
  }
};

struct BeatRecord {
  using Record = BeatLine;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const BeatLine& line, RecordContext& c) {
    out.Tick("tick", line.tick);
    out.Number("seconds", c.clock.At(line.tick));
    out.Boolean("measure", line.measure);
  }
};

// A text event, and a section: the same record under two keys.
struct TextRecord {
  using Record = ChartText;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const ChartText& text, RecordContext& c) {
    out.Whole("tick", text.tick);
    out.Number("seconds", c.clock.At(static_cast<double>(text.tick)));
    out.Text("text", text.text);
  }
};
struct SectionRecord {
  using Record = ChartText;
  template <typename Out>
  SCORLANE_RECORD_FIELDS static void Fields(Out& out, const ChartText& section, RecordContext& c) {
    out.Whole("tick", section.tick);
    out.Number("seconds", c.clock.At(static_cast<double>(section.tick)));
    out.Text("name", section.text);
  }
};

// The most keys a kind of record has.
constexpr int kMostRecordKeys = 20;

// A kind of record's keys and their type letters, in order: what an Out
// needs to know of it beyond its values.
struct KeyList {
  const char* keys[kMostRecordKeys] = {};
  char types[kMostRecordKeys + 1] = {};
  int count = 0;
  bool packable = true;  // no texts

  void Whole(const char* key, chart::Tick) { Add(key, 'n'); }
  void Tick(const char* key, double) { Add(key, 'n'); }
  void Number(const char* key, double) { Add(key, 'n'); }
  void NumberOrZero(const char* key, bool, double) { Add(key, 'n'); }
  void Small(const char* key, unsigned) { Add(key, 'u'); }
  void Boolean(const char* key, bool) { Add(key, 'b'); }
  void Named(const char* key, Constant) { Add(key, 'c'); }
  void Lanes(const char* key, uint8_t) { Add(key, 'l'); }
  void Text(const char* key, const std::string&) {
    Add(key, 's');
    packable = false;
  }

 private:
  void Add(const char* key, char type) {
    keys[count] = key;
    types[count++] = type;
  }
};

// The keys of `Kind` (a PhraseRecord, FretNoteRecord ...), listed once.
template <typename Kind>
const KeyList& KeysOf() {
  static const KeyList list = [] {
    KeyList keys;
    // A map of no file: listing the keys allocates nothing.
    static const TempoMap tempo;
    RecordContext context{RecordClock(tempo)};
    Kind::Fields(keys, typename Kind::Record{}, context);
    return keys;
  }();
  return list;
}

}  // namespace chart
}  // namespace scorlane
