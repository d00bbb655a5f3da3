// Byte-level writers for Standard MIDI File data, the inverse of the reader's
// byte readers: numbers into a growing string of bytes.
#pragma once

#include <cstdint>
#include <string>

namespace scorlane {

// Appends a variable-length quantity: seven bits per byte, most significant
// first, every byte but the last with its top bit set. `value` is at most
// 2^28 - 1, which four bytes hold.
void AppendVarLen(std::string* out, uint32_t value);

// Appends the low `count` bytes of `value`, most significant first.
void AppendBigEndian(std::string* out, uint32_t value, int count);

// Writes `value` as 4 big-endian bytes at `at`, over bytes already there.
void PutBigEndian32(std::string* out, size_t at, uint32_t value);

}  // namespace scorlane
