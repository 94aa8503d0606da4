#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/Value.h"
#include "platform/net/PartialFile.h"
#include "platform/net/ResumeData.h"
#include "platform/net/URLSessionTask.h"

namespace platform {

// A task that writes the body to a partial file in the app's tmp folder and reports through
// its session's URLSessionDownloadDelegate (see there for the order of events). A task that
// fails, or is cancelled without resume data, removes its partial file, also one it was made
// from and had not taken up yet. A 206 answer to a request without Range fails the task
// with URLErrorBadServerResponse.
//
// Resume data is produced only after a 2xx answer that named a strong ETag, or a
// Last-Modified date at least a second older than the answer's Date, and did not say
// "Accept-Ranges: none". A task made from it asks for the rest with Range and If-Range, and
// appends only a 206 that starts where the file ends, for the same whole size and validator;
// any other answer (a 200, a 416, another version of the body), or a partial file that has
// gone, starts the body over from byte 0, so a body that changed meanwhile is never spliced
// onto the old one. Cancelled for resume data before its Range was answered (or before it
// started), such a task hands back the data it was made from.
class URLSessionDownloadTask final : public URLSessionTask {
 public:
  using ResumeDataHandler = std::function<void(std::optional<Data> resumeData)>;

  // Cancels the task; `completionHandler` then gets, on the delegate queue after the task's
  // last progress report and before its didCompleteWithError, the data to continue from, or
  // none when the transfer cannot be continued (see above) or the task had already ended.
  // Every handler given before the task ends gets the same data, in the order given.
  void cancelByProducingResumeData(ResumeDataHandler completionHandler);

  [[nodiscard]] std::size_t receiveBufferSize() const override { return 1024 * 1024; }
  [[nodiscard]] std::optional<URLRequest> requestForTransfer(TransferEngineKey) override;
  [[nodiscard]] TransferDirective didReceiveData(TransferEngineKey, const std::uint8_t* bytes,
                                                 std::size_t length) override;
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> reportProgressIfDue(
      TransferEngineKey, std::chrono::steady_clock::time_point now) override;

 private:
  friend class URLSession;
  URLSessionDownloadTask(std::shared_ptr<URLSession> session, std::optional<URLRequest> request,
                         std::optional<ResumeData> resumeFrom);

  [[nodiscard]] TransferDirective responseArrived(const HTTPURLResponse& response) override;
  void deliverCompletion(std::shared_ptr<const HTTPURLResponse> response,
                         std::optional<Error> error) override;

  [[nodiscard]] std::shared_ptr<URLSessionDownloadTask> self();
  // Whether a 206 answer continues the partial file exactly.
  [[nodiscard]] bool continuesPartialFile(const HTTPURLResponse& response) const;
  [[nodiscard]] std::optional<ResumeData> resumeDataFor(const HTTPURLResponse* response) const;
  // On the delegate queue: the progress not yet reported; with `evenIfNothingNew`, a report
  // also when none was made yet.
  void reportProgress(bool evenIfNothingNew);
  // On the engine's thread: queues a report of what is owed, unless one is queued already or
  // the last went out less than a report interval ago; the time the next falls due if not.
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> queueOwedProgress(
      std::chrono::steady_clock::time_point now);

  // What this task continues, while that still holds; set at creation, then the engine's
  // thread only.
  std::optional<ResumeData> resumeFrom_;
  const bool madeFromResumeData_;
  // The engine's thread only, until the task ends.
  std::optional<PartialFile> partial_;
  bool rangeSent_ = false;
  bool progressOwed_ = false;
  std::chrono::steady_clock::time_point nextReportAt_{};

  // Written on the engine's thread, read on the delegate queue.
  std::atomic<std::int64_t> totalWritten_{0};
  std::atomic<std::int64_t> totalExpected_{-1};
  std::atomic<bool> progressQueued_{false};
  // The delegate queue only.
  std::int64_t reportedTotal_ = 0;
  bool reportedOnce_ = false;

  struct Ending {
    std::mutex mutex;
    bool ended = false;
    std::vector<ResumeDataHandler> resumeDataHandlers;
  };
  Ending ending_;
};

}  // namespace platform
