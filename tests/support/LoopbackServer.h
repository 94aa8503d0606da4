#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

// An HTTP/1.1 server for network tests and benchmarks on 127.0.0.1 and a port of the
// system's choosing, scripted per path: what it answers (status, header fields, a body or a
// generated body of any size, its framing, validators and range handling, and faults: a
// delay, throttling, a stall or a dropped connection) and a log of every request it
// received. Keep-alive connections, one thread each; every wait is short and looks at the
// stop flag, so the server stops when it is destroyed, and by itself once its lifetime has
// passed. Routes and the log are guarded, so tests may change them while requests run.
class LoopbackServer {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // How the end of a body shows: its Content-Length, chunked transfer coding, or the server
  // closing the connection (no length given).
  enum class Framing { Sized, Chunked, CloseDelimited };
  // What a request's Range field gets: the part asked for (unless If-Range names another
  // version of the body), the part asked for whatever If-Range says, the whole body, or 416.
  enum class Ranges { Honoured, IfRangeIgnored, Ignored, Refused };
  enum class ETag { None, Strong, Weak };

  struct Reply {
    int status = 200;
    // Sent in this order, before the fields the server adds; a Date here takes the place of
    // the current date, which the server sends otherwise.
    Fields headers{};
    std::string body{};
    // When set, a body of that many bytes from generatedBody() takes the place of `body`.
    std::optional<std::size_t> generatedBodySize{};
    // Seconds of real time between receiving the request and starting the reply.
    platform::TimeInterval delay = 0;
    // Which version of the generated body is sent; the ETag and Last-Modified change with it.
    int bodyVersion = 0;
    Framing framing = Framing::Sized;
    Ranges ranges = Ranges::Honoured;
    ETag etag = ETag::None;
    bool lastModified = false;
    // At most this many body bytes a second; 0 sends as fast as the connection takes them.
    std::uint64_t bytesPerSecond = 0;
    // After this many body bytes the connection is closed mid-body.
    std::optional<std::uint64_t> dropAfter{};
    // After this many body bytes nothing more is sent; the connection stays open until the
    // client closes it or the server stops.
    std::optional<std::uint64_t> stallAfter{};
  };

  struct ReceivedRequest {
    std::string method;
    std::string target;  // as on the request line: path and query
    Fields headers;      // as received, in order
    std::string body;

    // The first field of that name (ASCII case folded), or none.
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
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

  // The body a Reply with generatedBodySize sends: every 8-byte word depends on its offset
  // and the version, so a lost, repeated or shifted stretch of bytes shows, however long.
  [[nodiscard]] static std::string generatedBody(std::size_t size, int version = 0);
  // Whether the file at `path` holds exactly generatedBody(size, version); read in pieces,
  // so bodies larger than memory can be checked.
  [[nodiscard]] static bool fileHoldsGeneratedBody(const std::string& path, std::uint64_t size,
                                                   int version = 0);
  // The validators a Reply sends for a version: a quoted strong ETag (weak ones add "W/")
  // and a Last-Modified date.
  [[nodiscard]] static std::string strongETag(int version);
  [[nodiscard]] static std::string lastModifiedDate(int version);
  // A port on 127.0.0.1 that nothing listens on: bound for a moment, then let go.
  [[nodiscard]] static int closedPort();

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
