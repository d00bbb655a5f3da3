/*
 * Merges the tracks' notes into one list by noteon. A first scan checks that no track steps
 * backwards; if so a heap merges the tracks, otherwise all places are listed and sorted. Both ways
 * break ties alike.
 */
#include "reader/note_order.h"

#include <algorithm>

namespace scorlane {

void OrderByNoteOn(const std::vector<double>& noteOns, const std::vector<uint32_t>& starts,
           std::vector<NotePlace>* order) {
  const uint32_t tracks = static_cast<uint32_t>(starts.size() - 1);
  bool inOrder = true;
  for (uint32_t t = 0; t < tracks && inOrder; ++t) {
    for (uint32_t i = starts[t] + 1; i < starts[t + 1]; ++i) {
      if (noteOns[i] < noteOns[i - 1]) {
        inOrder = false;
        break;
      }
    }
  }
  order->reserve(noteOns.size());
  if (!inOrder) {
    for (uint32_t t = 0; t < tracks; ++t) {
      for (uint32_t i = starts[t]; i < starts[t + 1]; ++i) order->push_back({t, i - starts[t] + 1});
    }
    // Places were listed track after track, so stability alone keeps equal noteons in track order,
    // then in the track's own.
    std::stable_sort(order->begin(), order->end(), [&](NotePlace a, NotePlace b) {
      return noteOns[starts[a.track] + a.index - 1] < noteOns[starts[b.track] + b.index - 1];
    });
    return;
  }
  // A heap of the tracks' next notes: the earliest noteon first, then the
  // earlier track.
  std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
  std::vector<uint32_t> heap;
  for (uint32_t t = 0; t < tracks; ++t) {
    if (starts[t] < starts[t + 1]) heap.push_back(t);
  }
  // The standard heap keeps its greatest element in front, so the comparison is reversed to bring
  // the earliest note there.
  const auto later = [&](uint32_t a, uint32_t b) {
    const double x = noteOns[next[a]], y = noteOns[next[b]];
    return x != y ? x > y : a > b;
  };
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const uint32_t t = heap.back();
    order->push_back({t, next[t] - starts[t] + 1});
    // next[t] may change only here, while pop_heap has t outside the heap's ordered part.
    if (++next[t] < starts[t + 1]) {
      std::push_heap(heap.begin(), heap.end(), later);
    } else {
      heap.pop_back();
    }
  }
}

}  // namespace scorlane
