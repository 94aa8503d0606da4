#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/Error.h"

// Private to platform/net.
namespace platform {

class URLSessionTask;

// Runs the transfers of every URL session: one libcurl multi handle, driven by one thread of
// its own, so that all tasks share its connections. start() and cancel() may be called from
// any thread; they hand the request over and wake the thread. Made on first use; it and its
// thread live for the process.
class TransferEngine {
 public:
  [[nodiscard]] static TransferEngine& shared();

  void start(std::shared_ptr<URLSessionTask> task);
  // Stops the task's transfer and ends it; a task the engine does not run is left alone.
  void cancel(std::shared_ptr<URLSessionTask> task);

  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

 private:
  struct Transfer;
  struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };
  enum class Command { Start, Cancel };
  using Request = std::pair<Command, std::shared_ptr<URLSessionTask>>;

  TransferEngine();
  void hand(Command command, std::shared_ptr<URLSessionTask> task);

  // On the engine's thread:
  [[noreturn]] void run();
  void takeRequests();
  void begin(std::shared_ptr<URLSessionTask> task);
  void endTransfersCurlFinished();
  void endIdleTransfers();
  void end(URLSessionTask* task, std::optional<Error> error);
  [[nodiscard]] int millisecondsToWait() const;

  static std::size_t receiveBody(char* bytes, std::size_t size, std::size_t count, void* transfer);
  static std::size_t receiveHeaderLine(char* bytes, std::size_t size, std::size_t count,
                                       void* transfer);
  static int reportProgress(void* transfer, curl_off_t downloadTotal, curl_off_t downloaded,
                            curl_off_t uploadTotal, curl_off_t uploaded);

  struct Requests {
    std::mutex mutex;
    std::vector<Request> pending;
  };
  Requests requests_;
  const std::unique_ptr<CURLM, MultiDeleter> multi_;
  std::map<URLSessionTask*, std::unique_ptr<Transfer>> transfers_;  // the engine's thread only
};

}  // namespace platform
