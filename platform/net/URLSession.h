#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/URLRequest.h"
#include "platform/base/Value.h"
#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDataTask.h"

namespace platform {

class DispatchQueue;
class URLSessionDelegate;
class URLSessionDownloadTask;

// Makes URL tasks and delivers their events on its delegate queue. Only http and https URLs
// are loaded, redirects included (at most 16), with TLS peers verified; a request carries
// the header fields it sets and none of the transfer library's own beyond Host and what
// its body needs (Content-Length); download tasks add "Accept-Encoding: identity", so that
// the file holds the body's own bytes. Safe from any thread; made only as a shared_ptr; it
// lives as long as its owner or one of its tasks holds it.
//
// The first session a process makes removes the partial downloads that earlier processes
// left in the app's tmp folder.
class URLSession : public std::enable_shared_from_this<URLSession> {
 public:
  using TaskLists = std::function<void(std::vector<std::shared_ptr<URLSessionDataTask>> dataTasks,
                                       std::vector<std::shared_ptr<URLSessionDownloadTask>> downloadTasks)>;

  // A session with the default configuration and no delegate.
  [[nodiscard]] static std::shared_ptr<URLSession> make(
      std::shared_ptr<DispatchQueue> delegateQueue = nullptr);
  // Events go to `delegate` (held weakly) on `delegateQueue`; without one, on a serial queue
  // of the session's own. Making a background session while another with the same
  // identifier lives is a programming error.
  [[nodiscard]] static std::shared_ptr<URLSession> make(URLSessionConfiguration configuration,
                                                        std::weak_ptr<URLSessionDelegate> delegate,
                                                        std::shared_ptr<DispatchQueue> delegateQueue = nullptr);
  ~URLSession();

  // A suspended task for the request; resume() starts it.
  [[nodiscard]] std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(
      URLRequest request, URLSessionDataTask::Completion completionHandler);
  // Suspended download tasks. A task without a URL ends with URLErrorBadURL once resumed.
  [[nodiscard]] std::shared_ptr<URLSessionDownloadTask> downloadTaskWithURL(std::optional<URL> url);
  [[nodiscard]] std::shared_ptr<URLSessionDownloadTask> downloadTaskWithRequest(URLRequest request);
  // Continues from what URLSessionDownloadTask::cancelByProducingResumeData() handed over;
  // data that cannot be read gives a task without a URL.
  [[nodiscard]] std::shared_ptr<URLSessionDownloadTask> downloadTaskWithResumeData(const Data& resumeData);

  // The session's tasks that are suspended or running, oldest first, handed to
  // `completionHandler` on the delegate queue.
  void getTasksWithCompletionHandler(TaskLists completionHandler);

  [[nodiscard]] const URLSessionConfiguration& configuration() const { return configuration_; }
  [[nodiscard]] std::shared_ptr<URLSessionDelegate> delegate() const { return delegate_.lock(); }
  [[nodiscard]] DispatchQueue& delegateQueue() const { return *delegateQueue_; }
  [[nodiscard]] std::string sessionDescription() const;
  void setSessionDescription(std::string description);

  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

 private:
  URLSession(URLSessionConfiguration configuration, std::weak_ptr<URLSessionDelegate> delegate,
             std::shared_ptr<DispatchQueue> delegateQueue);
  // Keeps the task in the task lists until it completes.
  template <typename Task>
  std::shared_ptr<Task> adopt(std::shared_ptr<Task> task);

  const URLSessionConfiguration configuration_;
  const std::weak_ptr<URLSessionDelegate> delegate_;
  const std::shared_ptr<DispatchQueue> delegateQueue_;
  struct Guarded {
    std::mutex mutex;
    std::string sessionDescription;
    std::vector<std::weak_ptr<URLSessionTask>> tasks;  // in the order they were made
  };
  mutable Guarded guarded_;
};

}  // namespace platform
