#pragma once

#include <string>

// The folder that holds all of the app's files: $VEXMO_HOME when set, else
// $XDG_DATA_HOME/vexmo, else ~/.local/share/vexmo. Every function creates the folder it
// names when it is missing. Read from the environment on each call, so tests can move it.
namespace platform::apphome {

[[nodiscard]] std::string homeDirectory();
[[nodiscard]] std::string documentsDirectory();    // <home>/Documents
[[nodiscard]] std::string libraryDirectory();      // <home>/Library
[[nodiscard]] std::string preferencesDirectory();  // <home>/Library/Preferences
[[nodiscard]] std::string temporaryDirectory();    // <home>/tmp

// Takes the home for this process: an exclusive lock on <home>/.lock (flock), held until
// the process ends and not passed to the programs it starts. False only while another
// process holds it; a lock file that cannot be opened is logged and counts as taken. Once per
// process: a second call would find the home held by the first.
[[nodiscard]] bool lockForThisProcess();

}  // namespace platform::apphome
