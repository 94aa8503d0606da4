// The request hook's socket and mailbox as the web processes' extension uses them, without a
// web engine.
#include "platform/web/RequestHookServer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/FileDescriptor.h"
#include "platform/web/RequestHookFrames.h"
#include "platform/web/extension/RequestHookMailbox.h"

namespace {

using platform::web_detail::RequestHookServer;
using Fields = std::vector<std::string>;

// One connection to the hook, signed in with this launch's token, as a web process's is;
// handing over a mailbox's memory with the hello where `memory` is one.
class HookConnection {
 public:
  explicit HookConnection(const RequestHookServer& server, int memory = -1) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, server.socketPath().c_str(), sizeof address.sun_path - 1);
    socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    connected_ = ::connect(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 (memory < 0 ? send({"hello", server.token()}) : sendHello(server.token(), memory));
  }

  [[nodiscard]] bool isConnected() const { return connected_; }
  [[nodiscard]] int socket() const { return socket_.get(); }

  [[nodiscard]] bool send(const Fields& fields) const {
    const std::string frame = platform::web_detail::frameOf({fields.begin(), fields.end()});
    return ::send(socket_.get(), frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
  }

  // Whether the server closed the connection within 2 seconds.
  [[nodiscard]] bool isClosedByServer() const {
    pollfd readable{socket_.get(), POLLIN, 0};
    char byte = 0;
    return ::poll(&readable, 1, 2000) == 1 && ::recv(socket_.get(), &byte, 1, MSG_DONTWAIT) == 0;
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
  [[nodiscard]] bool sendHello(const std::string& token, int memory) const {
    std::string frame = platform::web_detail::frameOf({"hello", token});
    iovec bytes{frame.data(), frame.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    msghdr message{};
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &memory, sizeof(int));
    return ::sendmsg(socket_.get(), &message, MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
  }

  platform::files::FileDescriptor socket_;
  bool connected_ = false;
};

// A web process's mailbox: memory of `bytes`, sealed against shrinking or not.
class Mailbox {
 public:
  explicit Mailbox(bool sealed = true, std::size_t bytes = sizeof(request_hook_mailbox))
      : memory_(::memfd_create("hook-test", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
    EXPECT_EQ(::ftruncate(memory_.get(), static_cast<off_t>(bytes)), 0);
    if (sealed) {
      EXPECT_EQ(::fcntl(memory_.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), 0);
    }
    // Mapped whole whatever its size: the test writes only what it made.
    shared_ = static_cast<request_hook_mailbox*>(
        ::mmap(nullptr, sizeof(request_hook_mailbox), PROT_READ | PROT_WRITE, MAP_SHARED, memory_.get(), 0));
  }
  ~Mailbox() { ::munmap(shared_, sizeof(request_hook_mailbox)); }
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  [[nodiscard]] int memory() const { return memory_.get(); }

  // Asks as the extension does, the frame's length as `length` says (its own by default):
  // wakes the server's thread if it sleeps, then sleeps itself until woken. The answer's
  // fields; none when no answer came in 2 seconds.
  std::optional<Fields> ask(const HookConnection& connection, const Fields& question,
                            std::optional<std::uint32_t> length = std::nullopt) {
    const std::string frame = platform::web_detail::frameOf({question.begin(), question.end()});
    std::memcpy(shared_->frame, frame.data(), frame.size());
    if (length) {
      const unsigned char bigEndian[4] = {static_cast<unsigned char>(*length >> 24),
                                          static_cast<unsigned char>(*length >> 16),
                                          static_cast<unsigned char>(*length >> 8),
                                          static_cast<unsigned char>(*length)};
      std::memcpy(shared_->frame, bigEndian, sizeof bigEndian);
    }
    const std::uint32_t number = ++asked_;
    word(shared_->extension_sleeping).store(1);
    word(shared_->asked).store(number);
    if (word(shared_->app_sleeping).load() != 0) (void)!::write(connection.socket(), "?", 1);
    while (word(shared_->answered).load() != number) {
      pollfd woken{connection.socket(), POLLIN, 0};
      char wakes[16];
      if (::poll(&woken, 1, 2000) != 1 || ::recv(connection.socket(), wakes, sizeof wakes, 0) <= 0) return std::nullopt;
    }
    const auto fields = platform::web_detail::fieldsOf(
        std::string_view(reinterpret_cast<const char*>(shared_->frame) + 4,
                         platform::web_detail::frameLength(reinterpret_cast<const char*>(shared_->frame))));
    if (!fields) return std::nullopt;
    return Fields(fields->begin(), fields->end());
  }

 private:
  static std::atomic_ref<std::uint32_t> word(std::uint32_t& shared) { return std::atomic_ref<std::uint32_t>(shared); }

  platform::files::FileDescriptor memory_;
  request_hook_mailbox* shared_ = nullptr;
  std::uint32_t asked_ = 0;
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

TEST(RequestHookServer, AMailboxCarriesQuestionsWhetherTheServerIsAwakeOrAsleep) {
  auto& server = RequestHookServer::shared();
  Mailbox mailbox;
  const HookConnection connection(server, mailbox.memory());
  ASSERT_TRUE(connection.isConnected());
  EXPECT_EQ(mailbox.ask(connection, {"request", "not a question"}), Fields{"cancel"});
  // Long enough for the server's thread to have stopped looking and gone to sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(mailbox.ask(connection, {"request", "still not one"}), Fields{"cancel"});
}

TEST(RequestHookServer, AMailboxThatCouldShrinkOrSaysMoreThanItHoldsClosesItsConnection) {
  auto& server = RequestHookServer::shared();
  {
    // Unsealed, its web process could cut it short under the server's reads.
    Mailbox unsealed(false);
    const HookConnection connection(server, unsealed.memory());
    EXPECT_TRUE(connection.isClosedByServer());
  }
  {
    Mailbox tooSmall(true, 4096);
    const HookConnection connection(server, tooSmall.memory());
    EXPECT_TRUE(connection.isClosedByServer());
  }
  {
    Mailbox overlong;
    const HookConnection connection(server, overlong.memory());
    (void)overlong.ask(connection, {"request"}, request_hook_mailbox_frame_bytes);
    EXPECT_TRUE(connection.isClosedByServer());
  }
}

}  // namespace
