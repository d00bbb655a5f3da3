/*
 * Interprets the text events of a chart: strips brackets and spaces, matches event names, extracts
 * section names and converts bytes to UTF-8. The matching works on byte offsets, with a begin
 * found first and an end that never falls below it, so the lengths taken from them cannot wrap.
 */
#include "chart/chart_texts.h"

#include <cstdint>
#include <cstring>

namespace scorlane {
namespace chart {

namespace {

// The end of `text` from `begin` once trailing spaces, then one closing
// bracket, and (with `spacesInside`) the spaces before it are cut.
size_t TrimmedEnd(const std::string& text, size_t begin, bool spacesInside) {
  size_t end = text.size();
  while (end > begin && IsSpace(text[end - 1])) --end;
  // Only one bracket goes: "verse]]" keeps its first. Without spacesInside, "verse ] " becomes
  // "verse " with its space.
  if (end > begin && text[end - 1] == ']') {
    --end;
    if (spacesInside) while (end > begin && IsSpace(text[end - 1])) --end;
  }
  return end;
}

bool IsUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t count;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 could only begin overlong forms, so they fail, as do stray continuation bytes
    // and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
      count = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      count = 2;
      // The narrowed second byte rules out overlong forms after 0xE0 and 0xF0, surrogates after
      // 0xED, and code points above U+10FFFF after 0xF4.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      count = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The lead and its count of followers must fit in what is left: a three-byte form has count 2
    // and needs n - i to be at least 3.
    if (count >= n - i) return false;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (size_t j = i + 2; j <= i + count; ++j) {
      if (bytes[j] < 0x80 || bytes[j] > 0xBF) return false;
    }
    i += count + 1;
  }
  return true;
}

// Windows-1252's 0x80-0x9F; its five unassigned bytes become U+FFFD.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Three bytes are the longest form written, enough for the table's values and single bytes: U+20AC
// becomes E2 82 AC.
void AppendUtf8(uint32_t codePoint, std::string* out) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace

namespace {

// Where the inner text of `text` begins.
size_t InnerBegin(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  if (begin < text.size() && text[begin] == '[') ++begin;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  return begin;
}

}  // namespace

std::string Inner(const std::string& text) {
  const size_t begin = InnerBegin(text);
  return text.substr(begin, TrimmedEnd(text, begin, true) - begin);
}

bool HasText(const std::vector<TextEvent>& texts, const char* name) {
  const size_t length = std::strlen(name);
  for (const TextEvent& event : texts) {
    const size_t begin = InnerBegin(event.text);
    // Compares in place, without a copy. The length must agree too, so a name that is merely the
    // start of a longer text does not match; case matters.
    if (TrimmedEnd(event.text, begin, true) - begin == length &&
        event.text.compare(begin, length, name) == 0) {
      return true;
    }
  }
  return false;
}

// Unlike Inner, this keeps spaces just inside the brackets: "[ section a]" is no section, and
// "[section a ]" names "a ". On false, name is left untouched.
bool SectionName(const std::string& text, std::string* name) {
  size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  if (begin < text.size() && text[begin] == '[') ++begin;
  const std::string inner = text.substr(begin, TrimmedEnd(text, begin, false) - begin);
  if (inner.compare(0, 8, "section ") == 0 || inner.compare(0, 8, "section_") == 0) {
    *name = inner.substr(8);
    return true;
  }
  if (inner.compare(0, 4, "prc_") == 0) {
    *name = inner.substr(4);
    return true;
  }
  return false;
}

bool IsBracketed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  // The length test comes first, so an empty or blank text never reads before its start.
  return end - begin >= 2 && text[begin] == '[' && text[end - 1] == ']';
}

std::string ToUtf8(const std::string& text) {
  // The whole text is judged at once: one invalid byte makes every byte be read as Windows-1252.
  if (IsUtf8(text)) return text;
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      // From 0xA0 up the byte is its own code point, so 0xE9 becomes C3 A9; 0x80 to 0x9F go
      // through the table.
      AppendUtf8(byte < 0xA0 ? kHighControls[byte - 0x80] : byte, &out);
    }
  }
  return out;
}

}  // namespace chart
}  // namespace scorlane
