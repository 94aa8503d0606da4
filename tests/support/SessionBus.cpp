/*
 * Runs a dbus-daemon for the test alone and talks to it through one GDBus client connection, made
 * in the constructor. Every call goes through callWithReply, which returns null when there is no
 * connection. The waiting methods repeat a query from inside runMainLoopUntil. serveNotifications
 * makes the client answer Notify calls itself, collecting "summary: body" strings in notices_,
 * which waitForNotices watches. The bus address is put into the environment, so code in this
 * process, and programs it starts afterwards, use the private bus.
 */
#include "tests/support/SessionBus.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/MainLoop.h"

namespace testsupport {

PrivateSessionBus::PrivateSessionBus()
    : daemon_("/usr/bin/dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"}) {
  // The daemon prints its address on its standard output as one line, so the first newline marks
  // the end of the address.
  if (!daemon_.readUntil("\n", 10)) {
    ADD_FAILURE() << "dbus-daemon did not start: " << daemon_.output();
    // Without an address, the environment is left as it was and no connection is tried.
    return;
  }
  const std::string output = daemon_.output();
  // Only the first line is the address.
  const std::string address = output.substr(0, output.find('\n'));
  // Replaces any session bus address already set.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  GError* error = nullptr;
  // MESSAGE_BUS_CONNECTION makes GDBus say Hello to the daemon, so the client gets a unique name
  // and may own well-known names.
  client_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!client_) {
    // GLib sets error whenever it returns no connection.
    ADD_FAILURE() << "could not connect to the test's bus: " << error->message;
    g_clear_error(&error);
  }
}

PrivateSessionBus::~PrivateSessionBus() {
  if (notificationInterface_) g_dbus_node_info_unref(notificationInterface_);
  if (client_) {
    // Members such as daemon_ are destroyed only after this body, so the connection is closed
    // while daemon_ still exists.
    g_dbus_connection_close_sync(client_, nullptr, nullptr);
    g_object_unref(client_);
  }
}

bool PrivateSessionBus::waitForOwner(const std::string& name, platform::TimeInterval timeout) {
  return runMainLoopUntil(
      [&] {
        const auto reply = callWithReply("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "NameHasOwner", g_variant_new("(s)", name.c_str()));
        gboolean owned = FALSE;
        // A failed call leaves owned FALSE, so the wait goes on.
        if (reply) g_variant_get(reply.get(), "(b)", &owned);
        return owned == TRUE;
      },
      timeout);
}

bool PrivateSessionBus::call(const std::string& name, const std::string& path, const std::string& interface,
                             const std::string& method) {
  // Any reply, even an empty tuple, counts as success.
  return callWithReply(name, path, interface, method, nullptr) != nullptr;
}

bool PrivateSessionBus::waitForStringProperty(const std::string& name, const std::string& path,
                                              const std::string& interface, const std::string& property,
                                              const std::string& expected, platform::TimeInterval timeout) {
  return runMainLoopUntil(
      [&] {
        const auto value = this->property(name, path, interface, property);
        // A property of any other type never matches.
        return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) &&
               g_variant_get_string(value.get(), nullptr) == expected;
      },
      timeout);
}

bool PrivateSessionBus::ownName(const std::string& name) {
  // 4: DBUS_REQUEST_NAME_FLAG_DO_NOT_QUEUE; answered 1 when it became the primary owner.
  const auto reply = callWithReply("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "RequestName", g_variant_new("(su)", name.c_str(), 4u));
  // Any other answer, or a failed call that leaves result at 0, gives false.
  guint32 result = 0;
  if (reply) g_variant_get(reply.get(), "(u)", &result);
  return result == 1;
}

bool PrivateSessionBus::emitSignal(const std::string& path, const std::string& interface, const std::string& signal,
                                   GVariant* arguments) {
  if (!client_) {
    // Sinks and drops a floating arguments value, which emit_signal would otherwise have taken, so
    // it is freed even though nothing is sent.
    g_variant_unref(g_variant_ref_sink(arguments));
    return false;
  }
  // A null destination broadcasts the signal. Flushing waits until the signal has been written to
  // the bus.
  return g_dbus_connection_emit_signal(client_, nullptr, path.c_str(), interface.c_str(), signal.c_str(), arguments,
                                       nullptr) == TRUE &&
         g_dbus_connection_flush_sync(client_, nullptr, nullptr) == TRUE;
}

bool PrivateSessionBus::serveNotifications() {
  if (!client_) return false;
  GError* error = nullptr;
  // Describes Notify's signature: eight in-arguments and a uint32 out-argument.
  notificationInterface_ = g_dbus_node_info_new_for_xml(
      "<node><interface name='org.freedesktop.Notifications'><method name='Notify'>"
      "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
      "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>"
      "</method></interface></node>",
      &error);
  g_clear_error(&error);
  if (!notificationInterface_) return false;
  // Static, so it outlives the registration. Each instance's vector reaches the callback as its
  // data pointer.
  static const GDBusInterfaceVTable vtable{
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer data) {
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        // Children 3 and 4, counted from 0, are the summary and the body. "&s" borrows the strings
        // from parameters without copying them.
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        static_cast<std::vector<std::string>*>(data)->push_back(std::string(summary) + ": " + body);
        // Every notification is answered with id 1.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
      },
      nullptr, nullptr, {}};
  const guint registration =
      g_dbus_connection_register_object(client_, "/org/freedesktop/Notifications",
                                        notificationInterface_->interfaces[0], &vtable, &notices_, nullptr, &error);
  g_clear_error(&error);
  // The name is requested only after the object is registered; a registration id of 0 means
  // failure.
  return registration != 0 && ownName("org.freedesktop.Notifications");
}

bool PrivateSessionBus::waitForNotices(std::size_t count, platform::TimeInterval timeout) {
  return runMainLoopUntil(
      [&] {
        // Dispatches, without blocking, whatever is pending on GLib's default context, so waiting
        // Notify calls are handled before the count.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return notices_.size() >= count;
      },
      timeout);
}

VariantHandle PrivateSessionBus::property(const std::string& name, const std::string& path,
                                          const std::string& interface, const std::string& property) {
  const auto reply = callWithReply(name, path, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", interface.c_str(), property.c_str()));
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  // "(v)" unpacks the boxed value as a new reference, which the handle then owns.
  g_variant_get(reply.get(), "(v)", &value);
  return VariantHandle(value);
}

VariantHandle PrivateSessionBus::callWithReply(const std::string& name, const std::string& path,
                                               const std::string& interface, const std::string& method,
                                               GVariant* arguments) {
  if (!client_) return nullptr;
  GError* error = nullptr;
  // Waits up to 5000 ms. A null reply type accepts a reply of any type.
  GVariant* reply = g_dbus_connection_call_sync(client_, name.c_str(), path.c_str(), interface.c_str(),
                                                method.c_str(), arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                                nullptr, &error);
  // The error is dropped; a failure shows as a null handle.
  g_clear_error(&error);
  return VariantHandle(reply);
}

void withoutSessionBus() {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Leaves a runtime directory set, the temp folder, while no bus address is set.
  setenv("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().c_str(), 1);
}

}  // namespace testsupport
