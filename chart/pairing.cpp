/*
 * Turns a stream of note-on and note-off events into notes with lengths, then groups their indices
 * by key, so that one key's notes can be fetched without a scan. Begin sets the lists to fill,
 * Note opens and closes notes in them, and End drops the unended ones and builds the index.
 * Oddities gather as problems on the way, which WarnOfPairing words once a label is at hand.
 */
#include "chart/pairing.h"

#include <algorithm>
#include <cstdio>

namespace scorlane {
namespace chart {

// The range points into byKey_, so it holds only until the next Index or Clear.
PairedNotes::Indices PairedNotes::OfKey(int key) const {
  if (key < 0 || key > 255 || byKey_.empty()) return Indices{nullptr, nullptr};
  const int32_t* all = byKey_.data();
  return Indices{all + start_[static_cast<size_t>(key)], all + start_[static_cast<size_t>(key) + 1]};
}

// A counting sort by key: one list for every key, made in two walks.
void PairedNotes::Index() {
  start_.fill(0);
  for (const PairedNote& note : notes) ++start_[static_cast<size_t>(note.key) + 1];
  // Keys 60, 62, 60 give start_[61] = 2, start_[62] = 2 and start_[63] = 3 here, and byKey_ ends
  // as 0, 2, 1. The last walk advances the copy `next`, leaving start_ as the bounds OfKey reads.
  for (size_t key = 1; key < start_.size(); ++key) start_[key] += start_[key - 1];
  byKey_.resize(notes.size());
  std::array<uint32_t, 256> next;
  std::copy(start_.begin(), start_.end() - 1, next.begin());
  for (size_t i = 0; i < notes.size(); ++i) byKey_[next[notes[i].key]++] = static_cast<int32_t>(i);
}

void PairedNotes::Clear() {
  notes.clear();
  byKey_.clear();
  start_.fill(0);
}

void NotePairer::Begin(PairedNotes* notes, std::vector<PairingProblem>* problems) {
  notes_ = notes;
  problems_ = problems;
}

void NotePairer::Note(Tick tick, uint8_t key, uint8_t channel, uint8_t velocity, bool on) {
  int32_t& open = open_[static_cast<size_t>(key) * 16 + (channel & 15u)];
  if (on && velocity > 0) {
    if (open >= 0) {
      problems_->push_back(PairingProblem{PairingProblem::kStartsAgain, key, tick});
    } else {
      // An index, not a pointer, as a later push_back may move the notes.
      open = static_cast<int32_t>(notes_->notes.size());
      notes_->notes.push_back(PairedNote{0, static_cast<uint32_t>(tick), key, channel, velocity, false});
    }
  } else if (open >= 0) {
    PairedNote& note = notes_->notes[static_cast<size_t>(open)];
    note.length = tick - note.tick;
    note.ended = true;
    open = -1;
  } else {
    problems_->push_back(PairingProblem{PairingProblem::kNoStart, key, tick});
  }
}

void NotePairer::End() {
  std::vector<PairedNote>& notes = notes_->notes;
  size_t kept = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    const PairedNote& note = notes[i];
    if (note.ended) {
      notes[kept++] = note;
    } else {
      problems_->push_back(PairingProblem{PairingProblem::kNoEnd, note.key, note.tick});
      // Ended notes have reset their slot already; with this one reset too, the next track begins
      // with nothing open.
      open_[static_cast<size_t>(note.key) * 16 + (note.channel & 15u)] = -1;
    }
  }
  notes.resize(kept);
  notes_->Index();
}

void WarnOfPairing(const std::vector<PairingProblem>& problems, const std::string& label,
                   std::vector<std::string>* warnings) {
  // In the order of PairingProblem::Kind, which picks the format.
  static const char* const kFormats[] = {
      "note %d at tick %lld starts again before it ends: ignored",
      "note %d ends at tick %lld without a start",
      "note %d at tick %lld has no end: left out",
  };
  for (const PairingProblem& problem : problems) {
    char text[96];
    std::snprintf(text, sizeof text, kFormats[problem.kind], problem.key,
                  static_cast<long long>(problem.tick));
    warnings->push_back(label + ": " + text);
  }
}

void SortNotes(PairedNotes* notes) {
  std::stable_sort(notes->notes.begin(), notes->notes.end(),
                   [](const PairedNote& a, const PairedNote& b) {
                     if (a.tick != b.tick) return a.tick < b.tick;
                     if (a.key != b.key) return a.key < b.key;
                     return a.channel < b.channel;
                   });
  // The sort moves notes, so earlier indices no longer match.
  notes->Index();
}

}  // namespace chart
}  // namespace scorlane
