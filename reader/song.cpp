/*
 * Brings a Standard MIDI File into memory, or takes the caller's bytes, and parses it into tracks.
 * Load and the byte constructor both end in Parse, whose result goes through SetError. Parse reads
 * the header, which sets the track count and the first search offset, then finds each declared
 * chunk, and reads events only when all of them are there.
 */
#include "reader/song.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "smf/chunks.h"
#include "reader/file_system.h"

namespace scorlane {

const char* SongErrorMessage(SongError code) {
  switch (code) {
    case SongError::kNone: return "";
    case SongError::kFileSize: return "Can't get size of file.";
    case SongError::kAllocation: return "Failed to allocate memory. ( data load )";
    case SongError::kOpen: return "Can't open file.";
    case SongError::kNotSmf: return "This file is not a SMF file.";
    case SongError::kMissingTrack: return "This file is invalid SMF file.";
  }
  return "";
}

SongError LoadFileBytes(const char* fileName, std::unique_ptr<uint8_t[]>* buffer, size_t* size) {
  if (fileName == nullptr) return SongError::kFileSize;
  const int64_t fileSize = QueryFileSize(fileName);
  if (fileSize < 0 || !IsLoadableSize(static_cast<uint64_t>(fileSize))) return SongError::kFileSize;
  // The non-throwing new lets a failed allocation come back as kAllocation instead of an
  // exception.
  buffer->reset(new (std::nothrow) uint8_t[static_cast<size_t>(fileSize)]);
  if (!*buffer) return SongError::kAllocation;
  // The file is opened again by name, so it can fail here although its size was just read; `*size`
  // is then left unset.
  const int64_t bytesRead = ReadWholeFile(fileName, buffer->get(), static_cast<size_t>(fileSize));
  if (bytesRead < 0) return SongError::kOpen;
  // Only what was read is parsed: a file that shrank since its size was taken
  // leaves the rest of the buffer unread.
  *size = static_cast<size_t>(bytesRead);
  return SongError::kNone;
}

// 2147483647 bytes still pass; one more is refused.
bool IsLoadableSize(uint64_t size) { return size > 0 && size <= INT32_MAX; }

Song::Song(const char* fileName) { Load(fileName); }

Song::Song(const uint8_t* data, size_t size) {
  if (data == nullptr || !IsLoadableSize(size)) {
    SetError(SongError::kFileSize);
    return;
  }
  // `buffer` stays empty here, as the caller keeps ownership.
  bytes = data;
  bufferSize = size;
  SetError(Parse());
}

SongError Song::SetError(SongError code) {
  errorCode = code;
  std::snprintf(errorText, kErrorTextSize, "%s", SongErrorMessage(code));
  return code;
}

void Song::Load(const char* fileName) {
  const SongError loaded = LoadFileBytes(fileName, &buffer, &bufferSize);
  if (loaded != SongError::kNone) {
    SetError(loaded);
    return;
  }
  bytes = buffer.get();
  SetError(Parse());
}

SongError Song::Parse() {
  tempoChanges.clear();
  meterChanges.clear();
  tracks.clear();
  tempoCount = 0;
  meterCount = 0;
  trackCount = 0;

  const SongError header = ReadHeader();
  if (header != SongError::kNone) return header;

  // The declared count is only a claim, so the reservation is capped by how many 8-byte chunk
  // headers fit: a 100-byte file declaring 5000 tracks reserves 12.
  tracks.reserve(static_cast<size_t>(trackCount) <= bufferSize / kChunkHeaderSize
                     ? static_cast<size_t>(trackCount)
                     : bufferSize / kChunkHeaderSize);
  for (int32_t i = 0; i < trackCount; ++i) {
    if (!ReadTrackChunk(trackOffset)) {
      // With five tracks declared and three found, the count becomes 3, and no events have been
      // parsed.
      trackCount = i;
      return SongError::kMissingTrack;
    }
  }
  ParseTracks();
  return SongError::kNone;
}

SongError Song::ReadHeader() {
  if (!IsMidiFile(bytes, bufferSize)) return SongError::kNotSmf;
  const Header header = ReadHeaderChunk(bytes, bufferSize);
  format = header.format;
  trackCount = header.trackCount;
  division = header.division;
  trackOffset = header.firstChunk;
  return SongError::kNone;
}

bool Song::ReadTrackChunk(size_t start) {
  TrackChunk chunk;
  if (!FindTrackChunk(bytes, bufferSize, start, &chunk)) return false;
  Track track;
  // The chunk may begin a little after `start`, so the data is placed from where it was found.
  track.data = bytes + chunk.at + kChunkHeaderSize;
  track.length = chunk.length;
  tracks.push_back(std::move(track));
  trackOffset = chunk.next;
  return true;
}

// Tracks are parsed in file order into shared tempo and meter lists. If the first adds two tempos
// and the second three, the list holds five and tempoCount stays 2.
void Song::ParseTracks() {
  for (size_t i = 0; i < tracks.size(); ++i) {
    Track& track = tracks[i];
    ParseTrackEvents(track);
    track.noteCount = static_cast<int32_t>(track.notes.size());
    track.pitchBendCount = static_cast<int32_t>(track.pitchBends.size());
    // The tempo and meter maps are the first track's: in a format-1 file that is
    // the conductor track. Later tracks' entries stay in the lists, unreported.
    if (i == 0) {
      tempoCount = static_cast<int32_t>(tempoChanges.size());
      meterCount = static_cast<int32_t>(meterChanges.size());
    }
  }
}

void Song::GetTrack(size_t index, Track& copy) const { copy = tracks[index]; }

}  // namespace scorlane
