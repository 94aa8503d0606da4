#pragma once

#include <string>

namespace platform {

enum class Key { Character, Return, Backspace, Delete, Left, Right, Home, End, Escape };

// A key pressed on the keyboard, as the window hands it to its first responder: a typed
// text (Key::Character), or an editing key; with the modifiers held. Escape goes first to
// what is presented in front (ViewController::performEscape()). A plain value.
struct KeyPress {
  Key key = Key::Character;
  std::string text{};
  bool shift = false;
  bool control = false;
};

}  // namespace platform
