// A C++ host that writes a song without Lua: a track name and a C major
// chord, saved to the file named on the command line.
#include <cstdio>
#include <vector>

#include <scorlane/writer/song_writer.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s out.mid\n", argv[0]);
    return 2;
  }
  using scorlane::EventFields;
  using scorlane::EventKind;
  using Key = scorlane::EventKey;
  scorlane::SongEvents song;
  song.SetHeader(scorlane::HeaderKey::kResolution, 96);
  std::vector<EventFields> track = {
      EventFields(EventKind::kTrackName).Set(Key::kTime, 0).Set(Key::kText, "Piano"),
      EventFields(EventKind::kTempo).Set(Key::kTime, 0).Set(Key::kTempo, 500000),
  };
  for (int key : {60, 64, 67}) {
    track.push_back(EventFields(EventKind::kNoteOn)
                        .Set(Key::kTime, 0).Set(Key::kChannel, 0).Set(Key::kNoteNumber, key)
                        .Set(Key::kVelocity, 100));
  }
  // The three note-offs share time 192, twice the resolution of 96, so the chord lasts two quarter
  // notes.
  for (int key : {60, 64, 67}) {
    track.push_back(EventFields(EventKind::kNoteOff)
                        .Set(Key::kTime, 192).Set(Key::kChannel, 0).Set(Key::kNoteNumber, key));
  }
  song.tracks.push_back(track);

  // The whole song is encoded in memory before the output file is opened, so a song that cannot be
  // written leaves an existing file untouched.
  const scorlane::WriteResult result = scorlane::WriteSong(song);
  if (!result.ok) {
    char sentence[scorlane::kWriteMessageSize + 48];
    scorlane::DescribeWriteError(result.error, sentence);
    std::fprintf(stderr, "%s\n", sentence);
    return 1;
  }
  // Binary mode keeps the bytes as they are on platforms that translate line endings.
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 1;
  const bool written = std::fwrite(result.bytes.data(), 1, result.bytes.size(), file) == result.bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // also flushes buffered bytes, so its failure counts as a failed save.
  return std::fclose(file) == 0 && written ? 0 : 1;
}
