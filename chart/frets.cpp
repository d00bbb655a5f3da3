// A fretted part: its notes per difficulty, each a chord of lanes at one tick
// with its kind (strum, hopo or tap), open or not, sustain, star power and
// solo. Two layouts of keys:
//
// 5-fret (guitar, bass, rhythm, co-op, keys): per difficulty a base key B
// (Easy 60, Medium 72, Hard 84, Expert 96); B to B+4 the frets green to
// orange (lanes 1-5), B+5 forced HOPO, B+6 forced strum, B-1 an open note
// (lane 0) where the track holds [ENHANCED_OPENS].
// 6-fret (the GHL parts): B is 58, 70, 82, 94; B an open note (lane 0), B+1
// to B+3 white 1-3 (lanes 1-3), B+4 to B+6 black 1-3 (lanes 4-6), B+7 forced
// HOPO, B+8 forced strum.
//
// For all difficulties: 116 star power, 103 solo (or star power, see the
// options), 104 tap. The kind is decided in this order: natural HOPOs, then
// the forcing markers, then taps, which win; a tap on an open note is a HOPO.
#include <array>
#include <cstdio>

#include "chart/chart_texts.h"
#include "chart/parts.h"
#include "chart/sysex_phrases.h"

namespace scorlane {
namespace chart {

namespace {

constexpr int kTap = 104;
constexpr int kLanes = 7;
constexpr const char* kDifficultyNames[4] = {"easy", "medium", "hard", "expert"};

struct Layout {
  std::array<int, 4> bases;
  int hopo, strum;
  bool sysexOpens;
};
constexpr Layout kFive{{60, 72, 84, 96}, 5, 6, true};
constexpr Layout kSix{{58, 70, 82, 94}, 7, 8, false};

// The lane of a key `offset` from the base, or -1.
int LaneOf(FretLayout layout, int offset, bool opens) {
  if (layout == FretLayout::kSix) return offset >= 0 && offset <= 6 ? offset : -1;
  if (offset >= 0 && offset <= 4) return offset + 1;
  return offset == -1 && opens ? 0 : -1;
}

// A lane of a chord and its length in ticks.
struct Gem {
  Tick length;
  uint8_t lane;
};

struct Chord {
  Tick tick;
  Tick sustain;
  uint32_t firstGem;  // its gems in the list of gems
  uint8_t gemCount;
  uint8_t lanes;      // bit n: lane n
  uint8_t velocity, channel;
};

bool Single(uint8_t lanes) { return lanes != 0 && (lanes & (lanes - 1)) == 0; }

// Each difficulty's chords and the gems they hold.
struct Difficulty {
  std::vector<Chord> chords;
  std::vector<Gem> gems;
};

// The gems of every difficulty gathered into chords by tick (and, with `snap`
// > 0, gems up to `snap` ticks after a chord's first one into it), in one walk
// over the notes: the difficulties' keys do not overlap. A lane twice at one
// tick keeps its longest.
void GatherChords(const PairedNotes& notes, const Layout& layout, FretLayout fretLayout, bool opens,
                  double snap, std::array<Difficulty, 4>* difficulties) {
  struct Place {
    int8_t difficulty = -1;
    int8_t lane = -1;
  };
  std::array<Place, 256> placeOfKey{};
  for (int d = 0; d < 4; ++d) {
    for (int offset = -1; offset <= 8; ++offset) {
      const int lane = LaneOf(fretLayout, offset, opens);
      if (lane >= 0) {
        placeOfKey[static_cast<size_t>(layout.bases[static_cast<size_t>(d)] + offset)] =
            Place{static_cast<int8_t>(d), static_cast<int8_t>(lane)};
      }
    }
  }
  // Each difficulty's gems counted first, from the index by key: its lists
  // are made once, at a size they will not outgrow.
  std::array<size_t, 4> counts{};
  for (size_t key = 0; key < placeOfKey.size(); ++key) {
    const Place place = placeOfKey[key];
    if (place.lane >= 0) counts[static_cast<size_t>(place.difficulty)] += notes.OfKey(static_cast<int>(key)).size();
  }
  for (size_t d = 0; d < 4; ++d) {
    (*difficulties)[d].chords.reserve(counts[d]);
    (*difficulties)[d].gems.reserve(counts[d]);
  }
  for (const PairedNote& note : notes.notes) {
    const Place place = placeOfKey[note.key];
    if (place.lane < 0) continue;
    Difficulty& difficulty = (*difficulties)[static_cast<size_t>(place.difficulty)];
    std::vector<Chord>& chords = difficulty.chords;
    std::vector<Gem>& gems = difficulty.gems;
    if (chords.empty() ||
        static_cast<double>(note.tick) > static_cast<double>(chords.back().tick) + snap) {
      chords.push_back(Chord{note.tick, 0, static_cast<uint32_t>(gems.size()), 0, 0, note.velocity,
                             note.channel});
    }
    Chord& chord = chords.back();
    const uint8_t bit = static_cast<uint8_t>(1u << place.lane);
    if (chord.lanes & bit) {
      for (uint32_t g = chord.firstGem; g < chord.firstGem + chord.gemCount; ++g) {
        Gem& gem = gems[g];
        if (gem.lane == place.lane && note.length > gem.length) gem.length = note.length;
      }
    } else {
      gems.push_back(Gem{note.length, static_cast<uint8_t>(place.lane)});
      ++chord.gemCount;
      chord.lanes |= bit;
    }
  }
}

// Cuts sustains below the cutoff to 0, and a lane's sustain that runs into the
// next chord holding that lane back to it (with a warning).
void SettleSustains(std::vector<Chord>* chords, std::vector<Gem>* gems, double cutoff,
                    const PartContext& context, const std::string& name) {
  std::array<const Chord*, kLanes> nextOf{};  // the chord after that holds each lane
  for (size_t i = chords->size(); i-- > 0;) {
    Chord& chord = (*chords)[i];
    Tick longest = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
      if (!(chord.lanes & (1u << lane))) continue;
      Gem* gem = &(*gems)[chord.firstGem];
      while (gem->lane != lane) ++gem;
      Tick length = gem->length;
      const Chord* after = nextOf[static_cast<size_t>(lane)];
      if (after && chord.tick + length > after->tick) {
        char text[128];
        std::snprintf(text, sizeof text,
                      ": the sustain of lane %d at tick %lld runs into the next note: cut", lane,
                      static_cast<long long>(chord.tick));
        context.warnings->push_back(context.label + ": " + name + text);
        length = after->tick - chord.tick;
      }
      if (static_cast<double>(length) < cutoff) length = 0;
      gem->length = length;
      if (length > longest) longest = length;
      nextOf[static_cast<size_t>(lane)] = &chord;
    }
    chord.sustain = longest;
  }
}

}  // namespace

void ReadFrets(const PairedNotes& notes, const PartContext& context, const std::string& name,
               FretLayout fretLayout, FretPart* partOut) {
  FretPart& part = *partOut;
  const Layout& layout = fretLayout == FretLayout::kSix ? kSix : kFive;
  const ChartOptions& options = context.options;
  const bool opens = HasText(context.texts, "ENHANCED_OPENS");
  const std::array<SysExPhrases, 4> sysex = ReadSysExPhrases(context.sysex, context.label, context.warnings);
  Spans starPower, solos;
  StarPowerAndSolos(notes, options.starPowerNote, &starPower, &solos);
  const Spans taps = Spans::OfKey(notes, kTap);
  PhraseList(starPower, &part.starpower);
  PhraseList(solos, &part.solos);
  std::array<Difficulty, 4> difficulties;
  GatherChords(notes, layout, fretLayout, opens, options.chordSnap, &difficulties);
  for (size_t d = 0; d < 4; ++d) {
    const int base = layout.bases[d];
    const Spans forcedHopo = Spans::OfKey(notes, base + layout.hopo);
    const Spans forcedStrum = Spans::OfKey(notes, base + layout.strum);
    std::vector<Chord>& list = difficulties[d].chords;
    std::vector<Gem>& gems = difficulties[d].gems;
    // Green notes within an open phrase are open notes.
    if (layout.sysexOpens) {
      for (Chord& chord : list) {
        if ((chord.lanes & 3u) == 2u && sysex[d].open.Covers(static_cast<double>(chord.tick))) {
          chord.lanes = static_cast<uint8_t>((chord.lanes & ~2u) | 1u);
          Gem* gem = &gems[chord.firstGem];
          while (gem->lane != 1) ++gem;
          gem->lane = 0;
        }
      }
    }
    SettleSustains(&list, &gems, options.sustainCutoff, context, name + " " + kDifficultyNames[d]);
    std::vector<FretNote>& out = part.difficulties[d];
    out.clear();
    out.reserve(list.size());
    const Chord* previous = nullptr;
    for (const Chord& chord : list) {
      const double tick = static_cast<double>(chord.tick);
      NoteKind kind = NoteKind::kStrum;
      if (previous && Single(chord.lanes) &&
          static_cast<double>(chord.tick - previous->tick) <= options.hopoThreshold &&
          !(previous->lanes == chord.lanes) &&
          !(options.chordFretStrum && (previous->lanes & chord.lanes))) {
        kind = NoteKind::kHopo;
      }
      Forced forced = Forced::kNone;
      if (forcedStrum.Covers(tick)) {
        kind = NoteKind::kStrum;
        forced = Forced::kStrum;
      } else if (forcedHopo.Covers(tick)) {
        kind = NoteKind::kHopo;
        forced = Forced::kHopo;
      }
      if (taps.Covers(tick) || sysex[d].tap.Covers(tick)) {
        kind = (chord.lanes & 1u) ? NoteKind::kHopo : NoteKind::kTap;
      }
      out.push_back(FretNote{chord.tick, chord.sustain, chord.lanes, kind, forced,
                             starPower.Covers(tick), solos.Covers(tick), chord.velocity,
                             chord.channel});
      previous = &chord;
    }
  }
}

}  // namespace chart
}  // namespace scorlane
