#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/Date.h"

namespace testsupport {

// An HTTP/1.1 server for network tests on 127.0.0.1 and a port of the system's choosing,
// scripted per path: what it answers (status, header fields, a body or a generated body of
// any size, a delay) and a log of every request it received. Keep-alive connections, one
// thread each; every wait is short and looks at the stop flag, so the server stops when it is
// destroyed, and by itself once its lifetime has passed. Routes and the log are guarded, so
// tests may use them while requests run.
class LoopbackServer {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  struct Reply {
    int status = 200;
    Fields headers{};  // sent in this order, before the Content-Length the server adds
    std::string body{};
    // When set, a body of that many bytes from generatedBody() takes the place of `body`.
    std::optional<std::size_t> generatedBodySize{};
    // Seconds of real time between receiving the request and starting the reply.
    platform::TimeInterval delay = 0;
  };

  struct ReceivedRequest {
    std::string method;
    std::string target;  // as on the request line: path and query
    Fields headers;      // as received, in order
    std::string body;
  };

  explicit LoopbackServer(platform::TimeInterval lifetime = 120);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  [[nodiscard]] int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string url(std::string_view path) const;

  // Requests for `path` (the target without its query) get `reply`; others get a 404.
  void route(std::string path, Reply reply);
  [[nodiscard]] std::vector<ReceivedRequest> receivedRequests() const;

  // The body a Reply with generatedBodySize sends: a byte pattern in which a lost, repeated
  // or shifted stretch of bytes shows.
  [[nodiscard]] static std::string generatedBody(std::size_t size);

 private:
  class Connection;

  void acceptConnections();
  void serve(int socket);
  [[nodiscard]] bool isStopping() const;
  // Waits `seconds` of real time, or less when the server stops; whether it is still running.
  [[nodiscard]] bool pause(platform::TimeInterval seconds);
  // Logs the request and picks its reply.
  [[nodiscard]] Reply replyFor(const ReceivedRequest& request);

  struct Shared {
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::string, Reply> routes;
    std::vector<ReceivedRequest> received;
    std::vector<std::thread> connectionThreads;
  };

  const std::chrono::steady_clock::time_point deadline_;
  int listener_ = -1;
  int port_ = 0;
  mutable Shared shared_;
  std::thread acceptThread_;
};

}  // namespace testsupport
