// The writer without Lua: songs a C++ host fills, written and read back through
// the event walk, and the errors that name where and what.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/event_sink.h"
#include "reader/event_walk.h"
#include "smf/event_kinds.h"
#include "test_bytes.h"
#include "writer/song_writer.h"

namespace scorlane {
namespace {

using K = EventKey;

// The event walk's output as plain lists.
struct Collected {
  // The qualified name is needed because the member function Header below hides the type of the
  // same name inside this struct.
  scorlane::Header header{};
  std::vector<std::vector<EventRecord>> tracks;
  std::vector<std::string> chunkTags;
  std::vector<int32_t> chunksAfter;
  std::vector<EventProblem> problems;

  void Header(const scorlane::Header& h) { header = h; }
  void BeginTrack(int32_t) { tracks.emplace_back(); }
  // Counts on BeginTrack having come first: with tracks still empty, back() would be undefined
  // behaviour.
  void Event(const EventRecord& record) { tracks.back().push_back(record); }
  void EndTrack() {}
  void UnknownChunk(const uint8_t* tag, const uint8_t*, size_t, int32_t tracksBefore) {
    chunkTags.emplace_back(reinterpret_cast<const char*>(tag), kTagSize);
    chunksAfter.push_back(tracksBefore);
  }
  void Problem(EventProblem problem, int32_t, size_t) { problems.push_back(problem); }
};

// The records' data point into `bytes`: keep them while the records are used.
Collected ReadBack(const std::string& bytes) {
  Collected collected;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  EventRecordSink<Collected> sink(collected, data, bytes.size());
  EXPECT_TRUE(WalkEvents(data, bytes.size(), sink));
  return collected;
}

// A failed write is reported here without ending the test, and the caller goes on with the
// result's bytes, which are empty after an error.
std::string Written(const SongEvents& song, const WriteOptions& options = {}) {
  const WriteResult result = WriteSong(song, options);
  EXPECT_TRUE(result.ok) << result.error.message;
  return result.bytes;
}

// A value for each field of a kind that its row takes, each field's its own
// (so that two fields sharing a byte would show): near the top of its range,
// or the forms' own (a frame rate, a power of two, a flag).
void FillFields(const KindSpec& kind, EventFields* event, std::vector<std::string>* texts) {
  for (int i = 0; i < kind.fieldCount; ++i) {
    const FieldSpec& field = kind.fields[i];
    if (field.key == K::kExtra || field.key == K::kBend) continue;  // need a context, or repeat the value
    switch (field.form) {
      case Form::kBytes:
        texts->push_back(std::string("bytes of ") + kind.name);
        event->Set(field.key, texts->back());
        break;
      case Form::kFlag: event->SetFlag(field.key, true); break;
      case Form::kSmpteRate: event->Set(field.key, 29.97); break;
      case Form::kPowerOfTwo: event->Set(field.key, 8); break;
      case Form::kWheel: event->Set(field.key, 16000); break;  // above 16383 is a damaged one
      // Counting down by the field index gives neighbours different values: a range of 0-127
      // yields 126 for field 0 and 125 for field 1. In a range too narrow for that, such as 0-1,
      // the result would not pass low, so low itself is used.
      default: event->Set(field.key, field.high - 1 - i > field.low ? field.high - 1 - i : field.low);
    }
  }
}

TEST(SongWriter, EveryKindReadsBackAsWrittenFromItsRow) {
  // One event of every kind a writer takes, each field near the top of its
  // range: the row's description must agree with the reader's decoding.
  SongEvents song;
  song.tracks.emplace_back();
  std::vector<std::string> texts;
  // With the room reserved, adding up to kEventKindCount texts moves no string, so a pointer taken
  // into an earlier one stays valid until the comparison below.
  texts.reserve(kEventKindCount);
  for (const KindSpec& kind : kKinds) {
    if (kind.kind == EventKind::kEndOfTrack) continue;
    EventFields event(kind.kind);
    event.Set(K::kTime, 0);
    FillFields(kind, &event, &texts);
    // Set after FillFields so that this type replaces whatever value that call chose.
    if (kind.kind == EventKind::kMeta) event.Set(K::kType, 0x60);  // a type no other kind reads
    song.tracks[0].push_back(event);
  }
  const std::string bytes = Written(song);  // the records point into it
  const Collected back = ReadBack(bytes);
  ASSERT_EQ(back.tracks.size(), 1u);
  ASSERT_EQ(back.tracks[0].size(), song.tracks[0].size() + 1);  // and the end added
  EXPECT_TRUE(back.problems.empty());
  for (size_t i = 0; i < song.tracks[0].size(); ++i) {
    const EventFields& given = song.tracks[0][i];
    const EventRecord& record = back.tracks[0][i];
    const KindSpec& kind = SpecOf(given.kind());
    ASSERT_EQ(record.kind, given.kind()) << kind.name;
    for (int f = 0; f < kind.fieldCount; ++f) {
      const FieldSpec& field = kind.fields[f];
      const InputValue& value = given.Get(field.key);
      // Skips what FillFields left unset, such as extra and bend; there is no given value to
      // compare.
      if (value.type == InputValue::Type::kAbsent) continue;
      if (field.form == Form::kBytes) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data), record.size),
                  std::string(reinterpret_cast<const char*>(value.bytes), value.size))
            << kind.name;
      } else {
        // A flag was set as a boolean but reads back as a number, so true is expected as 1. The
        // comparison is exact: a frame rate of 29.97 must return as the same double.
        const double expected = value.type == InputValue::Type::kBoolean ? value.boolean : value.number;
        EXPECT_EQ(FieldNumber(field, record), expected) << kind.name << "." << kEventKeyNames[static_cast<int>(field.key)];
      }
    }
  }
}

