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

struct Chord {
  Tick tick;
  uint8_t lanes;  // bit n: lane n
  std::array<Tick, kLanes> lengths;
  uint8_t velocity, channel;
  Tick sustain;
};

int LowestLane(uint8_t lanes) {
  for (int lane = 0; lane < kLanes; ++lane) {
    if (lanes & (1u << lane)) return lane;
  }
  return -1;
}

bool Single(uint8_t lanes) { return lanes != 0 && (lanes & (lanes - 1)) == 0; }

// The gems of one difficulty gathered into chords by tick (and, with `snap`
// > 0, gems up to `snap` ticks after a chord's first one into it). A lane
// twice at one tick keeps its longest.
std::vector<Chord> Chords(const PairedNotes& notes, int base, FretLayout layout, bool opens,
                          double snap) {
  std::array<int, 256> laneOfKey;
  laneOfKey.fill(-1);
  for (int offset = -1; offset <= 8; ++offset) {
    laneOfKey[static_cast<size_t>(base + offset)] = LaneOf(layout, offset, opens);
  }
  std::vector<Chord> list;
  for (const PairedNote& note : notes.notes) {
    const int lane = laneOfKey[note.key];
    if (lane < 0) continue;
    if (list.empty() || static_cast<double>(note.tick) > static_cast<double>(list.back().tick) + snap) {
      list.push_back(Chord{note.tick, 0, {}, note.velocity, note.channel, 0});
    }
    Chord& chord = list.back();
    const uint8_t bit = static_cast<uint8_t>(1u << lane);
    if (!(chord.lanes & bit) || note.length > chord.lengths[static_cast<size_t>(lane)]) {
      chord.lengths[static_cast<size_t>(lane)] = note.length;
    }
    chord.lanes |= bit;
  }
  return list;
}

// Cuts sustains below the cutoff to 0, and a lane's sustain that runs into the
// next chord holding that lane back to it (with a warning).
void SettleSustains(std::vector<Chord>* list, double cutoff, const PartContext& context,
                    const std::string& name) {
  std::array<const Chord*, kLanes> nextOf{};  // the chord after that holds each lane
  for (size_t i = list->size(); i-- > 0;) {
    Chord& chord = (*list)[i];
    Tick longest = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
      if (!(chord.lanes & (1u << lane))) continue;
      Tick length = chord.lengths[static_cast<size_t>(lane)];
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
      chord.lengths[static_cast<size_t>(lane)] = length;
      if (length > longest) longest = length;
      nextOf[static_cast<size_t>(lane)] = &chord;
    }
    chord.sustain = longest;
  }
}

}  // namespace

FretPart ReadFrets(const PairedNotes& notes, const PartContext& context, const std::string& name,
                   FretLayout fretLayout) {
  const Layout& layout = fretLayout == FretLayout::kSix ? kSix : kFive;
  const ChartOptions& options = context.options;
  const bool opens = HasText(context.texts, "ENHANCED_OPENS");
  const std::array<SysExPhrases, 4> sysex = ReadSysExPhrases(context.sysex, context.label, context.warnings);
  Spans starPower, solos;
  StarPowerAndSolos(notes, options.starPowerNote, &starPower, &solos);
  const Spans taps = Spans::OfKey(notes, kTap);
  FretPart part;
  part.starpower = PhraseList(starPower);
  part.solos = PhraseList(solos);
  for (size_t d = 0; d < 4; ++d) {
    const int base = layout.bases[d];
    const Spans forcedHopo = Spans::OfKey(notes, base + layout.hopo);
    const Spans forcedStrum = Spans::OfKey(notes, base + layout.strum);
    std::vector<Chord> list = Chords(notes, base, fretLayout, opens, options.chordSnap);
    // Green notes within an open phrase are open notes.
    if (layout.sysexOpens) {
      for (Chord& chord : list) {
        if (LowestLane(chord.lanes) == 1 && sysex[d].open.Covers(static_cast<double>(chord.tick))) {
          chord.lanes = static_cast<uint8_t>((chord.lanes & ~2u) | 1u);
          chord.lengths[0] = chord.lengths[1];
          chord.lengths[1] = 0;
        }
      }
    }
    SettleSustains(&list, options.sustainCutoff, context, name + " " + kDifficultyNames[d]);
    std::vector<FretNote>& out = part.difficulties[d];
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
  return part;
}

}  // namespace chart
}  // namespace scorlane
