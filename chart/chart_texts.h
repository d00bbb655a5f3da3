// The texts of a chart's tracks: the bracketed events ([ENHANCED_OPENS],
// [mix 3 drums0d], [section verse]) that switch a part's rules or name a
// section, and texts as UTF-8.
#pragma once

#include <string>
#include <vector>

#include "chart/chart_input.h"

namespace scorlane {
namespace chart {

// Whether `c` is a space as Lua's %s reads it in the C locale.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `text` without its brackets and the spaces around and inside them.
std::string Inner(const std::string& text);

// Whether one of `texts` reads `name` (brackets optional).
bool HasText(const std::vector<TextEvent>& texts, const char* name);

// The name of a section (`[section verse_1]`, `[prc_chorus]`), or false.
bool SectionName(const std::string& text, std::string* name);

// Whether `text` is an event in brackets rather than a syllable.
bool IsBracketed(const std::string& text);

// `text` when it is valid UTF-8, else read as Windows-1252.
std::string ToUtf8(const std::string& text);

}  // namespace chart
}  // namespace scorlane
