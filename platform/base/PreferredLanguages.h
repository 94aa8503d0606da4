#pragma once

#include <string>
#include <vector>

namespace platform {

// The user's languages as tags, most preferred first ("en-GB", "fr"), from the first of
// LANGUAGE (a ":"-separated list), LC_ALL, LC_MESSAGES and LANG that is set and not empty.
// Codesets and modifiers are dropped ("de_DE.UTF-8@euro" is "de-DE"); the "C" and "POSIX"
// locales and entries that are not tags are skipped; {"en"} when nothing is left. Read
// afresh on every call; safe from any thread.
[[nodiscard]] std::vector<std::string> preferredLanguages();

}  // namespace platform
