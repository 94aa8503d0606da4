#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Private to platform/web: the app's end of the request hook.
namespace platform {
class WebView;
}

namespace platform::web_detail {

// The web thread: a Unix socket in a fresh 0700 folder, served by one thread of its own for
// the life of the process. Every web process's extension connects, proves it knows this
// launch's token, then asks about each request of its pages; the thread finds the web view
// by page id, sends it the request hook through the class registry and answers the URL and
// header fields to send, or cancels (no view, a malformed question). It never waits for the
// main thread; a view it held is released on the main queue.
class RequestHookServer {
 public:
  // Started on first use; a server that could not start has an empty socketPath().
  [[nodiscard]] static RequestHookServer& shared();

  [[nodiscard]] const std::string& folder() const { return folder_; }
  [[nodiscard]] const std::string& socketPath() const { return socketPath_; }
  [[nodiscard]] const std::string& token() const { return token_; }

  // Any thread.
  void registerPage(std::uint64_t pageId, std::weak_ptr<WebView> webView);
  void unregisterPage(std::uint64_t pageId);

  RequestHookServer(const RequestHookServer&) = delete;
  RequestHookServer& operator=(const RequestHookServer&) = delete;

 private:
  RequestHookServer();
  void serve(int listener);
  // The reply's fields to a question's.
  [[nodiscard]] std::vector<std::string> answer(const std::vector<std::string>& fields);
  [[nodiscard]] std::shared_ptr<WebView> viewForPage(std::uint64_t pageId);

  std::string folder_;
  std::string socketPath_;
  std::string token_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::weak_ptr<WebView>> pages_;  // guarded by mutex_
};

}  // namespace platform::web_detail
