#include "platform/web/RequestHookServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/web/RequestHookFrames.h"
#include "platform/web/WebView.h"

namespace platform::web_detail {
namespace {

// Bounds what a peer may make the thread hold in one question's frame.
constexpr std::uint32_t maximumFrameBytes = 1u << 20;

std::string randomToken() {
  unsigned char bytes[32];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) std::abort();  // no randomness, no token worth the name
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    token += digits[byte >> 4];
    token += digits[byte & 15];
  }
  return token;
}

bool sameSecret(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return difference == 0;
}

std::optional<std::uint64_t> numberOf(std::string_view text) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(std::string(text));
}

// A header line the engine can send as it is: a token name, a value without control
// characters other than tab.
bool isSendableField(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (const unsigned char c : name) {
    if (c <= ' ' || c >= 127 || c == ':') return false;
  }
  for (const unsigned char c : value) {
    if ((c < ' ' && c != '\t') || c == 127) return false;
  }
  return true;
}

bool sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    sent += static_cast<std::size_t>(written);
  }
  return true;
}

RequestHookServer* liveServer;

void removeSocketAtExit() {
  ::unlink(liveServer->socketPath().c_str());
  ::rmdir(liveServer->folder().c_str());
}

}  // namespace

RequestHookServer& RequestHookServer::shared() {
  static auto* server = new RequestHookServer;
  return *server;
}

RequestHookServer::RequestHookServer() : token_(randomToken()) {
  // Short, so that the socket's path fits sun_path (107 bytes) whatever TMPDIR says.
  char folder[] = "/tmp/vexmo-web-XXXXXX";
  if (!::mkdtemp(folder)) {
    log("web: cannot make the request hook's folder: %s", std::strerror(errno));
    return;
  }
  const std::string path = std::string(folder) + "/hook";
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (wakeFd_ < 0 || listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(listener, 16) != 0) {
    log("web: cannot listen on %s: %s", path.c_str(), std::strerror(errno));
    if (listener >= 0) ::close(listener);
    ::rmdir(folder);
    return;
  }
  folder_ = folder;
  socketPath_ = path;
  liveServer = this;
  std::atexit(removeSocketAtExit);
  std::thread([this, listener] { serve(listener); }).detach();
}

void RequestHookServer::registerPage(std::uint64_t pageId, std::weak_ptr<WebView> webView) {
  {
    std::lock_guard lock(mutex_);
    pages_[pageId] = std::move(webView);
  }
  // A question may be waiting for this page.
  wake();
}

void RequestHookServer::unregisterPage(std::uint64_t pageId) {
  std::lock_guard lock(mutex_);
  pages_.erase(pageId);
}

void RequestHookServer::expectPage(std::weak_ptr<WebView> webView, std::string url) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(expected_, [&](const auto& expected) { return !expected.first.owner_before(webView) && !webView.owner_before(expected.first); });
    expected_.emplace_back(std::move(webView), std::move(url));
  }
  wake();
}

std::shared_ptr<WebView> RequestHookServer::viewForPage(std::uint64_t pageId, const URL& url) {
  std::lock_guard lock(mutex_);
  if (const auto found = pages_.find(pageId); found != pages_.end()) return found->second.lock();
  // A page new to the thread: the view whose load started with this very request.
  const auto expected = std::find_if(expected_.begin(), expected_.end(),
                                     [&](const auto& e) { return e.second == url.absoluteString(); });
  if (expected == expected_.end()) return nullptr;
  pages_[pageId] = expected->first;
  auto webView = expected->first.lock();
  expected_.erase(expected);
  return webView;
}

void RequestHookServer::releaseOnMainQueue(std::shared_ptr<WebView> webView) {
  bool queued = false;
  {
    std::lock_guard lock(mutex_);
    queued = !released_.empty();
    released_.push_back(std::move(webView));
  }
  if (queued) return;
  DispatchQueue::main().async([this] {
    // Declared first, so let go after the lock: a view's destructor unregisters its page.
    std::vector<std::shared_ptr<WebView>> views;
    std::lock_guard lock(mutex_);
    views.swap(released_);
  });
}

void RequestHookServer::wake() {
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
}

