#pragma once

#include <string>

typedef struct xcb_connection_t xcb_connection_t;

namespace platform {

// A client's connection to an X server, open while the object lives: how this process learns
// whether an X server takes clients and, when it does not, what the X library answered (GTK
// only says that it could not). The desktop window's connection holds one while GTK opens its
// own, and the tests check their own X server with one. Any thread.
class X11Connection {
 public:
  // Connects to the X display `name` (":N", as DISPLAY names it).
  explicit X11Connection(const std::string& name);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  [[nodiscard]] bool isOpen() const { return failure_.empty(); }
  // Why it could not connect, in the X library's words; empty when it is open.
  [[nodiscard]] const std::string& failure() const { return failure_; }

 private:
  xcb_connection_t* connection_;
  std::string failure_;
};

}  // namespace platform
