// The speeds a song or a stem plays at, as a part of its own: from a tenth,
// below which a practice tool has no use and a stretcher's output grows ten
// times the input, to ten times.
#pragma once

namespace scorlane {

constexpr double kSlowestSpeed = 0.1;
constexpr double kFastestSpeed = 10;

}  // namespace scorlane
