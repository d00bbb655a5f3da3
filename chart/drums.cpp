// A drums part: its hits per difficulty, each one pad at one tick, with the
// part's kind (4-lane, pro or 5-lane), fills, rolls, star power and solos.
//
// Per difficulty a base key B (Easy 60, Medium 72, Hard 84, Expert 96): B the
// kick, B+1 red, B+2 yellow, B+3 blue, B+4 green (orange on 5-lane), B+5 green
// (5-lane only); 95 the Expert+ double kick. On pro drums yellow, blue and
// green are cymbals unless a tom marker (110, 111, 112) covers them. For all
// difficulties: 109 flam, 126 and 127 one- and two-lane rolls, 116 star power,
// 103 solo, 120-124 fills. Velocity 127 is an accent and 1 a ghost where the
// track holds [ENABLE_CHART_DYNAMICS]. A [mix <d> drums<n>d] text flips red and
// yellow cymbal on pro drums for difficulty d, up to the next mix text of d.
#include <cctype>
#include <limits>

#include "chart/chart_texts.h"
#include "chart/parts.h"

namespace scorlane {
namespace chart {

namespace {

constexpr std::array<int, 4> kBases = {60, 72, 84, 96};
constexpr int kDoubleKick = 95, kFlam = 109, kRoll = 126, kDoubleRoll = 127;
constexpr int kFirstTom = 110;  // 110 yellow, 111 blue, 112 green
constexpr int kFirstFill = 120, kLastFill = 124;

// Whether a roll marker of `velocity` holds for difficulty `d` (0-3): 21-30
// all four, 31-40 Medium up, 41-50 Hard up, anything else Expert only.
bool RollHolds(int velocity, int d) {
  if (velocity >= 21 && velocity <= 30) return true;
  if (velocity >= 31 && velocity <= 40) return d >= 1;
  if (velocity >= 41 && velocity <= 50) return d >= 2;
  return d == 3;
}

// The kind of drums: song.ini first, else tom markers mean pro and a B+5 note 5-lane.
DrumKind KindOf(const PairedNotes& notes, const ChartOptions& options) {
  if (options.fiveLaneDrums > 0) return DrumKind::kFiveLane;
  if (options.proDrums > 0) return DrumKind::kPro;
  bool toms = false, five = false;
  for (int key = kFirstTom; key < kFirstTom + 3; ++key) toms = toms || notes.HasKey(key);
  for (const int base : kBases) five = five || notes.HasKey(base + 5);
  if (toms && options.proDrums == 0) return DrumKind::kPro;
  if (five && options.fiveLaneDrums == 0) return DrumKind::kFiveLane;
  return DrumKind::kFourLane;
}

// The difficulty (0-3) and flag of a [mix <d> drums<n><flag>] text, or -1.
int MixText(const std::string& inner, std::string* flag) {
  if (inner.compare(0, 3, "mix") != 0) return -1;
  size_t i = 3;
  const size_t n = inner.size();
  const size_t spaces = i;
  while (i < n && IsSpace(inner[i])) ++i;
  if (i == spaces || i >= n || !std::isdigit(static_cast<unsigned char>(inner[i]))) return -1;
  const int d = inner[i++] - '0';
  const size_t gap = i;
  while (i < n && IsSpace(inner[i])) ++i;
  if (i == gap || inner.compare(i, 5, "drums") != 0) return -1;
  i += 5;
  while (i < n && std::isdigit(static_cast<unsigned char>(inner[i]))) ++i;
  const size_t letters = i;
  while (i < n && std::isalpha(static_cast<unsigned char>(inner[i]))) ++i;
  if (i != n) return -1;
  *flag = inner.substr(letters);
  return d;
}

// For each difficulty, the spans over which disco flip holds.
std::array<Spans, 4> DiscoFlips(const std::vector<TextEvent>& texts) {
  std::array<std::vector<double>, 4> starts, ends;
  std::array<double, 4> since;
  std::array<bool, 4> open{};
  for (const TextEvent& event : texts) {
    std::string flag;
    const int d = MixText(Inner(event.text), &flag);
    if (d < 0 || d > 3) continue;
    const auto at = static_cast<size_t>(d);
    if (open[at]) {
      starts[at].push_back(since[at]);
      ends[at].push_back(static_cast<double>(event.tick));
      open[at] = false;
    }
    if (flag == "d") {
      since[at] = static_cast<double>(event.tick);
      open[at] = true;
    }
  }
  std::array<Spans, 4> spans;
  for (size_t d = 0; d < 4; ++d) {
    if (open[d]) {
      starts[d].push_back(since[d]);
      ends[d].push_back(std::numeric_limits<double>::infinity());
    }
    spans[d] = Spans(starts[d], ends[d]);
  }
  return spans;
}

// Roll spans for difficulty d of marker `key`.
Spans RollSpans(const PairedNotes& notes, int key, int d) {
  std::vector<double> starts, ends;
  for (const int32_t i : notes.OfKey(key)) {
    const PairedNote& note = notes.notes[static_cast<size_t>(i)];
    if (!RollHolds(note.velocity, d)) continue;
    starts.push_back(static_cast<double>(note.tick));
    ends.push_back(static_cast<double>(note.tick + note.length));
  }
  return Spans(starts, ends);
}

}  // namespace

void ReadDrums(const PairedNotes& notes, const PartContext& context, DrumPart* partOut) {
  DrumPart& part = *partOut;
  part.kind = KindOf(notes, context.options);
  const bool pro = part.kind == DrumKind::kPro;
  const bool dynamics = HasText(context.texts, "ENABLE_CHART_DYNAMICS");
  Spans starPower, solos;
  StarPowerAndSolos(notes, context.options.starPowerNote, &starPower, &solos);
  const Spans flams = Spans::OfKey(notes, kFlam);
  std::array<Spans, 3> toms;  // yellow, blue, green
  for (int i = 0; i < 3; ++i) toms[static_cast<size_t>(i)] = Spans::OfKey(notes, kFirstTom + i);
  std::vector<double> fillStarts, fillEnds;
  for (int key = kFirstFill; key <= kLastFill; ++key) {
    for (const int32_t i : notes.OfKey(key)) {
      const PairedNote& note = notes.notes[static_cast<size_t>(i)];
      fillStarts.push_back(static_cast<double>(note.tick));
      fillEnds.push_back(static_cast<double>(note.tick + note.length));
    }
  }
  const std::array<Spans, 4> flips = DiscoFlips(context.texts);
  PhraseList(starPower, &part.starpower);
  PhraseList(solos, &part.solos);
  PhraseList(Spans(fillStarts, fillEnds), &part.fills);
  const int lanes = part.kind == DrumKind::kFiveLane ? 5 : 4;
  for (int d = 0; d < 4; ++d) {
    const auto at = static_cast<size_t>(d);
    const int base = kBases[at];
    const Spans rolls = RollSpans(notes, kRoll, d), doubleRolls = RollSpans(notes, kDoubleRoll, d);
    PhraseList(rolls, &part.rolls[at][0]);
    PhraseList(doubleRolls, &part.rolls[at][1]);
    std::vector<DrumHit>& hits = part.difficulties[at];
    hits.clear();
    for (const PairedNote& note : notes.notes) {
      int lane = note.key - base;
      const bool doubleKick = d == 3 && note.key == kDoubleKick;
      if (doubleKick) lane = 0;
      if (lane < 0 || lane > lanes) continue;
      const double tick = static_cast<double>(note.tick);
      bool cymbal = false;
      if (pro && lane >= 2) cymbal = !toms[static_cast<size_t>(lane - 2)].Covers(tick);
      if (pro && flips[at].Covers(tick)) {
        if (lane == 1) {
          lane = 2;
          cymbal = true;
        } else if (lane == 2 && cymbal) {
          lane = 1;
          cymbal = false;
        }
      }
      hits.push_back(DrumHit{note.tick, static_cast<uint8_t>(lane), cymbal, doubleKick,
                             dynamics && note.velocity == 127, dynamics && note.velocity == 1,
                             flams.Covers(tick), rolls.Covers(tick) || doubleRolls.Covers(tick),
                             starPower.Covers(tick), solos.Covers(tick), note.velocity,
                             note.channel});
    }
  }
}

}  // namespace chart
}  // namespace scorlane
