/*
 * Builds MIDI files byte by byte and turns them into loaded songs. Hex reads dumps into bytes, the
 * chunk helpers put tags and big-endian lengths before them, and SmfFile joins the chunks behind a
 * header. LoadTrackEvents wraps bare events this way and hands them to LoadBytes, which writes
 * them through a TempDir because a Song is built from a path.
 */
#include "tests/test_bytes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace scorlane::testing {

Bytes Hex(const std::string& text) {
  Bytes bytes;
  size_t i = 0;
  auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad hex digit in: " + text);
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\n' || c == '\t') {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '\'') {
      // Quoted text is taken whole, so '#' and spaces in it are plain bytes, but it cannot hold a
      // quote itself. The search starts one past the opening quote, or it would find that one.
      const size_t close = text.find('\'', i + 1);
      if (close == std::string::npos) throw std::invalid_argument("unclosed quote in: " + text);
      bytes.insert(bytes.end(), text.begin() + static_cast<long>(i) + 1,
                   text.begin() + static_cast<long>(close));
      i = close + 1;
    } else {
      // The two digits must stand side by side: "9 0" throws in digit, which is given the space. A
      // lone last digit is refused here, before text[i + 1] is read.
      if (i + 1 >= text.size()) throw std::invalid_argument("odd hex digits in: " + text);
      bytes.push_back(static_cast<uint8_t>(digit(c) * 16 + digit(text[i + 1])));
      i += 2;
    }
  }
  return bytes;
}

Bytes VarLen(uint32_t value) {
  Bytes bytes{static_cast<uint8_t>(value & 0x7F)};
  // Groups of seven bits go in front, lowest first, with the top bit set on all but the last byte:
  // 200 (0xC8) gives 48, then 81 before it. Zero still gives one byte.
  while ((value >>= 7) != 0) {
    bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  }
  return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

namespace {
// `count` must be at most 4, since shifting a uint32_t by 32 bits or more is undefined. 96 in two
// bytes gives 00 60.
Bytes BigEndian(uint32_t value, int count) {
  Bytes bytes;
  for (int i = count - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}
}  // namespace

Bytes TrackChunkWithLength(uint32_t length, const Bytes& events) {
  return Hex("'MTrk'") + BigEndian(length, 4) + events;
}

Bytes TrackChunk(const Bytes& events) {
  return TrackChunkWithLength(static_cast<uint32_t>(events.size()), events);
}

Bytes Header(uint16_t format, uint16_t trackCount, uint16_t division) {
  return Hex("'MThd' 00 00 00 06") + BigEndian(format, 2) + BigEndian(trackCount, 2) +
         BigEndian(division, 2);
}

Bytes SmfFile(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
  Bytes file = Header(format, static_cast<uint16_t>(tracks.size()), division);
  for (const Bytes& track : tracks) file = file + track;
  return file;
}

namespace {
// Tests write many small files: memory-backed /dev/shm is much faster than a disk.
std::filesystem::path TempRoot() {
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}
}  // namespace

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        TempRoot() / ("scorlane-test-" + std::to_string(random()) + std::to_string(attempt));
    // False means that the folder exists already, so another name is drawn; other failures throw
    // from here.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failure without throwing, which would end the process
  // from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  const std::string file = path_ + "/" + name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file);
  return file;
}

std::unique_ptr<Song> LoadBytes(const Bytes& bytes) {
  // The folder goes away on return, after the Song's constructor has run, so the Song outlives its
  // file.
  TempDir dir;
  return std::make_unique<Song>(dir.Write("song.mid", bytes).c_str());
}

std::unique_ptr<Song> LoadTrackEvents(const Bytes& events) {
  return LoadBytes(SmfFile(0, 96, {TrackChunk(events)}));
}

// The delta times add up to the ticks noted below: the chord is released at 60 (3c), the HOPO runs
// from 120 to 180, and 82 2c (2 * 128 + 44 = 300) leads to 480.
Bytes ChartSong() {
  return SmfFile(
      1, 480,
      {TrackChunk(Hex("00 ff 51 03 07 a1 20 00 ff 58 04 04 02 18 08 00 ff 2f 00")),
       TrackChunk(Hex("00 ff 03 0b 'PART GUITAR'"
                      " 00 90 60 64 00 90 61 64 00 90 74 64"  // a chord, under star power
                      " 3c 80 60 00 00 80 61 00 3c 90 62 64 3c 80 62 00"  // a HOPO at 120
                      " 82 2c 80 74 00 00 90 63 64 3c 80 63 00"  // a strum at 480
                      " 3c f0 08 'PS' 00 00 03 04 01 f7 00 90 64 64"  // a tap at 600
                      " 3c 80 64 00 00 f0 08 'PS' 00 00 03 04 00 f7"
                      " 82 2c 90 60 64 3c 80 60 00"  // a strum at 960
                      " 00 90 65 64 00 ff 2f 00")),  // a note that never ends
       TrackChunk(Hex("00 ff 03 0a 'PART DRUMS' 00 ff 01 0f '[mix 3 drums0d]'"
                      " 00 90 6e 64 00 90 61 64 3c 80 61 00 00 80 6e 00 00 ff 2f 00")),
       TrackChunk(Hex("00 ff 03 0b 'PART VOCALS' 00 ff 05 03 'La-' 00 90 3c 64"
                      " 81 70 80 3c 00 00 ff 2f 00")),
       TrackChunk(Hex("00 ff 03 06 'EVENTS' 00 ff 01 0f '[section intro]' 00 ff 2f 00"))});
}

}  // namespace scorlane::testing
