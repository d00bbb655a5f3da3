#include "reader/song_readings.h"

namespace scorlane {

namespace {

// Fastest tempo the cut-to-three-decimals arithmetic can express: 60000000 * 1000 / us
// fits a signed 32-bit integer only for us of 28 and above. Faster tempos, and 0,
// report this value instead of overflowing.
constexpr int32_t kMaxBpmThousandths = 2147483647;
constexpr uint32_t kFastestExpressibleTempo = 28;

}  // namespace

double TempoToBpm(uint32_t microseconds) {
  if (microseconds < kFastestExpressibleTempo) return kMaxBpmThousandths / 1000.0;
  const double thousandths = 60000000.0 / microseconds * 1000.0;
  return static_cast<int32_t>(thousandths) / 1000.0;
}

}  // namespace scorlane
