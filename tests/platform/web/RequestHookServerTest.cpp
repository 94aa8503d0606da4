// The request hook's socket as the web processes' extension uses it, without a web engine.
#include "platform/web/RequestHookServer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/FileDescriptor.h"
#include "platform/web/RequestHookFrames.h"

namespace {

using platform::web_detail::RequestHookServer;
using Fields = std::vector<std::string>;

// One connection to the hook, signed in with this launch's token, as a web process's is.
class HookConnection {
 public:
  explicit HookConnection(const RequestHookServer& server) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, server.socketPath().c_str(), sizeof address.sun_path - 1);
    socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    connected_ = ::connect(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 send({"hello", server.token()});
  }

  [[nodiscard]] bool isConnected() const { return connected_; }

  [[nodiscard]] bool send(const Fields& fields) const {
    const std::string frame = platform::web_detail::frameOf({fields.begin(), fields.end()});
    return ::send(socket_.get(), frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
  }

  // The next answer; none when the server closed the connection or gave none in 2 seconds.
  [[nodiscard]] std::optional<Fields> answer() const {
    std::string received;
    for (;;) {
      if (received.size() >= 4 && received.size() >= 4 + platform::web_detail::frameLength(received.data())) {
        const auto fields = platform::web_detail::fieldsOf(std::string_view(received).substr(4));
        if (!fields) return std::nullopt;
        return Fields(fields->begin(), fields->end());
      }
      pollfd readable{socket_.get(), POLLIN, 0};
      char buffer[4096];
      if (::poll(&readable, 1, 2000) != 1) return std::nullopt;
      const ssize_t got = ::recv(socket_.get(), buffer, sizeof buffer, 0);
      if (got <= 0) return std::nullopt;
      received.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  platform::files::FileDescriptor socket_;
  bool connected_ = false;
};

// A question about a page that no view has: it waits a few seconds for one.
const Fields questionForAnUnknownPage{"request", "987654321", "1", "GET", "http://127.0.0.1:1/", "", ""};

TEST(RequestHookServer, AConnectionWhoseProcessHungUpIsClosedAtOnce) {
  auto& server = RequestHookServer::shared();
  ASSERT_FALSE(server.socketPath().empty());
  // Every place the server has, taken by a web process that asked, then went away.
  for (std::size_t i = 0; i < RequestHookServer::maximumConnections; ++i) {
    const HookConnection gone(server);
    ASSERT_TRUE(gone.isConnected() && gone.send(questionForAnUnknownPage));
  }
  // Had those places been kept while their questions waited, this one would be turned away.
  const HookConnection next(server);
  ASSERT_TRUE(next.isConnected());
  ASSERT_TRUE(next.send({"request", "not a question"}));
  EXPECT_EQ(next.answer(), Fields{"cancel"});
}

}  // namespace
