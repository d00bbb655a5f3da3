// Legacy texts decoded by iconv.
#include <iconv.h>

#include <cerrno>

#include "text/legacy_text.h"

namespace scorlane {

DecodeResult DecodeLegacyText(const LegacyEncoding& encoding, const uint8_t* input, size_t size,
                              uint8_t* output, size_t capacity) {
  iconv_t converter = iconv_open("UTF-8", encoding.iconvName);
  if (converter == reinterpret_cast<iconv_t>(-1)) return {DecodeStatus::kUnavailable, 0};
  // iconv's interface takes char* for its input, which it does not change.
  char* in = const_cast<char*>(reinterpret_cast<const char*>(input));
  size_t inLeft = size;
  char* out = reinterpret_cast<char*>(output);
  size_t outLeft = capacity;
  DecodeStatus status = DecodeStatus::kDecoded;
  // Moves the pointers and counts along as it converts. The call with null input below then writes
  // out what the converter still holds back, which would otherwise be missing from the end.
  if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
    // E2BIG means that the output is full; a bad sequence (EILSEQ) or one cut off at the end
    // (EINVAL) counts as invalid text.
    status = errno == E2BIG ? DecodeStatus::kOutputTooSmall : DecodeStatus::kInvalid;
  } else if (iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
    status = errno == E2BIG ? DecodeStatus::kOutputTooSmall : DecodeStatus::kInvalid;
  }
  // errno has been turned into a status by now, so closing may change it.
  iconv_close(converter);
  return {status, status == DecodeStatus::kDecoded ? capacity - outLeft : 0};
}

}  // namespace scorlane
