// The open and tap phrases some charts keep in system-exclusive messages
// (Phase Shift's): data 50 53 00 00 <difficulty> <code> <value> F7, the
// difficulty 0-3 (Easy to Expert) or FF (all), code 1 open or 4 tap, value 1
// start or 0 end. Starts and ends pair by difficulty and code.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "chart/chart_input.h"
#include "chart/spans.h"

namespace scorlane {
namespace chart {

struct SysExPhrases {
  Spans open;  // its end tick excluded
  Spans tap;   // its end tick included
};

// For each difficulty (0 Easy to 3 Expert), the phrases of `messages`; a
// phrase that never ends gives a warning, "<label>: <message>".
std::array<SysExPhrases, 4> ReadSysExPhrases(const std::vector<SysExEvent>& messages,
                                             const std::string& label,
                                             std::vector<std::string>* warnings);

}  // namespace chart
}  // namespace scorlane
