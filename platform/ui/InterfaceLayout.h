#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class View;

// What an interface layout connects its outlets to when it is loaded with an owner.
class InterfaceLayoutOwner {
 public:
  virtual ~InterfaceLayoutOwner() = default;
  // The layout's object for the outlet `name`; an owner ignores names it does not have.
  virtual void connectOutlet(std::string_view name, const std::shared_ptr<View>& object) = 0;
};

// The stand-in for interface files: layouts built in code and registered under the file's
// name, which loading builds afresh each time. The registry is process-wide and thread-safe
// (layouts register as the program loads); loading is main-thread only.
class InterfaceLayout {
 public:
  // What a layout's builder names its outlets through while it builds.
  class Outlets {
   public:
    void connect(std::string name, std::shared_ptr<View> object);

   private:
    friend class InterfaceLayout;
    std::vector<std::pair<std::string, std::shared_ptr<View>>> connections_;
  };

  // Makes the layout's objects and names its outlets; answers the top-level objects.
  using Builder = std::function<std::vector<std::shared_ptr<View>>(Outlets& outlets)>;

  // A later registration under the same name replaces the earlier one.
  static void registerLayout(std::string name, Builder builder);

  // Registers a layout when the program loads: a constant of this type beside the class.
  struct Registration {
    Registration(std::string name, Builder builder) { registerLayout(std::move(name), std::move(builder)); }
  };

  // Builds the layout `name`, connects its outlets to `owner` (when there is one), then
  // tells every object it made, the views inside the top-level ones too, awakeFromNib().
  // Answers the top-level objects; none (logged) for a name that has no layout.
  [[nodiscard]] static std::vector<std::shared_ptr<View>> loadNamed(std::string_view name,
                                                                    InterfaceLayoutOwner* owner);
};

}  // namespace platform
