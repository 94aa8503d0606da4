#pragma once

#include <string>
#include <string_view>

// Whole-file reads and atomic whole-file writes, for the storage classes that keep their
// state in one file each. Blocking; callable from any thread.
namespace platform::files {

// What went wrong: the errno and a sentence naming the step and the path.
struct FileFailure {
  int errorNumber = 0;
  std::string description;
};

[[nodiscard]] bool readWholeFile(const std::string& path, std::string& contents,
                                 FileFailure& failure);

// Writes a temporary file beside `path` (mode 0600), flushes it to the disk, renames it over
// `path` and flushes the folder, so that a crash leaves the old file or the new one, never
// half of one. On failure the temporary file is gone and `path` is as it was, unless only
// the folder's flush failed (the new file is then in place but maybe not yet durable).
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view contents,
                                       FileFailure& failure);

}  // namespace platform::files
