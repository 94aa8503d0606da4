#pragma once

#include <atomic>
#include <string>

namespace platform {

enum class UserInterfaceIdiom { Phone, Pad };
// Which way up the person holds the device.
enum class DeviceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

// The device the app runs on: a phone held upright unless a test says otherwise. One per
// process, made on first use and never destroyed. Safe from any thread (the idiom and the
// orientation are atomic, so a screen's size can be read anywhere), but for rotating.
class Device {
 public:
  // Posted on the main thread, with the device as object, after the orientation changed,
  // once generating has begun.
  static constexpr const char* orientationDidChangeNotification = "DeviceOrientationDidChangeNotification";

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

  [[nodiscard]] DeviceOrientation orientation() const { return orientation_.load(); }
  [[nodiscard]] bool isGeneratingDeviceOrientationNotifications() const { return generating_.load(); }
  // From now on every change of orientation is posted.
  void beginGeneratingDeviceOrientationNotifications() { generating_.store(true); }
  // What turning the device does (a test's rotation): between upright and sideways the
  // screen's width and height swap, and the key window and the screens filling it take the
  // new size; then the change is posted. Nothing for the orientation it has. Main thread.
  void rotateToOrientation(DeviceOrientation orientation);

  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

 private:
  Device() = default;

  std::atomic<UserInterfaceIdiom> idiom_{UserInterfaceIdiom::Phone};
  std::atomic<DeviceOrientation> orientation_{DeviceOrientation::Portrait};
  std::atomic<bool> generating_{false};
};

}  // namespace platform
