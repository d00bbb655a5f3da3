// Reading a chart from a file's bytes, in memory kept from chart to chart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chart/chart.h"
#include "chart/chart_input.h"
#include "chart/chart_options.h"

namespace scorlane {
namespace chart {

// What reading a chart works in: the file's events and the chart read from
// them. One is kept per thread from call to call, its memory with it: a game
// reads chart after chart, and memory fresh from the system costs more than
// the reading (each new page is faulted in).
struct Workspace {
  ChartInput input;
  Chart chart;
  bool inUse = false;
};

// The thread's workspace while a call reads a chart in it, or one of the
// call's own (when the thread's is in use, as by a chart read from a
// finalizer that runs mid-call, or the file is large).
class WorkspaceLease {
 public:
  WorkspaceLease() = default;
  WorkspaceLease(const WorkspaceLease&) = delete;
  WorkspaceLease& operator=(const WorkspaceLease&) = delete;
  ~WorkspaceLease();

  // The workspace for a file of `size` bytes. May throw std::bad_alloc.
  Workspace& For(size_t size);
  const Chart& chart() const { return workspace_->chart; }

 private:
  Workspace* workspace_ = nullptr;
  std::unique_ptr<Workspace> own_;
};

enum class Outcome { kChart, kNotMidi, kNoMemory };

// Reads the chart of the `size` bytes at `bytes` with the options `given`
// settled at the file's resolution, into the lease's workspace. Never throws.
Outcome ReadChartBytes(const uint8_t* bytes, size_t size, const GivenOptions& given,
                       WorkspaceLease* lease) noexcept;

}  // namespace chart
}  // namespace scorlane
