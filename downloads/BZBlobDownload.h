#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/URL.h"
#include "platform/base/Value.h"

namespace platform {
class URLSession;
class URLSessionDownloadTask;
}  // namespace platform

class BZBlobDownload;

// Told of one download's progress and of the end of its transfer, always on the main queue.
class BZBlobDownloadDelegate {
 public:
  virtual ~BZBlobDownloadDelegate() = default;
  // `totalBytesExpectedToWrite` is -1 when the server gave no length; `progress` is then -1.
  virtual void didProgress(const std::shared_ptr<BZBlobDownload>& download, double progress, double withSpeed,
                           double remainingTime, std::int64_t totalBytesWritten,
                           std::int64_t totalBytesExpectedToWrite) = 0;
  // Once per transfer; `atLocation` is where the file was stored, none when it was not.
  virtual void didFinishWithError(const std::shared_ptr<BZBlobDownload>& download,
                                  const std::optional<platform::Error>& error,
                                  const std::optional<platform::URL>& atLocation) = 0;
};

// One transfer of the download engine: the current download task (replaced by the manager
// on a pause and on a move between its sessions, while this object and its counters stay),
// where the finished file goes, and the progress, speed and remaining time computed from the
// session's reports. Owned by the manager's map while it transfers and by its client.
//
// Reports arrive on the delegate queue of the session that owns the current task; the
// client's delegate and closures are called on the main queue, in the order of the reports.
// Every value is guarded, so it may be read from any thread. The delegate is held weakly: a
// delegate that is gone is not called.
class BZBlobDownload : public std::enable_shared_from_this<BZBlobDownload> {
 public:
  using ProgressHandler = std::function<void(double progress, double speed, double remainingTime,
                                             std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite)>;
  using CompletionHandler =
      std::function<void(const std::optional<platform::Error>& error, const std::optional<platform::URL>& location)>;

  // `toDirectory` none means the app's tmp folder; `fileName` none means the name the
  // server's answer suggests.
  [[nodiscard]] static std::shared_ptr<BZBlobDownload> make(std::shared_ptr<platform::URLSessionDownloadTask> task,
                                                            std::optional<platform::URL> toDirectory,
                                                            std::optional<std::string> fileName,
                                                            std::weak_ptr<BZBlobDownloadDelegate> delegate);
  [[nodiscard]] static std::shared_ptr<BZBlobDownload> make(std::shared_ptr<platform::URLSessionDownloadTask> task,
                                                            std::optional<platform::URL> toDirectory,
                                                            std::optional<std::string> fileName,
                                                            ProgressHandler progress, CompletionHandler completion);

  // What the client last asked of the transfer. The task that takes the current one's place
  // after a pause or a move runs only while the client wants it to run, however the
  // client's calls and the old task's end cross.
  enum class Intent { NotStarted, Running, Paused, Cancelled };
  // What becomes of a task offered by replaceDownloadTask().
  enum class Replacement {
    Refused,  // `current` was replaced already, or the download was cancelled
    Paused,   // it is the current task and stays suspended
    Running,  // it is the current task and the caller resumes it
  };

  // The current task's state (the platform's numbers, 0 running to 3 completed); 0 while
  // there is no task.
  [[nodiscard]] std::int64_t state() const;
  [[nodiscard]] std::shared_ptr<platform::URLSessionDownloadTask> downloadTask() const;
  [[nodiscard]] Intent intent() const;
  // Makes `replacement` the current task if `current` still is and the download is not
  // cancelled.
  [[nodiscard]] Replacement replaceDownloadTask(const platform::URLSessionDownloadTask* current,
                                                std::shared_ptr<platform::URLSessionDownloadTask> replacement);
  [[nodiscard]] std::shared_ptr<BZBlobDownloadDelegate> delegate() const;
  void setDelegate(std::weak_ptr<BZBlobDownloadDelegate> delegate);
  [[nodiscard]] ProgressHandler progressHandler() const;
  [[nodiscard]] CompletionHandler completionHandler() const;
  [[nodiscard]] std::optional<std::string> preferedFileName() const;
  [[nodiscard]] std::optional<platform::URL> directory() const;
  [[nodiscard]] std::optional<platform::URL> resultingURL() const;
  void setResultingURL(platform::URL url);
  // Why storing the finished file failed.
  [[nodiscard]] std::optional<platform::Error> error() const;
  void setError(platform::Error error);
  [[nodiscard]] std::optional<std::string> uniqueFileId() const;
  void setUniqueFileId(std::string uniqueFileId);