TEST(SongWriter, DefaultsEndsTimesAndChunks) {
  SongEvents song;
  song.tracks.push_back({EventFields(EventKind::kNoteOn)
                             .Set(K::kTime, 10).Set(K::kChannel, 2).Set(K::kNoteNumber, 60).Set(K::kVelocity, 90),
                         // No time: the previous event's tick and its delta.
                         EventFields(EventKind::kNoteOff).Set(K::kDelta, 5).Set(K::kChannel, 2).Set(K::kNoteNumber, 60)});
  // The last member is the number of tracks written before the chunk: 0 puts it ahead of the
  // track, and -1 puts it after the last one, which reads back as 1 here.
  song.chunks.push_back(ChunkFields{"XFIH", "abc", 0});
  song.chunks.push_back(ChunkFields{"XFKM", "", -1});
  const Collected back = ReadBack(Written(song));
  EXPECT_EQ(back.header.format, 0);      // one track
  EXPECT_EQ(back.header.division, 480);  // the default resolution
  EXPECT_EQ(back.header.trackCount, 1);
  ASSERT_EQ(back.tracks[0].size(), 3u);
  EXPECT_EQ(back.tracks[0][1].time, 15u);
  EXPECT_EQ(back.tracks[0][1].bytes[1], 0);  // a note-off's velocity defaults to 0
  EXPECT_EQ(back.tracks[0][2].kind, EventKind::kEndOfTrack);
  EXPECT_EQ(back.tracks[0][2].time, 15u);  // at the last event's tick
  EXPECT_EQ(back.chunkTags, (std::vector<std::string>{"XFIH", "XFKM"}));
  EXPECT_EQ(back.chunksAfter, (std::vector<int32_t>{0, 1}));

  SongEvents timeCode;
  timeCode.SetHeader(HeaderKey::kFps, 30);
  timeCode.tracks.resize(2);
  const Collected coded = ReadBack(Written(timeCode));
  EXPECT_EQ(coded.header.format, 1);
  // The high byte is -30 as an 8-bit two's complement number, 226, and the low byte is the ticks
  // per frame, 40 when none are given: 226 * 256 + 40 = 57896.
  EXPECT_EQ(coded.header.division, (256 - 30) * 256 + 40);
}

TEST(SongWriter, RunningStatusLeavesRepeatedStatusesOut) {
  SongEvents song;
  // Every note shares kind and channel, so the second has the same status byte as the first and
  // running status can drop it.
  const auto note = [](double key) {
    return EventFields(EventKind::kNoteOn).Set(K::kTime, 0).Set(K::kChannel, 0).Set(K::kNoteNumber, key).Set(K::kVelocity, 1);
  };
  song.tracks.push_back({note(60), note(61)});
  WriteOptions running;
  running.runningStatus = true;
  // The one byte saved is the second note's status; the first must stay, as nothing precedes it to
  // repeat.
  EXPECT_EQ(Written(song).size(), Written(song, running).size() + 1);
}

struct ErrorCase {
  const char* name;
  SongEvents song;
  // Both count from 1; 0 in both means the error lies in the header or a chunk, not in an event.
  int32_t track, event;
  // Null when no single field is at fault, as for a pitch bend given neither value nor bend.
  const char* field;
  const char* message;
};

SongEvents OneEvent(const EventFields& event) {
  SongEvents song;
  song.tracks.push_back({event});
  return song;
}

