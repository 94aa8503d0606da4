#pragma once

#include <string>

namespace platform {

class KeyedArchiver;

// An object that can be archived: it writes its state by key into a KeyedArchiver, and is
// made again by the factory registered under its class name with
// KeyedUnarchiver::registerClass.
class Coding {
 public:
  virtual ~Coding() = default;

  // The name its factory is registered under.
  [[nodiscard]] virtual std::string classNameForArchiver() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

}  // namespace platform
