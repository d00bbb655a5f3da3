// The parts a chart holds are found by their track names (any name at tick
// 0: a text such as [ENHANCED_OPENS] may come first). Old Frets-on-Fire
// charts name no part: the notes of their tracks of other names (or none),
// in the 5-fret layout, read as guitar, as that game read them.
#include "chart/chart.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "chart/chart_texts.h"
#include "chart/parts.h"

namespace scorlane {
namespace chart {

namespace {

enum class Reading { kFrets, kSixFrets, kDrums, kVocals, kHarmony, kProKeys, kEvents, kBeat, kOther };

struct TrackKind {
  const char* name;
  Reading reading;
  int index;  // of a fretted part, its kFretPartNames; of a harmony or pro keys, its number (0-3)
};

// The tracks read, by name: what each holds and where it goes.
constexpr TrackKind kTrackKinds[] = {
    {"PART GUITAR", Reading::kFrets, 0},
    {"T1 GEMS", Reading::kFrets, 0},
    {"PART GUITAR COOP", Reading::kFrets, 1},
    {"PART BASS", Reading::kFrets, 2},
    {"PART RHYTHM", Reading::kFrets, 3},
    {"PART KEYS", Reading::kFrets, 4},
    {"PART GUITAR GHL", Reading::kSixFrets, 5},
    {"PART BASS GHL", Reading::kSixFrets, 6},
    {"PART RHYTHM GHL", Reading::kSixFrets, 7},
    {"PART GUITAR COOP GHL", Reading::kSixFrets, 8},
    {"PART KEYS GHL", Reading::kSixFrets, 9},
    {"PART DRUMS", Reading::kDrums, 0},
    {"PART DRUM", Reading::kDrums, 0},
    {"PART REAL_DRUMS_PS", Reading::kDrums, 0},
    {"PART VOCALS", Reading::kVocals, 0},
    {"HARM1", Reading::kHarmony, 0},
    {"PART HARM1", Reading::kHarmony, 0},
    {"HARM2", Reading::kHarmony, 1},
    {"PART HARM2", Reading::kHarmony, 1},
    {"HARM3", Reading::kHarmony, 2},
    {"PART HARM3", Reading::kHarmony, 2},
    {"PART REAL_KEYS_X", Reading::kProKeys, 3},
    {"PART REAL_KEYS_H", Reading::kProKeys, 2},
    {"PART REAL_KEYS_M", Reading::kProKeys, 1},
    {"PART REAL_KEYS_E", Reading::kProKeys, 0},
    {"EVENTS", Reading::kEvents, 0},
    {"BEAT", Reading::kBeat, 0},
    // Tracks a chart may hold that carry nothing to play here.
    {"VENUE", Reading::kOther, 0},
    {"PART REAL_GUITAR", Reading::kOther, 0},
    {"PART REAL_GUITAR_22", Reading::kOther, 0},
    {"PART REAL_BASS", Reading::kOther, 0},
    {"PART REAL_BASS_22", Reading::kOther, 0},
    {"PART KEYS_ANIM_RH", Reading::kOther, 0},
    {"PART KEYS_ANIM_LH", Reading::kOther, 0},
    {"PART DANCE", Reading::kOther, 0},
    {"PART KARAOKE", Reading::kOther, 0},
};

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// What a track is, by the first of its names that is known; null for an
// unknown track, with `name` its last name (empty when it has none).
const TrackKind* Classify(const InputTrack& track, std::string* name) {
  for (const std::string& candidate : track.names) {
    const std::string upper = Upper(candidate);
    for (const TrackKind& kind : kTrackKinds) {
      if (upper == kind.name) {
        *name = candidate;
        return &kind;
      }
    }
  }
  *name = track.names.empty() ? std::string() : track.names.back();
  return nullptr;
}

// The EVENTS track's texts, and its sections: [section name] or [prc_name].
void ReadEvents(const InputTrack& track, Chart* chart) {
  chart->texts.clear();
  chart->sections.clear();
  for (const TextEvent& event : track.texts) {
    std::string text = ToUtf8(event.text);
    std::string name;
    if (SectionName(text, &name)) chart->sections.push_back(ChartText{event.tick, name});
    chart->texts.push_back(ChartText{event.tick, std::move(text)});
  }
}

// A track's paired notes, its pairing's warnings reported as the track is read.
const PairedNotes& PairedNotesOf(const InputTrack& track, const std::string& label,
                                 std::vector<std::string>* warnings) {
  WarnOfPairing(track.pairing, label, warnings);
  return track.notes;
}

struct Harmony {
  size_t track;
  std::string label;
};

struct Unknown {
  size_t track;
  std::string label;
  bool unnamed;
};

}  // namespace

int32_t ChartResolution(const ChartInput& input) { return input.timedInFrames ? 480 : input.resolution; }

void ReadChart(const ChartInput& input, const ChartOptions& options, Chart* chartOut) {
  Chart& chart = *chartOut;
  chart.resolution = ChartResolution(input);
  chart.tempo = ChartTempoMap(input, chart.resolution);
  for (auto& part : chart.frets) part.held = false;
  chart.drums.held = chart.vocals.held = false;
  for (auto& part : chart.harmonies) part.held = false;
  for (auto& part : chart.prokeys) part.held = false;
  chart.texts.clear();
  chart.sections.clear();
  chart.warnings.clear();
  std::vector<std::string>* warnings = &chart.warnings;
  std::vector<Unknown> unknown;
  std::array<std::optional<Harmony>, 3> harmonies;
  const PairedNotes* beatNotes = nullptr;
  Tick last = 0;
  const size_t trackCount = input.trackCount;
  for (size_t number = 1; number <= trackCount; ++number) {
    const InputTrack& track = input.tracks[number - 1];
    std::string trackName;
    const TrackKind* kind = Classify(track, &trackName);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "track %zu (", number);
    const std::string label = prefix + (track.names.empty() && !kind ? std::string("no name") : trackName) + ")";
    if (track.eventCount > 0 && track.lastTick > last) last = track.lastTick;
    if (!kind) {
      if (number > 1 || trackCount == 1) unknown.push_back(Unknown{number - 1, label, track.names.empty()});
      continue;
    }
    const PartContext context{track.texts, track.sysex, options, label, warnings};
    switch (kind->reading) {
      case Reading::kOther:
        break;
      case Reading::kEvents:
        ReadEvents(track, &chart);
        break;
      case Reading::kBeat:
        beatNotes = &PairedNotesOf(track, label, warnings);
        break;
      case Reading::kHarmony:
        PairedNotesOf(track, label, warnings);
        harmonies[static_cast<size_t>(kind->index)] = Harmony{number - 1, label};
        break;
      case Reading::kFrets:
      case Reading::kSixFrets: {
        Held<FretPart>& part = chart.frets[static_cast<size_t>(kind->index)];
        ReadFrets(PairedNotesOf(track, label, warnings), context, kFretPartNames[kind->index],
                  kind->reading == Reading::kSixFrets ? FretLayout::kSix : FretLayout::kFive, &part.part);
        part.held = true;
        break;
      }
      case Reading::kDrums:
        ReadDrums(PairedNotesOf(track, label, warnings), context, &chart.drums.part);
        chart.drums.held = true;
        break;
      case Reading::kVocals: {
        VocalSpans spans;
        ReadVocals(PairedNotesOf(track, label, warnings), context, nullptr, &spans, &chart.vocals.part);
        chart.vocals.held = true;
        break;
      }
      case Reading::kProKeys: {
        Held<ProKeysDifficulty>& difficulty = chart.prokeys[static_cast<size_t>(kind->index)];
        ReadProKeys(PairedNotesOf(track, label, warnings), options, &difficulty.part);
        difficulty.held = true;
        break;
      }
    }
  }
  // HARM1's phrases and star power hold for all three harmonies.
  std::optional<VocalSpans> shared;
  for (size_t h = 0; h < 3; ++h) {
    if (!harmonies[h]) continue;
    const InputTrack& track = input.tracks[harmonies[h]->track];
    const PartContext context{track.texts, track.sysex, options, harmonies[h]->label, warnings};
    VocalSpans spans;
    ReadVocals(track.notes, context, shared ? &*shared : nullptr, &spans, &chart.harmonies[h].part);
    chart.harmonies[h].held = true;
    if (h == 0) shared = spans;
  }
  bool anyPart = chart.drums.held || chart.vocals.held;
  for (const auto& part : chart.frets) anyPart = anyPart || part.held;
  for (const auto& part : chart.harmonies) anyPart = anyPart || part.held;
  for (const auto& part : chart.prokeys) anyPart = anyPart || part.held;
  if (anyPart) {
    for (const Unknown& entry : unknown) {
      if (!entry.unnamed) warnings->push_back(entry.label + ": an unknown track, left out");
    }
  } else if (!unknown.empty()) {
    // An old Frets-on-Fire chart: the notes of every such track, as guitar.
    PairedNotes notes;
    std::vector<TextEvent> texts;
    std::vector<SysExEvent> sysex;
    for (const Unknown& entry : unknown) {
      const InputTrack& track = input.tracks[entry.track];
      const PairedNotes& paired = PairedNotesOf(track, entry.label, warnings);
      notes.notes.insert(notes.notes.end(), paired.notes.begin(), paired.notes.end());
      texts.insert(texts.end(), track.texts.begin(), track.texts.end());
      sysex.insert(sysex.end(), track.sysex.begin(), track.sysex.end());
    }
    // One track's notes are in order already; several are put in order.
    if (unknown.size() > 1) SortNotes(&notes); else notes.Index();
    const PartContext context{texts, sysex, options, "guitar", warnings};
    ReadFrets(notes, context, "guitar", FretLayout::kFive, &chart.frets[0].part);
    chart.frets[0].held = true;
  }
  if (beatNotes) {
    BeatsOfBeatTrack(*beatNotes, &chart.beats);
  } else {
    BeatsOfMeters(input.meters, chart.resolution, last, &chart.beats);
  }
}

}  // namespace chart
}  // namespace scorlane
