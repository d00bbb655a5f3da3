// The named numbers of Standard MIDI Files: status bytes, meta types, the
// controllers that change how a message is read, the time-code bits and the
// header's layout. Reading and writing both take them from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scorlane {

enum StatusByte : uint8_t {
  kNoteOff = 0x80,
  kNoteOn = 0x90,
  kKeyPressure = 0xA0,
  kControlChange = 0xB0,
  kProgramChange = 0xC0,
  kChannelPressure = 0xD0,
  kPitchBend = 0xE0,
  kSystemExclusive = 0xF0,
  kSystemExclusiveEscape = 0xF7,
  kMeta = 0xFF,
};

enum MetaType : uint8_t {
  kMetaSequenceNumber = 0x00,
  kMetaText = 0x01,
  kMetaCopyright = 0x02,
  kMetaTrackName = 0x03,
  kMetaInstrumentName = 0x04,
  kMetaLyric = 0x05,
  kMetaMarker = 0x06,
  kMetaCuePoint = 0x07,
  kMetaProgramName = 0x08,
  kMetaDeviceName = 0x09,
  kMetaLastText = 0x0F,
  kMetaChannelPrefix = 0x20,
  kMetaPort = 0x21,
  kMetaEndOfTrack = 0x2F,
  kMetaSetTempo = 0x51,
  kMetaSmpteOffset = 0x54,
  kMetaTimeSignature = 0x58,
  kMetaKeySignature = 0x59,
  kMetaSequencerSpecific = 0x7F,
};

enum Controller : uint8_t {
  kControllerDataEntry = 6,
  kControllerDataEntryLow = 38,
  kControllerParameterNumberLsb = 100,
  kControllerParameterNumberMsb = 101,
  kControllerOmniOff = 124,  // from here a mono-mode message takes one byte more
  kControllerOmniOn = 125,   // and from here no longer
  kControllerMonoMode = 126,
};

// A time-code offset's first byte: the frame rate in bits 5-6 (24, 25, 29.97,
// 30 frames per second), the hours in bits 0-4; the top bit is 0.
constexpr uint8_t kSmpteRateShift = 5;
constexpr uint8_t kSmpteRateBits = 0x60;
constexpr uint8_t kSmpteHourBits = 0x1F;

// The header chunk: its tag and length, then format, track count and
// division, two bytes each.
constexpr size_t kHeaderFormatAt = 8;
constexpr size_t kHeaderTrackCountAt = 10;
constexpr size_t kHeaderDivisionAt = 12;
constexpr uint32_t kHeaderLength = 6;

// The most tracks a header's two bytes can count.
constexpr int32_t kMaxTracks = 0xFFFF;

// A division with its top bit set counts frames of a time code: the negated
// frame rate in its high byte, ticks per frame in its low byte.
constexpr int32_t kDivisionTimeCode = 0x8000;

// The largest number a variable-length quantity of four bytes holds: the
// longest event data and the largest delta time a file can say.
constexpr uint32_t kMaxVarLen = 0x0FFFFFFF;

}  // namespace scorlane
