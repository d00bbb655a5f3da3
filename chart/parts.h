// The readers of a chart's parts, each from one track's paired notes (or an
// old chart's tracks together) and its texts and system-exclusive messages.
#pragma once

#include <string>
#include <vector>

#include "chart/chart.h"
#include "chart/pairing.h"
#include "chart/spans.h"

namespace scorlane {
namespace chart {

struct PartContext {
  const std::vector<TextEvent>& texts;
  const std::vector<SysExEvent>& sysex;
  const ChartOptions& options;
  std::string label;  // put before each warning, with ": "
  std::vector<std::string>* warnings;
};

enum class FretLayout { kFive, kSix };

// Each reader fills a part it is handed, keeping the part's memory.

// A fretted part; `name` ("guitar") begins its sustain warnings.
void ReadFrets(const PairedNotes& notes, const PartContext& context, const std::string& name,
               FretLayout layout, FretPart* part);

void ReadDrums(const PairedNotes& notes, const PartContext& context, DrumPart* part);

// The spans of a vocals part's phrases and star power, which HARM1 lends
// HARM2 and HARM3.
struct VocalSpans {
  Spans phrases, starPower;
};

// A vocals part; `shared`, when given, holds HARM1's spans, and `spans`
// receives the part's own.
void ReadVocals(const PairedNotes& notes, const PartContext& context, const VocalSpans* shared,
                VocalSpans* spans, VocalPart* part);

void ReadProKeys(const PairedNotes& notes, const ChartOptions& options, ProKeysDifficulty* difficulty);

// Beat lines from the BEAT track's paired notes (12 a measure, 13 a beat).
void BeatsOfBeatTrack(const PairedNotes& notes, std::vector<BeatLine>* lines);

// Beat lines from the first track's meters up to `last`, 100,000 at most.
void BeatsOfMeters(const std::vector<MeterChange>& meters, int32_t resolution, Tick last,
                   std::vector<BeatLine>* lines);

// The spans as phrases, into `list`.
void PhraseList(const Spans& spans, std::vector<Phrase>* list);

// Spans of star power and of solos among `notes`: star power on
// `starPowerNote` (116 or 103; 0: 116, or 103 where there is no 116), solos
// on 103 unless it is star power.
void StarPowerAndSolos(const PairedNotes& notes, int starPowerNote, Spans* starPower, Spans* solos);

}  // namespace chart
}  // namespace scorlane
