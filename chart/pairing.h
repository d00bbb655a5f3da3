// The notes of one track, paired as chart readers pair them: a note-on opens
// (key, channel); a second note-on of an open pair is ignored; a note-off (or
// a note-on of velocity 0) closes it. What has no partner is left out with a
// warning.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace scorlane {
namespace chart {

using Tick = int64_t;

struct PairedNote {
  Tick length;
  uint32_t tick;  // ticks wrap at 2^32, as a file's do
  uint8_t key;    // as read: a damaged file's byte may be 128 or more
  uint8_t channel;
  uint8_t velocity;
  bool ended;
};

class PairedNotes {
 public:
  // A run of indices into `notes`.
  struct Indices {
    const int32_t* first;
    const int32_t* last;
    const int32_t* begin() const { return first; }
    const int32_t* end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
    bool empty() const { return first == last; }
  };

  // In the order they start (a track's own order at one tick).
  std::vector<PairedNote> notes;

  // The indices in `notes` of the notes of `key`, in order.
  Indices OfKey(int key) const;
  bool HasKey(int key) const { return !OfKey(key).empty(); }
  // Builds the index by key; called once the list is complete.
  void Index();
  // Forgets the notes, keeping the memory.
  void Clear();

 private:
  // Every note's index, by key and then in order; key k's from byKey_[start_[k]]
  // up to byKey_[start_[k + 1]].
  std::vector<int32_t> byKey_;
  std::array<uint32_t, 257> start_{};
};

// What pairing found odd, kept until the track's name is known.
struct PairingProblem {
  enum Kind : uint8_t { kStartsAgain, kNoStart, kNoEnd } kind;
  uint8_t key;
  Tick tick;
};

// Pairs a track's note events as they come.
class NotePairer {
 public:
  NotePairer() { open_.fill(-1); }

  void Begin(PairedNotes* notes, std::vector<PairingProblem>* problems);
  // A note-on (`on`, of any velocity) or a note-off.
  void Note(Tick tick, uint8_t key, uint8_t channel, uint8_t velocity, bool on);
  // Leaves out the notes that never ended and indexes the rest.
  void End();

 private:
  std::array<int32_t, 256 * 16> open_;  // the open note of each (key, channel), or -1
  PairedNotes* notes_ = nullptr;
  std::vector<PairingProblem>* problems_ = nullptr;
};

// Each problem as a warning, "<label>: <what>", added to `warnings`.
void WarnOfPairing(const std::vector<PairingProblem>& problems, const std::string& label,
                   std::vector<std::string>* warnings);

// Puts paired notes of several tracks in the order they start (then by key,
// then channel), and indexes them.
void SortNotes(PairedNotes* notes);

}  // namespace chart
}  // namespace scorlane
