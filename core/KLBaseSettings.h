#pragma once

#include "platform/kits/Form.h"

// The base of every settings object: a form whose properties are declared for key-value
// coding, so that they can be stored, observed and shown in a settings form by name.
class KLBaseSettings : public platform::forms::Form {
 protected:
  KLBaseSettings() = default;
};
