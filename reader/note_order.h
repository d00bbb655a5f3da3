// The order in which a song's notes sound: by noteon, ties in track order,
// then in the track's own order. scorlane.notes gives the notes so; this is
// its loop for the Luas whose own loops are slow at it.
#pragma once

#include <cstdint>
#include <vector>

namespace scorlane {

// Where a note is: its track's place among the tracks, and its own in the track.
struct NotePlace {
  uint32_t track;  // from 0
  uint32_t index;  // from 1
};

// The notes in that order, from every note's noteon, track after track
// (`starts`: where each track's begin in `noteOns`, and one past the last).
// A merge of the tracks where each is in noteon order (a tick wrapped around
// 2^32 puts one out of it), else a stable sort. May throw std::bad_alloc.
void OrderByNoteOn(const std::vector<double>& noteOns, const std::vector<uint32_t>& starts,
                   std::vector<NotePlace>* order);

}  // namespace scorlane