  // 0.0 to 1.0, or -1.0 while the server has given no total size.
  [[nodiscard]] double progress() const;
  // Bytes per second: the mean of the samples; 0.0 until the first.
  [[nodiscard]] double speedRate() const;
  // Seconds; 0.0 until the first sample.
  [[nodiscard]] double remainingTime() const;
  // At most six, oldest first, in bytes per second.
  [[nodiscard]] std::deque<double> samplesOfDownloadedBytes() const;
  // The total size last reported; a missing one (-1) shows as 18446744073709551615.
  [[nodiscard]] std::uint64_t expectedDataLength() const;

  // The preferred name, else the name the current task's response suggests; none while
  // neither exists.
  [[nodiscard]] std::optional<std::string> fileName() const;
  // `name` made one path component that stays where it is put, never empty: each byte that
  // is not part of a valid UTF-8 character becomes U+FFFD, "/" and NUL become "_"; "", "."
  // and ".." become "download"; at most 255 bytes, cut between characters, keeping the
  // extension.
  [[nodiscard]] static std::string safeFileName(std::string name);
  // `fileName` made one safe path component (see safeFileName) inside `directory` (its "."
  // and ".." resolved), so never the folder itself nor anything outside it. None without a
  // file name.
  [[nodiscard]] std::optional<platform::URL> destinationURL() const;

  // Resumes the current task, and has the tasks that replace it run, until a pause or a
  // cancel. Does nothing to a cancelled download.
  void resume();
  // Cancels the current task, and refuses any task offered to replace it; its end is
  // reported like any other. Does nothing to a cancelled download.
  void cancel();
  // Cancels the current task so that it produces resume data, which `completionHandler`
  // then receives on the task's delegate queue (none when it cannot be resumed), with the
  // task it cancelled: another thread may have replaced the current task meanwhile.
  using ResumeDataHandler = std::function<void(const std::shared_ptr<platform::URLSessionDownloadTask>& cancelledTask,
                                               std::optional<platform::Data> resumeData)>;
  void cancelWithResumeData(ResumeDataHandler completionHandler);
  // cancelWithResumeData(), and the tasks that replace the current one stay suspended until
  // resume(). Does nothing to a cancelled download.
  void pause(ResumeDataHandler completionHandler);

  // The session's progress report for the current task, on its delegate queue: updates the
  // values and queues one delivery to the main queue.
  void didWriteData(platform::URLSession& session, const std::shared_ptr<platform::URLSessionDownloadTask>& downloadTask,
                    std::int64_t bytesWritten, std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite);
  // The speed step: one sample a second at most, from platform::clock. A count below the last
  // sample's (the transfer started over) starts the samples afresh.
  void updateSpeedRateWithTotalBytesWritten(std::int64_t totalBytesWritten);

  // "BZBlobDownload URL: ... Download task state: ... destinationPath: ... fileName: ...",
  // the URL without its password, for the console.
  [[nodiscard]] std::string description() const;

  BZBlobDownload(const BZBlobDownload&) = delete;
  BZBlobDownload& operator=(const BZBlobDownload&) = delete;

 private:
  BZBlobDownload(std::shared_ptr<platform::URLSessionDownloadTask> task, std::optional<platform::URL> directory,
                 std::optional<std::string> fileName, std::weak_ptr<BZBlobDownloadDelegate> delegate);

  // Sets the intent and gives the current task, read in the same step; none, and nothing
  // set, once the download is cancelled.
  [[nodiscard]] std::shared_ptr<platform::URLSessionDownloadTask> currentTaskSettingIntent(Intent intent);
  // The speed step's work; `values_.mutex` held.
  void updateSpeedRate(std::int64_t totalBytesWritten);
  [[nodiscard]] std::optional<std::string> fileNameLocked() const;
  [[nodiscard]] std::int64_t stateLocked() const;

  struct Values {
    mutable std::mutex mutex;
    std::int64_t state = 0;
    std::shared_ptr<platform::URLSessionDownloadTask> downloadTask;
    std::weak_ptr<BZBlobDownloadDelegate> delegate;
    ProgressHandler progressHandler;
    CompletionHandler completionHandler;
    std::optional<std::string> preferedFileName;
    std::optional<platform::URL> resultingURL;
    std::optional<platform::URL> directory;
    std::optional<platform::Error> error;
    double progress = 0;
    double speedRate = 0;
    double remainingTime = 0;
    std::optional<std::string> uniqueFileId;
    Intent intent = Intent::NotStarted;
    std::deque<double> samplesOfDownloadedBytes;
    // Bytes written when the last sample was taken, and when that was.
    std::int64_t receivedDataLength = 0;
    std::uint64_t expectedDataLength = 0;
    double lastSpeedUpdateTime = 0;
  };
  Values values_;
};
