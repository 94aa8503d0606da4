/*
 * Implements the scripted HTTP/1.1 test server. One accept thread polls the listening socket and
 * starts a thread per connection; each connection thread reads a request, logs it and finds its
 * route through replyFor, may pause, then writes the reply. Bodies come from the route's string or
 * from fillGenerated, which computes any stretch of the generated body from its offset, so ranges
 * and huge bodies never need the whole body in memory. planFor turns a request and a reply into a
 * status, header fields and a byte window, and sendBody streams that window with throttling and
 * faults. Threads share shared_ under one mutex, and each socket wait is a short poll that
 * rechecks isStopping.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace testsupport {
namespace {

using SteadyClock = std::chrono::steady_clock;
using Fields = LoopbackServer::Fields;

// How long one wait for the socket lasts before the stop flag is looked at again.
constexpr int kPollMilliseconds = 20;
// A head that grows past this without its blank line closes the connection instead of buffering
// more.
constexpr std::size_t kLongestRequestHead = 64 * 1024;
// A larger Content-Length closes the connection before any of the body is read.
constexpr std::size_t kLongestRequestBody = 256 * 1024 * 1024;
// After this many requests serve returns, and the keep-alive connection closes.
constexpr int kMostRequestsPerConnection = 1000;
// Large, so that a benchmark measures the client rather than the server's system calls.
constexpr std::size_t kBodyChunk = 1024 * 1024;
// A throttled body goes out in this many slices a second.
constexpr std::uint64_t kThrottleSlicesPerSecond = 20;
// 2024-06-01 12:00:00 UTC: the Last-Modified of version 0; each version is an hour later.
constexpr std::time_t kFirstModification = 1717243200;

// ASCII only and independent of the locale, as field names need.
char asciiLower(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// std::equal with both ranges also compares lengths, so "Date" does not match "Dates".
bool isSameName(std::string_view first, std::string_view second) {
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// "  gzip \t" gives "gzip"; a value of only blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    default:
      // Any status outside this list still gets a reason phrase, so scripted statuses can be
      // anything.
      return "Scripted";
  }
}

// "Sat, 01 Jun 2024 12:00:00 GMT".
std::string httpDate(std::time_t time) {
  // gmtime_r gives tm_wday 0–6 from Sunday and tm_mon 0–11 from January, the order of these
  // arrays.
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday], parts.tm_mday,
                months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// A well-mixed 64-bit word for each word index and version (the splitmix64 finaliser).
std::uint64_t generatedWord(std::uint64_t index, int version) {
  // Because the version enters the mix, two versions give different words at the same offset.
  std::uint64_t mixed = index + 0x9E3779B97F4A7C15ULL * (static_cast<std::uint64_t>(version) + 1);
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
  return mixed ^ (mixed >> 31);
}

// The generated body's bytes from `offset` on.
void fillGenerated(char* out, std::uint64_t offset, std::size_t length, int version) {
  // Whole aligned words are copied in one step, and partial words byte-wise. For offset 5 and
  // length 10, the first pass copies bytes 5–7 of word 0 (3 bytes), and the second copies bytes
  // 0–6 of word 1 (7 bytes).
  std::size_t done = 0;
  while (done < length) {
    const std::uint64_t at = offset + done;
    const std::uint64_t word = generatedWord(at / 8, version);
    const std::size_t inWord = at % 8;
    if (inWord == 0 && length - done >= 8) {
      std::memcpy(out + done, &word, 8);
      done += 8;
      continue;
    }
    const std::size_t count = std::min<std::size_t>(8 - inWord, length - done);
    std::memcpy(out + done, reinterpret_cast<const char*>(&word) + inWord, count);
    done += count;
  }
}

// The request line and fields of a request head (without its blank line), or none when
// it is not one.
std::optional<LoopbackServer::ReceivedRequest> parseHead(std::string_view head) {
  LoopbackServer::ReceivedRequest request;
  // With no CRLF, lineEnd is npos and the whole head is the request line, with no fields.
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const std::size_t firstSpace = requestLine.find(' ');
  const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
  if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) {
    return std::nullopt;
  }
  request.method = requestLine.substr(0, firstSpace);
  // The protocol version after the second space is not kept.
  request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  while (lineEnd != std::string_view::npos) {
    const std::size_t lineBegin = lineEnd + 2;
    // At the last line lineEnd becomes npos, so substr takes the rest of the head and the loop
    // ends.
    lineEnd = head.find("\r\n", lineBegin);
    const std::string_view line = head.substr(lineBegin, lineEnd - lineBegin);
    const std::size_t colon = line.find(':');
    // One field line without a colon rejects the whole head, and the connection closes.
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
  }
  return request;
}

std::optional<std::uint64_t> number(std::string_view digits) {
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars takes no sign or blanks; the end check rejects trailing text such as "12a", and an
  // overflow fails with an error.
  if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::size_t> contentLength(const LoopbackServer::ReceivedRequest& request) {
  const std::optional<std::string> value = request.header("Content-Length");
  // A request without Content-Length has no body; an unparsable one yields none, and readRequest
  // gives up on the connection.
  if (!value) return 0;
  return number(*value);
}

// "bytes=first-" or "bytes=first-last"; none for anything else, which is then ignored.
struct ByteRange {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;
};
std::optional<ByteRange> parseRange(std::string_view value) {
  // "bytes=100-" gives first 100 and no last. "bytes=-500" fails because its empty first part is
  // not a number. "bytes=0-1,5-6" fails because "1,5-6" is not one.
  if (!value.starts_with("bytes=")) return std::nullopt;
  value.remove_prefix(6);
  const std::size_t dash = value.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> first = number(value.substr(0, dash));
  if (!first) return std::nullopt;
  ByteRange range{*first, std::nullopt};
  if (dash + 1 == value.size()) return range;
  range.last = number(value.substr(dash + 1));
  if (!range.last || *range.last < range.first) return std::nullopt;
  return range;
}

// What one reply sends: the status line, its fields, and which bytes of the full body.
struct Plan {
  int status = 200;
  Fields headers;
  std::uint64_t bodyOffset = 0;
  std::uint64_t bodyLength = 0;
};

Plan planFor(const LoopbackServer::ReceivedRequest& request, const LoopbackServer::Reply& reply) {
  using Ranges = LoopbackServer::Ranges;
  // The size the Content-Range and the window use is that of the generated body when one is set,
  // otherwise that of the literal body.
  const std::uint64_t size = reply.generatedBodySize.value_or(reply.body.size());
  Plan plan{reply.status, reply.headers, 0, size};

  std::optional<std::string> etag;
  if (reply.etag == LoopbackServer::ETag::Strong) etag = LoopbackServer::strongETag(reply.bodyVersion);
  if (reply.etag == LoopbackServer::ETag::Weak) etag = "W/" + LoopbackServer::strongETag(reply.bodyVersion);
  if (etag) plan.headers.emplace_back("ETag", *etag);
  const std::string modified = LoopbackServer::lastModifiedDate(reply.bodyVersion);
  if (reply.lastModified) plan.headers.emplace_back("Last-Modified", modified);
  // As every server with a clock sends it, unless the reply names its own.
  const bool dated = std::any_of(reply.headers.begin(), reply.headers.end(),
                                 [](const auto& field) { return isSameName(field.first, "Date"); });
  // A Date in the reply's own fields, in any letter case, stops the current date from being added.
  if (!dated) plan.headers.emplace_back("Date", httpDate(std::time(nullptr)));

  const std::optional<std::string> rangeField = request.header("Range");
  const std::optional<ByteRange> range = rangeField ? parseRange(*rangeField) : std::nullopt;
  // Only a 200 can become a 206 or 416. An absent or unparsable Range, or Ranges::Ignored, sends
  // the whole body.
  if (reply.status == 200 && range && reply.ranges != Ranges::Ignored) {
    // If-Range matches only a strong ETag or the exact date; otherwise the whole body goes.
    const std::optional<std::string> ifRange = request.header("If-Range");
    // No If-Range counts as a match; a weak ETag never matches, and a date must equal
    // Last-Modified exactly.
    const bool ifRangeMatches = !ifRange || (reply.etag == LoopbackServer::ETag::Strong && *ifRange == etag) ||
                                (reply.lastModified && *ifRange == modified);
    const bool satisfiable = range->first < size && reply.ranges != Ranges::Refused;
    // Honoured with a mismatched If-Range skips this and sends the whole body with 200;
    // IfRangeIgnored and Refused do not look at If-Range.
    if (reply.ranges != Ranges::Honoured || ifRangeMatches) {
      if (!satisfiable) {
        plan.status = 416;
        plan.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        plan.bodyLength = 0;
      } else {
        // The end is clamped to the body. For size 100, "bytes=90-200" gives "bytes 90-99/100" and
        // 10 bytes.
        const std::uint64_t last = std::min(range->last.value_or(size - 1), size - 1);
        plan.status = 206;
        plan.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                       std::to_string(last) + "/" + std::to_string(size));
        plan.bodyOffset = range->first;
        plan.bodyLength = last - range->first + 1;
      }
    }
  }

  switch (reply.framing) {
    case LoopbackServer::Framing::Sized:
      // The planned length, so 206 and 416 replies state their window's length; close-delimited
      // replies state none.
      plan.headers.emplace_back("Content-Length", std::to_string(plan.bodyLength));
      break;
    case LoopbackServer::Framing::Chunked:
      plan.headers.emplace_back("Transfer-Encoding", "chunked");
      break;
    case LoopbackServer::Framing::CloseDelimited:
      plan.headers.emplace_back("Connection", "close");
      break;
  }
  return plan;
}

char hexDigit(std::uint64_t value) { return "0123456789abcdef"[value & 0xf]; }

// The do-while makes 0 give "0"; 4096 gives "1000".
std::string hexText(std::uint64_t value) {
  std::string text;
  do {
    text.insert(text.begin(), hexDigit(value));
    value >>= 4;
  } while (value != 0);
  return text;
}

}  // namespace

std::optional<std::string> LoopbackServer::ReceivedRequest::header(std::string_view name) const {
  for (const auto& [fieldName, value] : headers) {
    // When a name repeats, the first field wins.
    if (isSameName(fieldName, name)) return value;
  }
  return std::nullopt;
}

// One accepted socket: reads requests from it and writes replies, giving up when the
// server stops or the peer goes away.
class LoopbackServer::Connection {
 public:
  Connection(LoopbackServer& server, int socket) : server_(server), socket_(socket) {
    const int on = 1;
    // TCP_NODELAY keeps small heads and throttled slices from being held back before they go out.
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(socket_); }

  std::optional<ReceivedRequest> readRequest() {
    std::size_t headEnd;
    // buffer_ may already hold bytes of a pipelined request left over from the previous one.
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      // The size is checked before each further read, so a peer that never sends the blank line is
      // cut off at the limit.
      if (buffer_.size() > kLongestRequestHead || !receive()) return std::nullopt;
    }
    std::optional<ReceivedRequest> request = parseHead(std::string_view(buffer_).substr(0, headEnd));
    if (!request) return std::nullopt;
    // The 4 bytes are the CRLF CRLF that ends the head.
    buffer_.erase(0, headEnd + 4);

    const std::optional<std::size_t> length = contentLength(*request);
    if (!length || *length > kLongestRequestBody) return std::nullopt;
    while (buffer_.size() < *length) {
      if (!receive()) return std::nullopt;
    }
    request->body = buffer_.substr(0, *length);
    // Bytes past this body stay in buffer_ for the next request.
    buffer_.erase(0, *length);
    return request;
  }

  // Whether the connection can serve another request.
  bool sendReply(const ReceivedRequest& request, const Reply& reply) {
    const Plan plan = planFor(request, reply);
    std::string head = "HTTP/1.1 " + std::to_string(plan.status) + " " + reasonPhrase(plan.status) + "\r\n";
    for (const auto& [name, value] : plan.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!send(head)) return false;
    // A HEAD request gets only the head, with the Content-Length of the body it would have had.
    if (request.method == "HEAD") return reply.framing != Framing::CloseDelimited;
    // A close-delimited reply always ends the connection, since closing it marks the end of the
    // body.
    return sendBody(reply, plan) && reply.framing != Framing::CloseDelimited;
  }

 private:
  bool sendBody(const Reply& reply, const Plan& plan) {
    // Faults happen at the first of these body offsets.
    const std::uint64_t dropAt = reply.dropAfter.value_or(UINT64_MAX);
    const std::uint64_t stallAt = reply.stallAfter.value_or(UINT64_MAX);
    // 1000 bytes a second gives 50-byte slices with a 0.05 s pause after each; below 20 bytes a
    // second a slice is 1 byte.
    const std::uint64_t sliceSize =
        reply.bytesPerSecond ? std::max<std::uint64_t>(1, reply.bytesPerSecond / kThrottleSlicesPerSecond)
                             : kBodyChunk;
    std::string slice;
    for (std::uint64_t sent = 0; sent < plan.bodyLength; sent += slice.size()) {
      // The checks come before each slice, so every byte before the fault offset is sent first.
      if (sent >= dropAt) return false;
      if (sent >= stallAt) return holdUntilClosed();
      const std::uint64_t nextFault = std::min(dropAt, stallAt);
      // A slice never crosses the next fault offset. At 20480 bytes a second, slices are 1024
      // bytes, and dropAfter 1500 sends 1024, then 476, then closes at exactly byte 1500.
      slice.resize(std::min({sliceSize, std::uint64_t{kBodyChunk}, plan.bodyLength - sent, nextFault - sent}));
      const std::uint64_t offset = plan.bodyOffset + sent;
      if (reply.generatedBodySize) {
        fillGenerated(slice.data(), offset, slice.size(), reply.bodyVersion);
      } else {
        // Offsets count within the full body, so a 206 starts at the range's first byte.
        slice.assign(reply.body, offset, slice.size());
      }
      const bool chunked = reply.framing == Framing::Chunked;
      // In chunked framing each slice goes out as one chunk: its hex size, CRLF, the data, CRLF.
      if (!send(chunked ? hexText(slice.size()) + "\r\n" + slice + "\r\n" : slice)) return false;
      if (reply.bytesPerSecond &&
          !server_.pause(static_cast<double>(slice.size()) / static_cast<double>(reply.bytesPerSecond))) {
        return false;
      }
    }
    // These run when the loop did not reach the fault: a fault offset equal to the body length
    // sends the whole body and then drops or stalls, before any chunked terminator.
    if (plan.bodyLength >= dropAt) return false;
    if (plan.bodyLength >= stallAt) return holdUntilClosed();
    // The zero-size chunk ends a chunked body, with no trailer fields.
    return reply.framing != Framing::Chunked || send("0\r\n\r\n");
  }

  // A stalled reply: reads and drops whatever comes until the peer closes or the server
  // stops. Never lets the connection serve again.
  bool holdUntilClosed() {
    while (!server_.isStopping()) {
      pollfd entry{socket_, POLLIN, 0};
      // A poll timeout only rechecks the stop flag. Reading keeps the peer's writes from backing
      // up and notices when it closes.
      if (poll(&entry, 1, kPollMilliseconds) <= 0) continue;
      char bytes[4096];
      if (recv(socket_, bytes, sizeof bytes, 0) <= 0) break;
    }
    return false;
  }

  // Waits briefly for bytes and adds them to the buffer; false once the peer closed, the
  // socket failed or the server stops.
  bool receive() {
    // Each poll lasts at most kPollMilliseconds, so a stop is seen quickly even when the peer is
    // idle.
    while (!server_.isStopping()) {
      pollfd entry{socket_, POLLIN, 0};
      if (poll(&entry, 1, kPollMilliseconds) <= 0) continue;
      char bytes[16 * 1024];
      const ssize_t count = recv(socket_, bytes, sizeof bytes, 0);
      // 0 means the peer closed; a negative count is a socket error.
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
      // The loop also carries on after partial writes, until every byte has gone.
      if (poll(&entry, 1, kPollMilliseconds) <= 0) continue;
      // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE,
      // which would end the test process.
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

// The lifetime in seconds becomes a fixed deadline, which isStopping compares without the lock.
LoopbackServer::LoopbackServer(platform::TimeInterval lifetime)
    : deadline_(SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                         std::chrono::duration<double>(lifetime))) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then reads back the port it chose.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  const bool listening =
      listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener_, SOMAXCONN) == 0 &&
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (!listening) {
    std::perror("The loopback server could not listen on 127.0.0.1");
    // Aborts because no test can run without the server.
    std::abort();
  }
  port_ = ntohs(address.sin_port);
  // Started last, once port_ and the listener are ready for the thread to use.
  acceptThread_ = std::thread([this] { acceptConnections(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // The flag is set under the mutex, so a pause checking its predicate cannot miss the
    // notification that follows.
    const std::lock_guard lock(shared_.mutex);
    shared_.stopping = true;
  }
  shared_.stopped.notify_all();
  acceptThread_.join();
  // The accept thread has ended, so no thread joins the list any more.
  for (std::thread& thread : shared_.connectionThreads) thread.join();
  // Closed only after every thread is joined, since the accept thread polls it until it ends.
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

std::string LoopbackServer::generatedBody(std::size_t size, int version) {
  std::string body(size, '\0');
  // The same bytes sendBody streams for a reply with this size and version, starting at offset 0.
  fillGenerated(body.data(), 0, size, version);
  return body;
}

bool LoopbackServer::fileHoldsGeneratedBody(const std::string& path, std::uint64_t size, int version) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  struct stat status {};
  // A size mismatch settles the answer before any byte is read.
  bool same = fstat(file, &status) == 0 && static_cast<std::uint64_t>(status.st_size) == size;
  std::string expected(kBodyChunk, '\0');
  std::string actual(kBodyChunk, '\0');
  for (std::uint64_t offset = 0; same && offset < size;) {
    const std::size_t length = std::min<std::uint64_t>(kBodyChunk, size - offset);
    // pread at an explicit offset; a short read advances by what it returned, and 0 or an error
    // means not the same.
    const ssize_t count = pread(file, actual.data(), length, static_cast<off_t>(offset));
    if (count <= 0) {
      same = false;
      break;
    }
    fillGenerated(expected.data(), offset, static_cast<std::size_t>(count), version);
    same = std::memcmp(expected.data(), actual.data(), static_cast<std::size_t>(count)) == 0;
    offset += static_cast<std::uint64_t>(count);
  }
  close(file);
  return same;
}

// Version 3 gives "body-v3" in double quotes.
std::string LoopbackServer::strongETag(int version) { return "\"body-v" + std::to_string(version) + "\""; }

std::string LoopbackServer::lastModifiedDate(int version) {
  // Version 2 is two hours after version 0's date.
  return httpDate(kFirstModification + static_cast<std::time_t>(version) * 3600);
}

int LoopbackServer::closedPort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Binding to port 0 without listening makes the kernel pick a free port; once the socket is
  // closed, nothing listens there.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

bool LoopbackServer::isStopping() const {
  // The deadline is checked first and needs no lock, since deadline_ never changes.
  if (SteadyClock::now() >= deadline_) return true;
  const std::lock_guard lock(shared_.mutex);
  return shared_.stopping;
}

bool LoopbackServer::pause(platform::TimeInterval seconds) {
  std::unique_lock lock(shared_.mutex);
  // The predicate returns at once when stopping is already set, and it ignores spurious wakeups.
  shared_.stopped.wait_for(lock, std::chrono::duration<double>(seconds),
                           [this] { return shared_.stopping; });
  lock.unlock();
  // Also true when the wait outlived the server's lifetime, which no notification marks.
  return !isStopping();
}

LoopbackServer::Reply LoopbackServer::replyFor(const ReceivedRequest& request) {
  // "/file?x=1" looks up "/file".
  const std::string path = request.target.substr(0, request.target.find('?'));
  const std::lock_guard lock(shared_.mutex);
  // Logged before the lookup, so requests answered with 404 appear in the log too.
  shared_.received.push_back(request);
  const auto route = shared_.routes.find(path);
  // A copy is returned, so a route() call during the reply does not change it.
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
    // A failed accept only polls again.
    if (socket < 0) continue;
    const std::lock_guard lock(shared_.mutex);
    // Thread objects stay in the list until the destructor joins them.
    shared_.connectionThreads.emplace_back([this, socket] { serve(socket); });
  }
}

void LoopbackServer::serve(int socket) {
  // The Connection's destructor closes the socket on every return path.
  Connection connection(*this, socket);
  for (int served = 0; served < kMostRequestsPerConnection; ++served) {
    const std::optional<ReceivedRequest> request = connection.readRequest();
    if (!request) return;
    const Reply reply = replyFor(*request);
    // A pause that ends because the server stopped sends no reply.
    if (reply.delay > 0 && !pause(reply.delay)) return;
    if (!connection.sendReply(*request, reply)) return;
  }
}

}  // namespace testsupport
