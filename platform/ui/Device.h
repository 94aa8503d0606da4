#pragma once

#include <atomic>
#include <string>

namespace platform {

enum class UserInterfaceIdiom { Phone, Pad };

// The device the app runs on: a phone unless a test says otherwise. One per process, made on
// first use and never destroyed. Safe from any thread (the idiom is atomic, so a screen's
// size can be read anywhere).
class Device {
 public:
  [[nodiscard]] static Device& currentDevice();

  [[nodiscard]] UserInterfaceIdiom userInterfaceIdiom() const { return idiom_.load(); }
  // Set once before launch by the program (its --device), and by tests that look at the
  // pad's screens.
  void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_.store(idiom); }
  // "Phone" or "Tablet", after the idiom.
  [[nodiscard]] std::string model() const;
  // "Linux".
  [[nodiscard]] std::string systemName() const;
  // "11.0".
  [[nodiscard]] std::string systemVersion() const;

  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

 private:
  Device() = default;

  std::atomic<UserInterfaceIdiom> idiom_{UserInterfaceIdiom::Phone};
};

}  // namespace platform
