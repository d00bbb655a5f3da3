/*
 * Pairs start and end messages in one pass, holding each open phrase's start tick in a map until
 * its end arrives. A finished phrase is copied to the lists of the difficulties it applies to, and
 * Spans then sorts and merges each list.
 */
#include "chart/sysex_phrases.h"

#include <cstdio>
#include <map>

namespace scorlane {
namespace chart {

namespace {

constexpr int kOpenCode = 1, kTapCode = 4;
constexpr int kAllDifficulties = 0xFF;

}  // namespace

std::array<SysExPhrases, 4> ReadSysExPhrases(const std::vector<SysExEvent>& messages,
                                             const std::string& label,
                                             std::vector<std::string>* warnings) {
  // starts[d][tap?], ends[d][tap?]
  std::vector<double> starts[4][2], ends[4][2];
  std::map<int, Tick> open;  // difficulty * 8 + code -> the phrase's start
  for (const SysExEvent& message : messages) {
    const std::string& data = message.data;
    // The explicit length keeps the two zero bytes in the compared string; seven bytes are the
    // least that the reads up to data[6] need.
    if (data.size() < 7 || data.compare(0, 4, std::string("PS\0\0", 4)) != 0) continue;
    const int difficulty = static_cast<uint8_t>(data[4]);
    const int code = static_cast<uint8_t>(data[5]);
    const int value = static_cast<uint8_t>(data[6]);
    if ((code != kOpenCode && code != kTapCode) || (difficulty > 3 && difficulty != kAllDifficulties)) {
      continue;
    }
    // Codes stay below 8, so each pair has its own slot and % 8 gives the code back: difficulty 3
    // with tap is 28. All difficulties (0xFF) have slots of their own, so a start for all is not
    // ended by an end for one.
    const int slot = difficulty * 8 + code;
    const auto started = open.find(slot);
    if (value == 1) {
      // A repeated start keeps the earlier tick.
      if (started == open.end()) open[slot] = message.tick;
    } else if (started != open.end()) {
      const int which = code == kTapCode;
      for (int d = 0; d < 4; ++d) {
        if (difficulty == kAllDifficulties || difficulty == d) {
          starts[d][which].push_back(static_cast<double>(started->second));
          ends[d][which].push_back(static_cast<double>(message.tick));
        }
      }
      open.erase(started);
    }
  }
  // What is left open only gives a warning and adds no span.
  for (const auto& unended : open) {
    char text[80];
    std::snprintf(text, sizeof text, "a %s phrase at tick %lld has no end",
                  unended.first % 8 == kOpenCode ? "open" : "tap",
                  static_cast<long long>(unended.second));
    warnings->push_back(label + ": " + text);
  }
  std::array<SysExPhrases, 4> phrases;
  for (int d = 0; d < 4; ++d) {
    phrases[static_cast<size_t>(d)] = SysExPhrases{Spans(starts[d][0], ends[d][0], false),
                                                   Spans(starts[d][1], ends[d][1], true)};
  }
  return phrases;
}

}  // namespace chart
}  // namespace scorlane
