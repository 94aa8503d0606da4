#pragma once

#include <string>

#include "platform/base/Value.h"

namespace platform {

enum class Comparison { Equal, NotEqual };

// A query's condition on one stored property: the property's declared name, a comparison and
// a value of the property's type, given as a value and never parsed from text. Null compares
// like any other value: "equal to null" matches null strings, "not equal to a text" matches
// them too.
struct Predicate {
  std::string property;
  Comparison comparison = Comparison::Equal;
  Value value;
};

}  // namespace platform
