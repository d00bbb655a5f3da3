// How the song table reads the numbers of a file: the arithmetic its values
// come from, kept as stored songs and their users expect it. Each is mirrored
// in Lua by lua/scorlane/tempo.lua and lua/scorlane/fromsong.lua, which work
// back from a song table to the bytes that read as it.
#pragma once

#include <cstdint>

namespace scorlane {

// Metas are read at fixed places after their 0xFF status byte, whatever
// their length field says: the type at +1, the length at +2, the content
// from +3 (where a one-byte length puts it).
constexpr int kMetaLengthAt = 2;
constexpr int kMetaTempoByteCountAt = 2;  // a tempo's length byte, read as its count of bytes
constexpr int kMetaContentAt = 3;

// Quarter notes per minute for a tempo of `microseconds` per quarter note, cut
// (not rounded) to three decimals: 500000 gives 120, 666667 gives 89.999.
// Tempos under 28 microseconds, and 0, give 2147483.647: the thousandths
// must fit a signed 32-bit integer.
double TempoToBpm(uint32_t microseconds);

// A pitch bend's value from its two data bytes: the high byte shifted by
// eight bits, not seven, and the sum halved (cut towards zero), so that
// bends span -8192 to 8127.
constexpr int32_t BendValue(uint8_t low, uint8_t high) {
  return ((high * 256 + low) - 16384) / 2;
}

// A bend's pitch in semitones: its value as a fraction of 8192 of the bend
// range in force (whole semitones, set by data entry).
constexpr double kBendUnit = 0.0001220703125;  // 1 / 8192
constexpr double BendPitch(int32_t value, int32_t bendRange) {
  return value * kBendUnit * bendRange;
}

// A meter's denominator from its stored power of two, the shift taken modulo
// 32 so that every byte gives a defined signed 32-bit value (2^31 reads as
// -2147483648).
constexpr int32_t MeterDenominator(uint8_t power) {
  return static_cast<int32_t>(uint32_t{1} << (power % 32));
}

}  // namespace scorlane
