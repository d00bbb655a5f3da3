// A song's sounding events in the order they are played, each at the audio
// frame it falls on: the channel messages and system exclusive messages of
// every track, timed by the song's tempo map as the Lua helpers time it, so
// that what is heard at a second is what a game draws at that second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scorlane {

struct ScheduledEvent {
  uint64_t frame;     // frames from the start of the song at the output's rate
  uint32_t sysExAt;   // system exclusive: where its bytes start in Schedule::sysEx
  uint32_t sysExSize;
  uint16_t track;     // counted from 1, as the song table counts them
  uint8_t status;     // 0x80-0xEF with the channel, or 0xF0
  uint8_t data1;
  uint8_t data2;
};

struct Schedule {
  std::vector<ScheduledEvent> events;  // by frame; at one frame, by track, then as read
  std::string sysEx;                   // the system exclusive bodies, without F0 and F7
  int32_t trackCount = 0;
  uint64_t endFrame = 0;  // the frame of the last event
};

enum class SongError : int;

enum class ScheduleError {
  kNone,
  kNoSong,        // the bytes do not load as a song: `*songError` says why
  kNoTickLength,  // the division gives a tick no length (0, or 0 ticks per frame)
};

// Builds the schedule of the MIDI file in the `size` bytes at `bytes`, at
// `rate` frames per second. Throws std::bad_alloc when memory runs out.
ScheduleError BuildSchedule(const uint8_t* bytes, size_t size, double rate, Schedule* schedule,
                            SongError* songError);

}  // namespace scorlane
