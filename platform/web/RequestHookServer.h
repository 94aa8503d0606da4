#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/URLRequest.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/storage/FileDescriptor.h"
#include "platform/web/RequestHookMailbox.h"

// Private to platform/web: the app's end of the request hook.
namespace platform {
class WebView;
}

namespace platform::web_detail {

// A web process's question about one request of a page.
struct HookQuestion {
  std::uint64_t pageId = 0;
  std::uint64_t resourceId = 0;
  URLRequest request;
  std::optional<HTTPURLResponse> redirectResponse;
};

// The web thread: a Unix socket in a fresh 0700 folder, served by one thread of its own for
// the life of the process. Every web process's extension connects, proves it knows this
// launch's token (handing over its mailbox with it, where it could make one), then asks
// about each request of its pages, through the mailbox or else on the socket; the thread
// finds the web view by page id, sends it the request hook through the class registry and
// answers the URL and header fields to send, or cancels (a malformed question, or no view
// for the page within a few seconds). A page that moves to a new web process (another site) gets a new id, known
// to no view yet: the view whose load started at that page's first request's address takes
// it. The thread never waits for the main thread, serving the other connections meanwhile;
// a view it held is released on the main queue.
class RequestHookServer {
 public:
  // Connections served at once; one more is closed as soon as it is accepted.
  static constexpr std::size_t maximumConnections = 64;

  // Started on first use; a server that could not start has an empty socketPath().
  [[nodiscard]] static RequestHookServer& shared();

  [[nodiscard]] const std::string& folder() const { return folder_; }
  [[nodiscard]] const std::string& socketPath() const { return socketPath_; }
  [[nodiscard]] const std::string& token() const { return token_; }

  // Any thread.
  void registerPage(std::uint64_t pageId, std::weak_ptr<WebView> webView);
  void unregisterPage(std::uint64_t pageId);
  // The view's main frame started a load of `url`, maybe in a web process new to it.
  void expectPage(std::weak_ptr<WebView> webView, std::string url);

  RequestHookServer(const RequestHookServer&) = delete;
  RequestHookServer& operator=(const RequestHookServer&) = delete;

 private:
  static constexpr std::chrono::seconds pageWait{3};
  // A page asks about its requests one after another, mostly a few hundred microseconds
  // apart. Waking a sleeping thread costs tens of them, more on a virtual machine, so after
  // each question the thread looks into the mailboxes without sleeping for this long at
  // most: an idle thread burns no processor. Where questions come further apart (a busy
  // machine, where spinning would only take the processor from the web processes), the
  // time halves with every late question. Not on a single processor.
  static constexpr std::chrono::microseconds questionSpinLimit{500};
  struct Waiting {
    HookQuestion question;
    std::chrono::steady_clock::time_point deadline;
  };
  struct Connection {
    int fd = -1;
    bool authenticated = false;
    std::string received;
    std::optional<Waiting> waiting;  // the question not answered yet
    files::FileDescriptor memory;     // handed over with the hello, mapped once it is proven
    std::unique_ptr<RequestHookMailbox> mailbox;
  };

  RequestHookServer();
  void serve(int listener);
  // Reads what the socket has, keeping a descriptor sent before the hello; false when the
  // connection is to be closed.
  [[nodiscard]] static bool receive(Connection& connection);
  // Sends `frame` through the connection's mailbox or socket; false when the connection broke.
  [[nodiscard]] static bool reply(Connection& connection, const std::string& frame);
  // Takes the whole frames received, up to the next question that must wait for its page;
  // false when the connection is to be closed.
  [[nodiscard]] bool handleFrames(Connection& connection, std::chrono::steady_clock::time_point now);
  // Answers the connection's waiting question when its page is known or its time is up;
  // false when the connection broke.
  [[nodiscard]] bool retry(Connection& connection, std::chrono::steady_clock::time_point now);
  [[nodiscard]] std::shared_ptr<WebView> viewForPage(std::uint64_t pageId, const URL& url);
  // Views belong to the main thread, and so does their last release: the views the thread
  // held are let go there, together, by one task.
  void releaseOnMainQueue(std::shared_ptr<WebView> webView);
  void wake();

  std::string folder_;
  std::string socketPath_;
  std::string token_;
  int wakeFd_ = -1;  // written when a page is registered
  std::mutex mutex_;
  // Guarded by mutex_.
  std::map<std::uint64_t, std::weak_ptr<WebView>> pages_;
  std::vector<std::pair<std::weak_ptr<WebView>, std::string>> expected_;
  std::vector<std::shared_ptr<WebView>> released_;
};

}  // namespace platform::web_detail
