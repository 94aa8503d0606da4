#pragma once

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Error.h"

// Private to platform/net.
namespace platform {

class URLSession;
class URLSessionTask;

// Runs the transfers of every URL session: one libcurl multi handle, driven by one thread of
// its own, so that all tasks share its connections. A session's transfers to one host beyond
// its configuration's limit wait, in the order they were started, for one to end. start()
// and cancel() may be called from any thread; they hand the request over and wake the
// thread. Made on first use; it and its thread live for the process.
class TransferEngine {
 public:
  [[nodiscard]] static TransferEngine& shared();

  void start(std::shared_ptr<URLSessionTask> task);
  // Stops the task's transfer (or its wait) and ends it; a task the engine does not hold is
  // left alone.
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
  // The transfers of one session to one origin ("scheme://host:port").
  using HostSlot = std::pair<const URLSession*, std::string>;

  TransferEngine();
  void hand(Command command, std::shared_ptr<URLSessionTask> task);

  // On the engine's thread:
  [[noreturn]] void run();
  void takeRequests();
  void begin(std::shared_ptr<URLSessionTask> task);
  // Starts the task's transfer in a slot already counted for it; false (the task ended)
  // when it cannot start.
  bool launch(std::shared_ptr<URLSessionTask> task, const HostSlot& slot);
  void restart(Transfer* transfer);
  void startWaitingTransfers();
  void endTransfersCurlFinished();
  void endIdleTransfers();
  // Lets every transfer's task hand on the progress it holds back, and notes when the next is due.
  void reportDueProgress();
  void end(URLSessionTask* task, std::optional<Error> error);
  // Takes the transfer out of libcurl and the map; the caller holds what it needs of it.
  std::unique_ptr<Transfer> detach(Transfer* transfer);
  void releaseSlot(const HostSlot& slot);
  [[nodiscard]] bool hasRoom(const URLSessionTask& task, const HostSlot& slot) const;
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
  // The engine's thread only:
  std::map<URLSessionTask*, std::unique_ptr<Transfer>> transfers_;
  std::map<HostSlot, int> transfersPerSlot_;
  std::deque<std::shared_ptr<URLSessionTask>> waiting_;
  std::optional<std::chrono::steady_clock::time_point> nextProgressDue_;
};

}  // namespace platform