namespace {

// ("request", page, resource, method, URL, redirect URL, redirect status, name, value, ...)
std::optional<HookQuestion> questionOf(const std::vector<std::string_view>& fields) {
  if (fields.size() < 7 || fields.size() % 2 != 1 || fields[0] != "request") return std::nullopt;
  const auto pageId = numberOf(fields[1]);
  const auto resourceId = numberOf(fields[2]);
  auto url = URL::fromString(fields[4]);
  if (!pageId || !resourceId || !url) return std::nullopt;
  HookQuestion question{*pageId, *resourceId, URLRequest(std::move(*url)), std::nullopt};
  question.request.setHTTPMethod(std::string(fields[3]));
  if (!fields[5].empty()) {
    auto redirectURL = URL::fromString(fields[5]);
    const auto status = numberOf(fields[6]);
    if (!redirectURL || !status || *status > 999) return std::nullopt;
    question.redirectResponse.emplace(std::move(*redirectURL), static_cast<int>(*status), HTTPHeaderFields{});
  }
  for (std::size_t i = 7; i + 1 < fields.size(); i += 2) {
    question.request.setValue(std::string(fields[i + 1]), fields[i]);
  }
  return question;
}

// ("send", URL, name, value, ...): the request as the hook made it.
std::string answerOf(const URLRequest& request) {
  std::vector<std::string_view> answer{"send", request.url().absoluteString()};
  for (const auto& [name, value] : request.allHTTPHeaderFields().fields()) {
    if (!isSendableField(name, value)) {
      log("web: header field \"%s\" dropped: not a legal header line", name.c_str());
      continue;
    }
    answer.push_back(name);
    answer.push_back(value);
  }
  return frameOf(answer);
}

}  // namespace

void RequestHookServer::serve(int listener) {
  std::vector<Connection> connections;
  std::vector<pollfd> waiting;
  std::vector<bool> closing;
  // Until then the thread looks for questions without sleeping: see questionSpinLimit.
  std::chrono::steady_clock::time_point spinUntil;
  const auto spinLimit = std::thread::hardware_concurrency() > 1 ? questionSpinLimit : std::chrono::microseconds{0};
  auto spin = spinLimit;
  std::chrono::steady_clock::time_point lastQuestion;
  const auto tellMailboxes = [&](bool sleeping) {
    for (auto& connection : connections) {
      if (connection.mailbox) connection.mailbox->setAppSleeping(sleeping);
    }
  };
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    const bool sleeping = now >= spinUntil;
    int timeout = sleeping ? -1 : 0;
    // Said before the last look below: a question asked after it finds the word and wakes the thread.
    if (sleeping) tellMailboxes(true);
    // A question waiting for its page's view, or in a mailbox, decides how long to sleep.
    for (const auto& connection : connections) {
      if (connection.mailbox && !connection.waiting && connection.mailbox->hasQuestion()) timeout = 0;
      if (!connection.waiting) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.waiting->deadline - now).count();
      timeout = timeout < 0 ? static_cast<int>(std::max<long long>(0, left))
                            : std::min(timeout, static_cast<int>(std::max<long long>(0, left)));
    }
    waiting.assign({{listener, POLLIN, 0}, {wakeFd_, POLLIN, 0}});
    // A connection's next question is read once its last is answered; hang-ups are always
    // reported, and a mailbox's wake-up bytes always read.
    for (const auto& connection : connections) {
      const bool readable = !connection.waiting || connection.mailbox;
      waiting.push_back({connection.fd, static_cast<short>(readable ? POLLIN : 0), 0});
    }
    if (::poll(waiting.data(), waiting.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      log("web: the request hook stops: %s", std::strerror(errno));
      return;
    }
    if (sleeping) tellMailboxes(false);
    if (waiting[1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(wakeFd_, &count, sizeof count);
    }
    now = std::chrono::steady_clock::now();
    closing.assign(connections.size(), false);
    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& connection = connections[i];
      // Its web process is gone: nobody would read an answer, and its place is free at once.
      if (waiting[i + 2].revents & (POLLHUP | POLLERR)) {
        closing[i] = true;
        continue;
      }
      if ((waiting[i + 2].revents & POLLIN) && !receive(connection)) {
        closing[i] = true;
        continue;
      }
      if (connection.waiting) {
        closing[i] = !retry(connection, now);
        continue;
      }
      if (connection.mailbox && connection.mailbox->hasQuestion()) {
        connection.mailbox->takeQuestion(connection.received);
        spin = now - lastQuestion <= spinLimit ? spinLimit : spin / 2;
        lastQuestion = now;
      } else if (!(waiting[i + 2].revents & POLLIN)) {
        continue;
      }
      closing[i] = !handleFrames(connection, now);
      spinUntil = std::chrono::steady_clock::now() + spin;
    }
    for (std::size_t i = connections.size(); i-- > 0;) {
      if (!closing[i]) continue;
      ::close(connections[i].fd);
      connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Last, so that every connection above had its place in the poll.
    if (waiting[0].revents & POLLIN) {
      const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted >= 0 && connections.size() >= maximumConnections) {
        ::close(accepted);
      } else if (accepted >= 0) {
        connections.emplace_back().fd = accepted;
      }
    }
  }
}

