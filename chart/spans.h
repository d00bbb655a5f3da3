// Spans of ticks that phrase markers cover (star power, solos, forcing, taps),
// merged where they overlap, and the question whether a tick lies in one.
#pragma once

#include <vector>

namespace scorlane {
namespace chart {

class PairedNotes;

class Spans {
 public:
  Spans() = default;
  // Spans of marker pairs (starts[i], ends[i]); an end of `inclusive` spans
  // covers its own tick. Ticks are doubles: a span may run to infinity.
  Spans(const std::vector<double>& starts, const std::vector<double>& ends, bool inclusive = false);
  // Spans of the paired notes of `key`.
  static Spans OfKey(const PairedNotes& notes, int key, bool inclusive = false);

  // Whether `tick` lies in a span: from its start up to its end (excluded
  // unless the spans are inclusive); a span of no length covers its start.
  bool Covers(double tick) const {
    // Most spans of a chart are empty, and this is asked of every note.
    return !from_.empty() && tick >= from_.front() && CoversFromFirst(tick);
  }

  const std::vector<double>& from() const { return from_; }
  const std::vector<double>& to() const { return to_; }

 private:
  bool CoversFromFirst(double tick) const;

  std::vector<double> from_, to_;
  bool inclusive_ = false;
};

}  // namespace chart
}  // namespace scorlane
