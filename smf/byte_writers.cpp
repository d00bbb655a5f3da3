/*
 * Builds numbers byte by byte with shifts, so the machine's own byte order plays no part.
 */
#include "smf/byte_writers.h"

namespace scorlane {

void AppendVarLen(std::string* out, uint32_t value) {
  char bytes[4];
  int count = 0;
  // Groups come lowest first and are appended backwards: 200 gives 0x48, 0x01, written as 0x81
  // 0x48. Zero still takes one byte.
  do {
    bytes[count++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0 && count < 4);
  while (count > 1) out->push_back(static_cast<char>(bytes[--count] | 0x80));
  out->push_back(bytes[0]);
}

void AppendBigEndian(std::string* out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutBigEndian32(std::string* out, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
}

}  // namespace scorlane
