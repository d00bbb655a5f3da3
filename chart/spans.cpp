/*
 * Turns start and end pairs, given in any order, into two parallel arrays sorted by start, so that
 * one binary search tells whether a tick is covered. Covers in the header must first turn away
 * empty spans and ticks before the first start.
 */
#include "chart/spans.h"

#include <algorithm>
#include <numeric>

#include "chart/pairing.h"

namespace scorlane {
namespace chart {

Spans::Spans(const std::vector<double>& starts, const std::vector<double>& ends, bool inclusive)
    : inclusive_(inclusive) {
  from_.reserve(starts.size());
  to_.reserve(starts.size());
  std::vector<size_t> order(starts.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return starts[a] < starts[b]; });
  for (const size_t i : order) {
    // Strictly less, so spans that only touch stay apart: 0-10 and 5-20 become 0-20, but 0-10 and
    // 10-20 remain two.
    if (!from_.empty() && starts[i] < to_.back()) {
      if (ends[i] > to_.back()) to_.back() = ends[i];
    } else {
      from_.push_back(starts[i]);
      to_.push_back(ends[i]);
    }
  }
}

Spans Spans::OfKey(const PairedNotes& notes, int key, bool inclusive) {
  std::vector<double> starts, ends;
  starts.reserve(notes.OfKey(key).size());
  ends.reserve(notes.OfKey(key).size());
  for (const int32_t i : notes.OfKey(key)) {
    const PairedNote& note = notes.notes[static_cast<size_t>(i)];
    starts.push_back(static_cast<double>(note.tick));
    ends.push_back(static_cast<double>(note.tick + note.length));
  }
  return Spans(starts, ends, inclusive);
}

bool Spans::CoversFromFirst(double tick) const {
  // The last span starting at or before the tick.
  const size_t at = static_cast<size_t>(std::upper_bound(from_.begin(), from_.end(), tick) - from_.begin()) - 1;
  const double stop = to_[at];
  return tick < stop || (inclusive_ && tick == stop) || tick == from_[at];
}

}  // namespace chart
}  // namespace scorlane
