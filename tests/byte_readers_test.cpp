/*
 * Checks three readers of MIDI file data against tables of bytes: variable-length numbers,
 * big-endian numbers and length-prefixed text. Each test passes a row's bytes as a begin and an
 * end pointer and compares both the return value and the output. The output starts as a marker,
 * which a failed read must leave in place.
 */
#include "smf/byte_readers.h"

#include <gtest/gtest.h>

#include "tests/test_bytes.h"

namespace scorlane::testing {
namespace {

// Each byte gives its low seven bits, highest group first, and a set top bit announces another
// byte: c0 00 is 0x40 shifted left by seven, 8192. The return value is the number of bytes the
// field counts for, and 0 means failure.
TEST(ReadVarLen, Cases) {
  struct Case {
    const char* hex;
    uint32_t value;
    int count;  // 0: cut off
  } const cases[] = {
      {"00", 0, 1},
      {"7f", 127, 1},
      {"81 00", 128, 2},
      {"c0 00", 8192, 2},
      {"ff 7f", 16383, 2},
      {"81 80 00", 16384, 3},
      {"ff ff 7f", 0x1FFFFF, 3},
      {"81 80 80 00", 0x200000, 4},
      {"ff ff ff 7f", 0x0FFFFFFF, 4},
      {"80 80 80 80", 0, 5},  // four continuation bytes count as five
      {"ff ff ff ff", 0x0FFFFFFF, 5},
      {"81 00 ff", 128, 2},  // stops at the first byte below 0x80
      {"", 0, 0},
      {"81", 0, 0},
      {"ff ff ff", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const Bytes bytes = Hex(c.hex);
    // A marker that no row expects as its value, so a write on failure shows.
    uint32_t value = 12345;
    EXPECT_EQ(ReadVarLen(bytes.data(), bytes.data() + bytes.size(), &value), c.count);
    EXPECT_EQ(value, c.count == 0 ? 12345u : c.value);
  }
}

// 07 a1 20 is 7 * 65536 + 161 * 256 + 32 = 500000. A count of zero or below succeeds with 0, while
// too few bytes fail and leave the output alone.
TEST(ReadBigEndian, Cases) {
  struct Case {
    const char* hex;
    int count;
    bool ok;
    uint32_t value;
  } const cases[] = {
      {"07 a1 20", 3, true, 500000},
      {"01 e0", 2, true, 480},
      {"12 34 56 78 9a", 5, true, 0x3456789a},  // the earliest byte is pushed out
      {"ff", 0, true, 0},
      {"ff", -3, true, 0},
      {"07 a1", 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const Bytes bytes = Hex(c.hex);
    uint32_t value = 7;
    EXPECT_EQ(ReadBigEndian(bytes.data(), bytes.data() + bytes.size(), c.count, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 7u);
  }
}

// A readable length that runs past the data is cut to what is there; only an unreadable length is
// a failure. In the last row four bytes count as a five-byte length, which would put the text one
// past the end, and the result must be empty.
TEST(ReadMetaText, Cases) {
  struct Case {
    const char* what;
    Bytes bytes;  // from the length field on
    bool ok;
    std::string text;
  } const cases[] = {
      {"plain", Hex("05 'Hello' 00"), true, "Hello"},
      {"empty", Hex("00 'x'"), true, ""},
      {"cut at the first zero byte", Hex("07 'La' 00 'la' 00 00"), true, "La"},
      {"bytes pass through unchanged", Hex("04 82 a0 e3 81"), true, "\x82\xa0\xe3\x81"},
      {"two-byte length", VarLen(130) + Bytes(130, 'a'), true, std::string(130, 'a')},
      {"a length past the end keeps what is there", Hex("7f 'abc'"), true, "abc"},
      {"a length field cut off", Hex("81"), false, "unchanged"},
      {"no length field", Bytes{}, false, "unchanged"},
      {"five-byte length at the very end", Hex("80 80 80 80"), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "unchanged";
    EXPECT_EQ(ReadMetaText(c.bytes.data(), c.bytes.data() + c.bytes.size(), &text), c.ok);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace scorlane::testing
