/*
 * Chooses between frame timing and tempos; resolution matters only for tempos, and a ticksPerFrame
 * of zero falls back to them.
 */
#include "chart/tempo_map.h"

namespace scorlane {
namespace chart {

TempoMap ChartTempoMap(const ChartInput& input, double resolution) {
  if (input.timedInFrames && input.ticksPerFrame > 0) {
    return TempoMap::OfFrames(input.fps, input.ticksPerFrame);
  }
  return TempoMap::OfMicroseconds(input.tempos, resolution);
}

}  // namespace chart
}  // namespace scorlane
