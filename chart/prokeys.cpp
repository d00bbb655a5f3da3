// A pro keys difficulty (PART REAL_KEYS_X, _H, _M, _E: one track each): its
// notes on keys 48-72 (C3-C5), each with its sustain, star power and solo;
// 115 solo, 116 star power, 126 glissando, 127 trill, and the range shifts
// on notes 0, 2, 4, 5, 7 and 9 (the lowest key shown: C3, D3, E3, F3, G3, A3).
#include "chart/parts.h"

namespace scorlane {
namespace chart {

namespace {

constexpr int kLowest = 48, kHighest = 72;
constexpr int kSolo = 115, kStarPower = 116, kGlissando = 126, kTrill = 127;

// The lowest key shown from a range shift on `key`, or 0 for no shift.
int RangeOf(int key) {
  switch (key) {
    case 0: return 48;
    case 2: return 50;
    case 4: return 52;
    case 5: return 53;
    case 7: return 55;
    case 9: return 57;
    default: return 0;
  }
}

}  // namespace

void ReadProKeys(const PairedNotes& notes, const ChartOptions& options, ProKeysDifficulty* out) {
  const Spans solos = Spans::OfKey(notes, kSolo), starPower = Spans::OfKey(notes, kStarPower);
  const Spans glissandos = Spans::OfKey(notes, kGlissando), trills = Spans::OfKey(notes, kTrill);
  ProKeysDifficulty& difficulty = *out;
  difficulty.notes.clear();
  difficulty.ranges.clear();
  for (const PairedNote& note : notes.notes) {
    const double tick = static_cast<double>(note.tick);
    if (note.key >= kLowest && note.key <= kHighest) {
      const Tick sustain = static_cast<double>(note.length) >= options.sustainCutoff ? note.length : 0;
      difficulty.notes.push_back(ProKeyNote{note.tick, sustain, note.key, starPower.Covers(tick),
                                            solos.Covers(tick), glissandos.Covers(tick),
                                            trills.Covers(tick), note.velocity, note.channel});
    } else if (RangeOf(note.key) != 0) {
      difficulty.ranges.push_back(KeyRange{note.tick, RangeOf(note.key)});
    }
  }
  PhraseList(starPower, &difficulty.starpower);
  PhraseList(solos, &difficulty.solos);
}

}  // namespace chart
}  // namespace scorlane
