// Why a file, or a block of bytes, gives no song: a sentence for a person,
// built only once a load has failed, so a load that works pays nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reader/song.h"

namespace scorlane {

constexpr size_t kReasonSize = 320;

// Writes into `out` why a load ended with `code`. `fileName` is the file's
// name, or null for bytes held by the caller; `bytes` and `size` are what was
// read (null and 0 when nothing was). Allocates nothing; never throws.
// "songs/x.mid: No such file or directory", "is not a Standard MIDI File (it
// does not start with MThd)".
void DescribeLoadFailure(const char* fileName, SongError code, const uint8_t* bytes, size_t size,
                         char (&out)[kReasonSize]) noexcept;

}  // namespace scorlane
