// Texts in the legacy encodings of old MIDI files (Shift-JIS, GBK, Big5,
// Windows code pages, KOI8 ...) decoded to UTF-8 by the platform's own
// converters: iconv on POSIX, the code-page API on Windows. No allocation:
// the caller gives the output buffer.
#ifndef SCORLANE_TEXT_LEGACY_TEXT_H_
#define SCORLANE_TEXT_LEGACY_TEXT_H_

#include <cstddef>
#include <cstdint>

namespace scorlane {

// An encoding as both platforms name it.
struct LegacyEncoding {
  const char* iconvName;
  unsigned codePage;
};

// The encoding a name stands for ("shift_jis", "Shift-JIS", "cp932", "gbk",
// "windows-1251" ...: case, "-" and "_" do not count), or nullptr.
const LegacyEncoding* FindLegacyEncoding(const char* name, size_t length);

enum class DecodeStatus { kDecoded, kInvalid, kOutputTooSmall, kUnavailable };

struct DecodeResult {
  DecodeStatus status;
  size_t written;  // bytes of UTF-8 in the output, when decoded
};

// The output capacity that decoding `size` bytes needs, most of the time:
// kOutputTooSmall asks for more.
size_t LegacyDecodeCapacity(size_t size);

// Decodes `size` bytes of `encoding` into `output` as UTF-8. kInvalid when
// the bytes are not text of that encoding; kUnavailable when the platform has
// no converter for it.
DecodeResult DecodeLegacyText(const LegacyEncoding& encoding, const uint8_t* input, size_t size,
                              uint8_t* output, size_t capacity);

}  // namespace scorlane

#endif  // SCORLANE_TEXT_LEGACY_TEXT_H_
