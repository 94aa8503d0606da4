#pragma once

#include "platform/runtime/KeyValueCoding.h"

// The base of every settings object: its properties are declared for key-value coding, so
// that they can be stored, observed and shown in a settings form by name.
class KLBaseSettings : public platform::KeyValueCoding {
 protected:
  KLBaseSettings() = default;
};
