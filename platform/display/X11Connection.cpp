#include "platform/display/X11Connection.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// xcb's reason for a connection it could not make, with the system's last error: a refused or
// missing socket shows there, a server that closed the connection during its set-up may not.
std::string describeConnectionError(int code, int systemError) {
  std::string text = "the X library answered: ";
  switch (code) {
    case XCB_CONN_ERROR:
      text += "a socket, pipe or stream error";
      break;
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      text += "not enough memory";
      break;
    case XCB_CONN_CLOSED_PARSE_ERR:
      text += "the display name cannot be parsed";
      break;
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      text += "the server has no such screen";
      break;
    default:
      text += "a connection error";
  }
  text += " (xcb error " + std::to_string(code) + ", errno " + std::to_string(systemError);
  if (systemError != 0) text += std::string(": ") + std::strerror(systemError);
  return text + ")";
}

}  // namespace

X11Connection::X11Connection(const std::string& name) {
  errno = 0;
  connection_ = xcb_connect(name.c_str(), nullptr);
  const int systemError = errno;
  if (const int code = xcb_connection_has_error(connection_)) failure_ = describeConnectionError(code, systemError);
}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

}  // namespace platform
