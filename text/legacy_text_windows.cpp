// Legacy texts decoded by the Windows code-page API, through UTF-16.
#include <windows.h>

#include <climits>

#include "text/legacy_text.h"

namespace scorlane {

DecodeResult DecodeLegacyText(const LegacyEncoding& encoding, const uint8_t* input, size_t size,
                              uint8_t* output, size_t capacity) {
  if (!IsValidCodePage(encoding.codePage)) return {DecodeStatus::kUnavailable, 0};
  if (size == 0) return {DecodeStatus::kDecoded, 0};
  if (size > INT_MAX / 6) return {DecodeStatus::kInvalid, 0};  // more than the API takes
  if (capacity < LegacyDecodeCapacity(size)) return {DecodeStatus::kOutputTooSmall, 0};
  // The UTF-16 goes to the end of the output, at most one unit per byte; the
  // UTF-8 made from it is written from the start, at most three bytes per
  // unit, so it never reaches the units still to be read.
  const int length = static_cast<int>(size);
  wchar_t* wide = reinterpret_cast<wchar_t*>(output + size * 4);
  const int units = MultiByteToWideChar(encoding.codePage, MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(input), length, wide, length);
  if (units <= 0) return {DecodeStatus::kInvalid, 0};
  const int written = WideCharToMultiByte(CP_UTF8, 0, wide, units, reinterpret_cast<char*>(output),
                                          length * 4, nullptr, nullptr);
  if (written <= 0) return {DecodeStatus::kInvalid, 0};
  return {DecodeStatus::kDecoded, static_cast<size_t>(written)};
}

}  // namespace scorlane
