// The parts a chart holds are found by their track names (any name at tick
// 0: a text such as [ENHANCED_OPENS] may come first). Old Frets-on-Fire
// charts name no part: the notes of their tracks of other names (or none),
// in the 5-fret layout, read as guitar, as that game read them.
#include "chart/chart.h"

#include <cctype>
#include <cstdio>

#include "chart/chart_texts.h"
#include "chart/parts.h"

namespace scorlane {
namespace chart {

namespace {

enum class Reading { kFrets, kSixFrets, kDrums, kVocals, kHarmony, kProKeys, kEvents, kBeat, kOther };

struct TrackKind {
  const char* name;
  Reading reading;
  const char* part;  // the part's name; for a harmony or pro keys, its number (0-3)
  int index;
};

// The tracks read, by name: what each holds and where it goes.
constexpr TrackKind kTrackKinds[] = {
    {"PART GUITAR", Reading::kFrets, "guitar", 0},
    {"T1 GEMS", Reading::kFrets, "guitar", 0},
    {"PART GUITAR COOP", Reading::kFrets, "guitarcoop", 0},
    {"PART BASS", Reading::kFrets, "bass", 0},
    {"PART RHYTHM", Reading::kFrets, "rhythm", 0},
    {"PART KEYS", Reading::kFrets, "keys", 0},
    {"PART GUITAR GHL", Reading::kSixFrets, "guitarghl", 0},
    {"PART BASS GHL", Reading::kSixFrets, "bassghl", 0},
    {"PART RHYTHM GHL", Reading::kSixFrets, "rhythmghl", 0},
    {"PART GUITAR COOP GHL", Reading::kSixFrets, "guitarcoopghl", 0},
    {"PART KEYS GHL", Reading::kSixFrets, "keysghl", 0},
    {"PART DRUMS", Reading::kDrums, "drums", 0},
    {"PART DRUM", Reading::kDrums, "drums", 0},
    {"PART REAL_DRUMS_PS", Reading::kDrums, "drums", 0},
    {"PART VOCALS", Reading::kVocals, "vocals", 0},
    {"HARM1", Reading::kHarmony, "", 0},
    {"PART HARM1", Reading::kHarmony, "", 0},
    {"HARM2", Reading::kHarmony, "", 1},
    {"PART HARM2", Reading::kHarmony, "", 1},
    {"HARM3", Reading::kHarmony, "", 2},
    {"PART HARM3", Reading::kHarmony, "", 2},
    {"PART REAL_KEYS_X", Reading::kProKeys, "", 3},
    {"PART REAL_KEYS_H", Reading::kProKeys, "", 2},
    {"PART REAL_KEYS_M", Reading::kProKeys, "", 1},
    {"PART REAL_KEYS_E", Reading::kProKeys, "", 0},
    {"EVENTS", Reading::kEvents, "", 0},
    {"BEAT", Reading::kBeat, "", 0},
    // Tracks a chart may hold that carry nothing to play here.
    {"VENUE", Reading::kOther, "", 0},
    {"PART REAL_GUITAR", Reading::kOther, "", 0},
    {"PART REAL_GUITAR_22", Reading::kOther, "", 0},
    {"PART REAL_BASS", Reading::kOther, "", 0},
    {"PART REAL_BASS_22", Reading::kOther, "", 0},
    {"PART KEYS_ANIM_RH", Reading::kOther, "", 0},
    {"PART KEYS_ANIM_LH", Reading::kOther, "", 0},
    {"PART DANCE", Reading::kOther, "", 0},
    {"PART KARAOKE", Reading::kOther, "", 0},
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

FretPart* FretPartNamed(Chart* chart, const std::string& name) {
  for (auto& entry : chart->frets) {
    if (entry.first == name) return &entry.second;
  }
  chart->frets.emplace_back(name, FretPart());
  return &chart->frets.back().second;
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

Chart::Chart(const ChartInput& input, int32_t ticksPerQuarter)
    : resolution(ticksPerQuarter), tempo(input, ticksPerQuarter) {}

Chart ReadChart(const ChartInput& input, const ChartOptions& options) {
  Chart chart(input, ChartResolution(input));
  std::vector<std::string>* warnings = &chart.warnings;
  std::vector<Unknown> unknown;
  std::array<std::optional<Harmony>, 3> harmonies;
  const PairedNotes* beatNotes = nullptr;
  Tick last = 0;
  const size_t trackCount = input.tracks.size();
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
        const PairedNotes& notes = PairedNotesOf(track, label, warnings);
        *FretPartNamed(&chart, kind->part) =
            ReadFrets(notes, context, kind->part,
                      kind->reading == Reading::kSixFrets ? FretLayout::kSix : FretLayout::kFive);
        break;
      }
      case Reading::kDrums:
        chart.drums = ReadDrums(PairedNotesOf(track, label, warnings), context);
        break;
      case Reading::kVocals: {
        VocalSpans spans;
        chart.vocals = ReadVocals(PairedNotesOf(track, label, warnings), context, nullptr, &spans);
        break;
      }
      case Reading::kProKeys:
        chart.prokeys[static_cast<size_t>(kind->index)] =
            ReadProKeys(PairedNotesOf(track, label, warnings), options);
        break;
    }
  }
  // HARM1's phrases and star power hold for all three harmonies.
  std::optional<VocalSpans> shared;
  for (size_t h = 0; h < 3; ++h) {
    if (!harmonies[h]) continue;
    const InputTrack& track = input.tracks[harmonies[h]->track];
    const PartContext context{track.texts, track.sysex, options, harmonies[h]->label, warnings};
    VocalSpans spans;
    chart.harmonies[h] = ReadVocals(track.notes, context, shared ? &*shared : nullptr, &spans);
    if (h == 0) shared = spans;
  }
  const bool anyPart = !chart.frets.empty() || chart.drums || chart.vocals || chart.harmonies[0] ||
                       chart.harmonies[1] || chart.harmonies[2] || chart.prokeys[0] ||
                       chart.prokeys[1] || chart.prokeys[2] || chart.prokeys[3];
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
    chart.frets.emplace_back("guitar", ReadFrets(notes, context, "guitar", FretLayout::kFive));
  }
  chart.beats = beatNotes ? BeatsOfBeatTrack(*beatNotes) : BeatsOfMeters(input.meters, chart.resolution, last);
  return chart;
}

}  // namespace chart
}  // namespace scorlane
