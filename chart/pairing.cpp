#include "chart/pairing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace scorlane {
namespace chart {

namespace {

const std::vector<int32_t> kNone;

// A warning of the form "<label>: <message>".
void Warn(std::vector<std::string>* warnings, const std::string& label, const char* format,
          int key, Tick tick) {
  char message[96];
  std::snprintf(message, sizeof message, format, key, static_cast<long long>(tick));
  warnings->push_back(label + ": " + message);
}

}  // namespace

const std::vector<int32_t>& PairedNotes::OfKey(int key) const {
  if (key < 0 || key > 255) return kNone;
  return byKey_[static_cast<size_t>(key)];
}

void PairedNotes::Index() {
  for (auto& list : byKey_) list.clear();
  for (size_t i = 0; i < notes.size(); ++i) byKey_[notes[i].key].push_back(static_cast<int32_t>(i));
}

PairedNotes PairNotes(const std::vector<NoteEvent>& events, const std::string& label,
                      std::vector<std::string>* warnings) {
  // The open note of each (key, channel), as an index into `started`, or -1.
  std::vector<int32_t> open(256 * 16, -1);
  std::vector<PairedNote> started;
  std::vector<bool> ended;
  for (const NoteEvent& event : events) {
    const size_t slot = static_cast<size_t>(event.key) * 16 + (event.channel & 15);
    const int32_t at = open[slot];
    if (event.on && event.velocity > 0) {
      if (at >= 0) {
        Warn(warnings, label, "note %d at tick %lld starts again before it ends: ignored",
             event.key, event.tick);
      } else {
        open[slot] = static_cast<int32_t>(started.size());
        started.push_back(PairedNote{event.tick, 0, event.key, event.channel, event.velocity});
        ended.push_back(false);
      }
    } else if (at >= 0) {
      started[static_cast<size_t>(at)].length = event.tick - started[static_cast<size_t>(at)].tick;
      ended[static_cast<size_t>(at)] = true;
      open[slot] = -1;
    } else {
      Warn(warnings, label, "note %d ends at tick %lld without a start", event.key, event.tick);
    }
  }
  PairedNotes paired;
  paired.notes.reserve(started.size());
  for (size_t i = 0; i < started.size(); ++i) {
    if (ended[i]) {
      paired.notes.push_back(started[i]);
    } else {
      Warn(warnings, label, "note %d at tick %lld has no end: left out", started[i].key,
           started[i].tick);
    }
  }
  paired.Index();
  return paired;
}

void SortNotes(PairedNotes* notes) {
  std::stable_sort(notes->notes.begin(), notes->notes.end(),
                   [](const PairedNote& a, const PairedNote& b) {
                     if (a.tick != b.tick) return a.tick < b.tick;
                     if (a.key != b.key) return a.key < b.key;
                     return a.channel < b.channel;
                   });
  notes->Index();
}

}  // namespace chart
}  // namespace scorlane
