#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Date.h"
#include "tests/support/ChildProcess.h"

namespace testsupport {

struct VariantRelease {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantHandle = std::unique_ptr<GVariant, VariantRelease>;

// A D-Bus session bus of the test's own (dbus-daemon), named in DBUS_SESSION_BUS_ADDRESS
// for the process, with a client connection to it. Make it before anything connects to the
// session bus; the daemon is killed with the object.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Whether the daemon runs and the client is connected.
  [[nodiscard]] bool isConnected() const { return client_ != nullptr; }
  // Runs the main loop until `name` has an owner on the bus.
  [[nodiscard]] bool waitForOwner(const std::string& name, platform::TimeInterval timeout = 5);
  // Calls a method without arguments; whether it answered without an error.
  [[nodiscard]] bool call(const std::string& name, const std::string& path, const std::string& interface,
                          const std::string& method);
  // Runs the main loop until the string property reads `expected`.
  [[nodiscard]] bool waitForStringProperty(const std::string& name, const std::string& path,
                                           const std::string& interface, const std::string& property,
                                           const std::string& expected, platform::TimeInterval timeout = 5);
  // Takes `name` on the bus for the test's client, as the service of that name would.
  [[nodiscard]] bool ownName(const std::string& name);
  // Sends a signal from the test's client to whoever listens; `arguments` is consumed.
  [[nodiscard]] bool emitSignal(const std::string& path, const std::string& interface, const std::string& signal,
                                GVariant* arguments);
  // Serves org.freedesktop.Notifications as a desktop's notification service, keeping each
  // notice it is asked to show as "summary: body". It answers while GLib's default main
  // context runs on the test's thread, which waitForNotices() does.
  [[nodiscard]] bool serveNotifications();
  // Runs the main loop and GLib's default main context until `count` notices came.
  [[nodiscard]] bool waitForNotices(std::size_t count, platform::TimeInterval timeout = 20);
  [[nodiscard]] const std::vector<std::string>& notices() const { return notices_; }
  // The property's value; null when it cannot be read.
  [[nodiscard]] VariantHandle property(const std::string& name, const std::string& path,
                                       const std::string& interface, const std::string& property);

 private:
  [[nodiscard]] VariantHandle callWithReply(const std::string& name, const std::string& path,
                                            const std::string& interface, const std::string& method,
                                            GVariant* arguments);

  RunningProgram daemon_;
  GDBusConnection* client_ = nullptr;
  GDBusNodeInfo* notificationInterface_ = nullptr;
  std::vector<std::string> notices_;
};

// Leaves this process, and the programs it starts from now on, without a session bus: none
// named, and none in the runtime folder.
void withoutSessionBus();

}  // namespace testsupport
