// The notes of one track, paired as chart readers pair them: a note-on opens
// (key, channel); a second note-on of an open pair is ignored; a note-off (or
// a note-on of velocity 0) closes it. What has no partner is left out with a
// warning.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_input.h"

namespace scorlane {
namespace chart {

struct PairedNote {
  Tick tick;
  Tick length;
  uint8_t key;
  uint8_t channel;
  uint8_t velocity;
};

class PairedNotes {
 public:
  // In the order they start (a track's own order at one tick).
  std::vector<PairedNote> notes;

  // The indices in `notes` of the notes of `key`, in order.
  const std::vector<int32_t>& OfKey(int key) const;
  bool HasKey(int key) const { return !OfKey(key).empty(); }
  // Builds the index by key; called once the list is complete.
  void Index();

 private:
  std::array<std::vector<int32_t>, 256> byKey_;
};

// The paired notes of `events`; each warning is added to `warnings` with
// `label` and ": " before it.
PairedNotes PairNotes(const std::vector<NoteEvent>& events, const std::string& label,
                      std::vector<std::string>* warnings);

// Puts paired notes of several tracks in the order they start (then by key,
// then channel), and indexes them.
void SortNotes(PairedNotes* notes);

}  // namespace chart
}  // namespace scorlane
