#include "chart/workspace.h"

#include "reader/song.h"

namespace scorlane {
namespace chart {

namespace {

// Files larger than this are read in a workspace of their own, let go after
// the call: one huge file leaves no huge workspace behind.
constexpr size_t kLargestKeptFile = size_t{4} << 20;

}  // namespace

WorkspaceLease::~WorkspaceLease() {
  if (workspace_ != nullptr && !own_) workspace_->inUse = false;
}

Workspace& WorkspaceLease::For(size_t size) {
  static thread_local Workspace kept;
  if (!kept.inUse && size <= kLargestKeptFile) {
    kept.inUse = true;
    workspace_ = &kept;
  } else {
    own_ = std::make_unique<Workspace>();
    workspace_ = own_.get();
  }
  return *workspace_;
}

Outcome ReadChartBytes(const uint8_t* bytes, size_t size, const GivenOptions& given,
                       WorkspaceLease* lease) noexcept {
  try {
    if (!IsLoadableSize(size)) return Outcome::kNotMidi;
    Workspace& workspace = lease->For(size);
    if (!ReadChartInput(bytes, size, &workspace.input)) return Outcome::kNotMidi;
    const SettledOptions settled = SettleChartOptions(given, ChartResolution(workspace.input));
    ReadChart(workspace.input, settled.options, &workspace.chart);
    workspace.chart.settled = settled;
    return Outcome::kChart;
  } catch (...) {
    return Outcome::kNoMemory;
  }
}

}  // namespace chart
}  // namespace scorlane