bool RequestHookServer::receive(Connection& connection) {
  char buffer[65536];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  iovec bytes{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &bytes;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    got = ::recvmsg(connection.fd, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
    if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t k = 0; k < count; ++k) {
      int descriptor = -1;
      std::memcpy(&descriptor, CMSG_DATA(part) + k * sizeof(int), sizeof(int));
      // Only the first, with the hello: anything else is closed at once.
      files::FileDescriptor handed(descriptor);
      if (!connection.authenticated && connection.memory.get() < 0) connection.memory = std::move(handed);
    }
  }
  if (got <= 0) return false;
  // Once the mailbox is in use, the socket only carries bytes that wake the thread.
  if (!connection.mailbox) connection.received.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool RequestHookServer::reply(Connection& connection, const std::string& frame) {
  if (!connection.mailbox) return sendAll(connection.fd, frame);
  return !connection.mailbox->answer(frame) || sendAll(connection.fd, "!");
}

bool RequestHookServer::handleFrames(Connection& connection, std::chrono::steady_clock::time_point now) {
  // The peer asks one question at a time and waits for its answer.
  while (!connection.waiting && connection.received.size() >= 4) {
    const std::uint32_t length = frameLength(connection.received.data());
    if (length > maximumFrameBytes) return false;
    if (connection.received.size() < 4 + std::size_t{length}) return true;
    const auto fields = fieldsOf(std::string_view(connection.received).substr(4, length));
    if (!fields) return false;
    if (!connection.authenticated) {
      connection.authenticated = fields->size() == 2 && (*fields)[0] == "hello" && sameSecret((*fields)[1], token_);
      if (!connection.authenticated) return false;
      if (connection.memory.get() >= 0) {
        connection.mailbox = RequestHookMailbox::map(connection.memory.get());
        connection.memory.reset();
        if (!connection.mailbox) return false;
        // What followed the hello on the socket can only be wake-up bytes.
        connection.received.clear();
        return true;
      }
    } else if (auto question = questionOf(*fields)) {
      connection.waiting = Waiting{std::move(*question), now + pageWait};
    } else if (!reply(connection, frameOf({"cancel"}))) {
      return false;
    }
    // The fields were views into what is erased here.
    connection.received.erase(0, 4 + std::size_t{length});
    if (connection.waiting && !retry(connection, now)) return false;
  }
  return true;
}

bool RequestHookServer::retry(Connection& connection, std::chrono::steady_clock::time_point now) {
  const HookQuestion& question = connection.waiting->question;
  auto webView = viewForPage(question.pageId, question.request.url());
  if (!webView && now < connection.waiting->deadline) return true;
  std::string answer = frameOf({"cancel"});
  if (webView) {
    answer = answerOf(ClassRegistry::shared().send<WebView::WillSendRequestSignature>(
        *webView, WebView::willSendRequestSelector, webView->internalWebView(), question.resourceId, question.request,
        question.redirectResponse));
  }
  connection.waiting.reset();
  const bool sent = reply(connection, answer);
  // After the answer: the web process waits for nothing else.
  if (webView) releaseOnMainQueue(std::move(webView));
  return sent;
}

}  // namespace platform::web_detail
