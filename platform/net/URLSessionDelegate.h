#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/Error.h"
#include "platform/base/URL.h"

namespace platform {

class URLSession;
class URLSessionTask;
class URLSessionDownloadTask;

// Told of the events of a session's tasks that have no completion closure of their own
// (download tasks), on the session's delegate queue, one task's events in order. Every
// method may be left as it is. The session does not keep its delegate alive: its owner does.
class URLSessionDelegate {
 public:
  virtual ~URLSessionDelegate() = default;
  // The last event of a task, once it has completed: none when it succeeded, whatever the
  // server's status.
  virtual void didCompleteWithError(URLSession& /*session*/, const std::shared_ptr<URLSessionTask>& /*task*/,
                                    const std::optional<Error>& /*error*/) {}
};

// The events of download tasks, in this order for each task: didResumeAtOffset (a task made
// from resume data, once its server answered), didWriteData (as the body arrives), then
// didFinishDownloadingToURL (success only) and didCompleteWithError.
class URLSessionDownloadDelegate : public URLSessionDelegate {
 public:
  // The body continues at `fileOffset` (0 when it starts over); `expectedTotalBytes` is the
  // whole body's size, or -1 when the server did not give it.
  virtual void didResumeAtOffset(URLSession& /*session*/, const std::shared_ptr<URLSessionDownloadTask>& /*task*/,
                                 std::int64_t /*fileOffset*/, std::int64_t /*expectedTotalBytes*/) {}
  // Progress, coalesced: several writes may show as one report. Totals count the bytes the
  // task resumed at and only grow; `totalBytesExpectedToWrite` is the whole body's size or
  // -1. A task that succeeds always ends with a report that counts every byte (one report
  // of 0 bytes for an empty body).
  virtual void didWriteData(URLSession& /*session*/, const std::shared_ptr<URLSessionDownloadTask>& /*task*/,
                            std::int64_t /*bytesWritten*/, std::int64_t /*totalBytesWritten*/,
                            std::int64_t /*totalBytesExpectedToWrite*/) {}
  // The whole body is in the file at `location`, in the app's tmp folder, whatever the
  // server's status; the file is removed when this returns, so move it to keep it.
  virtual void didFinishDownloadingToURL(URLSession& /*session*/,
                                         const std::shared_ptr<URLSessionDownloadTask>& /*task*/,
                                         const URL& /*location*/) {}
};

}  // namespace platform
