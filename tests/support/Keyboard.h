#pragma once

#include <string_view>

#include "platform/ui/TextField.h"

namespace testsupport {

// What a person's keyboard does to the field that is being edited.

// Empties the field key by key, then types `text`.
inline void retype(platform::TextField& field, std::string_view text) {
  while (!field.text().empty()) field.deleteBackward();
  field.insertText(text);
}

}  // namespace testsupport
