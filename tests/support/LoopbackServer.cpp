#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How long one wait for the socket lasts before the stop flag is looked at again.
constexpr int kPollMilliseconds = 20;
constexpr std::size_t kLongestRequestHead = 64 * 1024;
constexpr std::size_t kLongestRequestBody = 256 * 1024 * 1024;
constexpr int kMostRequestsPerConnection = 1000;
constexpr std::size_t kBodyChunk = 64 * 1024;

char asciiLower(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool isSameName(std::string_view first, std::string_view second) {
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Scripted";
  }
}

char generatedByte(std::size_t offset) {
  // Period 251 (a prime) plus a slow drift: no chunk size a transfer uses lines up with it.
  return static_cast<char>((offset % 251 + offset / 251) & 0xff);
}

// The request line and fields of a request head (without its blank line), or none when
// it is not one.
std::optional<LoopbackServer::ReceivedRequest> parseHead(std::string_view head) {
  LoopbackServer::ReceivedRequest request;
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const std::size_t firstSpace = requestLine.find(' ');
  const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
  if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) {
    return std::nullopt;
  }
  request.method = requestLine.substr(0, firstSpace);
  request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  while (lineEnd != std::string_view::npos) {
    const std::size_t lineBegin = lineEnd + 2;
    lineEnd = head.find("\r\n", lineBegin);
    const std::string_view line = head.substr(lineBegin, lineEnd - lineBegin);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
  }
  return request;
}

std::optional<std::size_t> contentLength(const LoopbackServer::Fields& headers) {
  for (const auto& [name, value] : headers) {
    if (!isSameName(name, "Content-Length")) continue;
    std::size_t length = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (failure != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return length;
  }
  return 0;
}

}  // namespace

// One accepted socket: reads requests from it and writes replies, giving up when the
// server stops or the peer goes away.
class LoopbackServer::Connection {
 public:
  Connection(LoopbackServer& server, int socket) : server_(server), socket_(socket) {
    const int on = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(socket_); }

  std::optional<ReceivedRequest> readRequest() {
    std::size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (buffer_.size() > kLongestRequestHead || !receive()) return std::nullopt;
    }
    std::optional<ReceivedRequest> request = parseHead(std::string_view(buffer_).substr(0, headEnd));
    if (!request) return std::nullopt;
    buffer_.erase(0, headEnd + 4);

    const std::optional<std::size_t> length = contentLength(request->headers);
    if (!length || *length > kLongestRequestBody) return std::nullopt;
    while (buffer_.size() < *length) {
      if (!receive()) return std::nullopt;
    }
    request->body = buffer_.substr(0, *length);
    buffer_.erase(0, *length);
    return request;
  }

  bool sendReply(const Reply& reply, bool withoutBody) {
    const std::size_t bodySize = reply.generatedBodySize.value_or(reply.body.size());
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(bodySize) + "\r\n\r\n";
    if (!send(head)) return false;
    if (withoutBody) return true;
    if (!reply.generatedBodySize) return send(reply.body);

    std::string chunk;
    for (std::size_t offset = 0; offset < bodySize; offset += chunk.size()) {
      chunk.resize(std::min(kBodyChunk, bodySize - offset));
      for (std::size_t index = 0; index < chunk.size(); ++index) {
        chunk[index] = generatedByte(offset + index);
      }
      if (!send(chunk)) return false;
    }
    return true;
  }

 private:
  // Waits briefly for bytes and adds them to the buffer; false once the peer closed, the
  // socket failed or the server stops.
  bool receive() {
    while (!server_.isStopping()) {
      pollfd entry{socket_, POLLIN, 0};
      if (poll(&entry, 1, kPollMilliseconds) <= 0) continue;
      char bytes[16 * 1024];
      const ssize_t count = recv(socket_, bytes, sizeof bytes, 0);
      if (count <= 0) return false;
      buffer_.append(bytes, static_cast<std::size_t>(count));
      return true;
    }
    return false;
  }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      if (server_.isStopping()) return false;
      pollfd entry{socket_, POLLOUT, 0};
      if (poll(&entry, 1, kPollMilliseconds) <= 0) continue;
      const ssize_t count = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (count <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
  }

  LoopbackServer& server_;
  const int socket_;
  std::string buffer_;
};

LoopbackServer::LoopbackServer(platform::TimeInterval lifetime)
    : deadline_(SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                         std::chrono::duration<double>(lifetime))) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  const bool listening =
      listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener_, SOMAXCONN) == 0 &&
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (!listening) {
    std::perror("The loopback server could not listen on 127.0.0.1");
    std::abort();
  }
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptConnections(); });
}

LoopbackServer::~LoopbackServer() {
  {
    const std::lock_guard lock(shared_.mutex);
    shared_.stopping = true;
  }
  shared_.stopped.notify_all();
  acceptThread_.join();
  // The accept thread has ended, so no thread joins the list any more.
  for (std::thread& thread : shared_.connectionThreads) thread.join();
  close(listener_);
}

std::string LoopbackServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackServer::route(std::string path, Reply reply) {
  const std::lock_guard lock(shared_.mutex);
  shared_.routes[std::move(path)] = std::move(reply);
}

std::vector<LoopbackServer::ReceivedRequest> LoopbackServer::receivedRequests() const {
  const std::lock_guard lock(shared_.mutex);
  return shared_.received;
}

std::string LoopbackServer::generatedBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t offset = 0; offset < size; ++offset) body[offset] = generatedByte(offset);
  return body;
}

bool LoopbackServer::isStopping() const {
  if (SteadyClock::now() >= deadline_) return true;
  const std::lock_guard lock(shared_.mutex);
  return shared_.stopping;
}

bool LoopbackServer::pause(platform::TimeInterval seconds) {
  std::unique_lock lock(shared_.mutex);
  shared_.stopped.wait_for(lock, std::chrono::duration<double>(seconds),
                           [this] { return shared_.stopping; });
  lock.unlock();
  return !isStopping();
}

LoopbackServer::Reply LoopbackServer::replyFor(const ReceivedRequest& request) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  const std::lock_guard lock(shared_.mutex);
  shared_.received.push_back(request);
  const auto route = shared_.routes.find(path);
  if (route != shared_.routes.end()) return route->second;
  Reply notFound;
  notFound.status = 404;
  return notFound;
}

void LoopbackServer::acceptConnections() {
  while (!isStopping()) {
    pollfd entry{listener_, POLLIN, 0};
    if (poll(&entry, 1, kPollMilliseconds) <= 0) continue;
    const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    const std::lock_guard lock(shared_.mutex);
    shared_.connectionThreads.emplace_back([this, socket] { serve(socket); });
  }
}

void LoopbackServer::serve(int socket) {
  Connection connection(*this, socket);
  for (int served = 0; served < kMostRequestsPerConnection; ++served) {
    const std::optional<ReceivedRequest> request = connection.readRequest();
    if (!request) return;
    const Reply reply = replyFor(*request);
    if (reply.delay > 0 && !pause(reply.delay)) return;
    if (!connection.sendReply(reply, request->method == "HEAD")) return;
  }
}

}  // namespace testsupport
