// Saving a file whole or not at all. One implementation per platform.
#pragma once

#include <string>

namespace scorlane {

// Writes `bytes` to a new file in the folder of `path`, then renames it over
// `path` only when every byte is written and flushed: a failure (a folder that
// cannot be written, a full disk) leaves the old file as it was, and removes
// the new one. Returns false with a message in *error on failure.
bool SaveFileAtomically(const char* path, const std::string& bytes, std::string* error);

}  // namespace scorlane
