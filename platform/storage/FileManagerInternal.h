#pragma once

#include <string>

// Pieces of the file manager that tests reach directly, because the file systems that need
// them are not at hand where tests run.
namespace platform::files::detail {

// The move for file systems whose rename cannot be told not to replace: a file or link is
// linked under its new name (which fails when the name is taken) and then unlinked; a folder
// is renamed onto an empty folder made for it just before, which also fails when the name is
// taken. Same file system only.
[[nodiscard]] bool moveWithoutReplaceFlag(const std::string& source, const std::string& destination);

}  // namespace platform::files::detail