TEST(SongWriter, ErrorsSayWhereAndWhat) {
  // Has no velocity, so a case can add a valid one, a bad one or none at all.
  const auto noteOn = [] { return EventFields(EventKind::kNoteOn).Set(K::kTime, 0).Set(K::kChannel, 0).Set(K::kNoteNumber, 60); };
  SongEvents badHeader;
  // The division's top bit marks time code, which leaves 15 bits, at most 32767, for ticks per
  // quarter note.
  badHeader.SetHeader(HeaderKey::kResolution, 40000);
  SongEvents twoTracks;
  twoTracks.tracks.resize(2);
  twoTracks.tracks[1].push_back(noteOn().Set(K::kVelocity, 64));
  twoTracks.tracks[1].push_back(noteOn().Set(K::kVelocity, 64).Set(K::kTime, -1));
  SongEvents badChunk;
  // A reader would take a chunk with this tag for a track, so the writer refuses it.
  badChunk.chunks.push_back(ChunkFields{"MTrk", "", -1});
  std::vector<ErrorCase> cases = {
      {"a velocity above a byte", OneEvent(noteOn().Set(K::kVelocity, 256)), 1, 1, "velocity",
       "velocity 256 is not 0-127"},
      {"a missing velocity", OneEvent(noteOn()), 1, 1, "velocity", "velocity is nil, not a number"},
      {"a text that is a number", OneEvent(EventFields(EventKind::kLyric).Set(K::kText, 5)), 1, 1,
       "text", "text is number, not a string"},
      {"a second event before the first", twoTracks, 2, 2, "time", "time -1 is not 0-4294967295"},
      {"a bend without its value", OneEvent(EventFields(EventKind::kPitchBend).Set(K::kChannel, 0)), 1, 1,
       nullptr, "value (0-16383) or bend (-8192-8191) is missing"},
      {"a rate no time code has", OneEvent(EventFields(EventKind::kSmpteOffset).Set(K::kRate, 26).Set(K::kHours, 1)
                                               .Set(K::kMinutes, 0).Set(K::kSeconds, 0).Set(K::kFrames, 0).Set(K::kSubframes, 0)),
       1, 1, "rate", "rate is not 24, 25, 29.97 or 30"},
      {"an extra byte off mono mode", OneEvent(EventFields(EventKind::kControlChange).Set(K::kChannel, 0)
                                                   .Set(K::kController, 7).Set(K::kValue, 1).Set(K::kExtra, 1)),
       1, 1, "extra", "extra is written only by controller 126 while omni is off (after controller 124)"},
      {"a header's resolution", badHeader, 0, 0, "resolution", "header: resolution 40000 is not 0-32767"},
      {"a chunk tagged as a track", badChunk, 0, 0, "tag", "chunk 1: tag is not 4 printable characters other than MTrk"},
  };
  for (const ErrorCase& c : cases) {
    const WriteResult result = WriteSong(c.song);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_TRUE(result.bytes.empty()) << c.name;
    EXPECT_EQ(result.error.track, c.track) << c.name;
    EXPECT_EQ(result.error.event, c.event) << c.name;
    EXPECT_STREQ(result.error.field, c.field) << c.name;
    EXPECT_STREQ(result.error.message, c.message) << c.name;
  }
  // The extra 48 bytes hold the place put before the message; two ten-digit numbers in "track N,
  // event N: " take 36.
  char sentence[kWriteMessageSize + 48];
  DescribeWriteError(WriteSong(cases[0].song).error, sentence);
  EXPECT_STREQ(sentence, "track 1, event 1: velocity 256 is not 0-127");
}

TEST(SongWriter, DamagedDataBytesAreWrittenAs127) {
  // 200 and 255 fit a byte but not a data byte, whose top bit must be clear, so they become 127;
  // 256 is an error, as the velocity case above shows.
  SongEvents song = OneEvent(EventFields(EventKind::kNoteOn).Set(K::kTime, 0).Set(K::kChannel, 0)
                                 .Set(K::kNoteNumber, 200).Set(K::kVelocity, 255));
  // As two 7-bit halves this is 200 and 5. Only the high half is out of range, so it alone becomes
  // 127 and the 5 stays: 127 * 128 + 5 = 16261.
  song.tracks[0].push_back(EventFields(EventKind::kPitchBend).Set(K::kTime, 0).Set(K::kChannel, 0).Set(K::kValue, 200 * 128 + 5));
  const Collected back = ReadBack(Written(song));
  EXPECT_EQ(back.tracks[0][0].bytes[0], 127);
  EXPECT_EQ(back.tracks[0][0].bytes[1], 127);
  EXPECT_EQ(back.tracks[0][1].value, 127u * 128 + 5);
}

}  // namespace
}  // namespace scorlane
