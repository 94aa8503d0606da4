#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "downloads/BZBlobDownload.h"
#include "downloads/DownloadDelegate.h"
#include "platform/runtime/Subscription.h"

namespace platform {
struct Notification;
class URLSession;
}  // namespace platform

// Runs every download of the system in two URL sessions: the foreground one, and a
// background one (identifier "bzblobdownloadmanager_downloads_background") to which every
// transfer moves when the application enters the background and from which it moves back
// when it returns, each time by cancelling the task with resume data and continuing in the
// other session; only transfers that the client has not paused run there. One per process,
// made and used on the main thread by its client, the downloads list; it lives for the
// process.
//
// A pause or move that gets no resume data (a server that cannot resume) starts the transfer
// over from byte 0 in a new task for the same request, unless the task had already ended by
// itself. Resume data takes effect only while its task is still the download's current one,
// so a pause racing a move makes one new task, not two, and that task stays paused. A resume
// or a cancel that comes while a pause or move waits for its data holds for the new task:
// a resumed download runs on, a cancelled one gets no new task, and its end is reported.
class BZBlobDownloadManager : public std::enable_shared_from_this<BZBlobDownloadManager> {
 public:
  static constexpr const char* backgroundSessionIdentifier = "bzblobdownloadmanager_downloads_background";

  // Observes the application's background and foreground notifications from any sender.
  [[nodiscard]] static std::shared_ptr<BZBlobDownloadManager> make();

  // A download of `url` into `toDirectory` (none: the app's tmp folder) under `withName`
  // (none: the name the server suggests), started in the active session. An absent URL
  // makes a download that ends with an error.
  std::shared_ptr<BZBlobDownload> downloadFileAtURL(std::optional<platform::URL> url,
                                                    std::optional<platform::URL> toDirectory,
                                                    std::optional<std::string> withName,
                                                    BZBlobDownload::ProgressHandler progress,
                                                    BZBlobDownload::CompletionHandler completion);
  // Enters the download under its task and resumes the task when startImmediatly() holds; a
  // download without a task is returned as it is.
  std::shared_ptr<BZBlobDownload> downloadWithDownload(std::shared_ptr<BZBlobDownload> download);
  // Pauses: the download's next task, made from the resume data, stays suspended until
  // resumeDownload().
  void suspendDownload(const std::shared_ptr<BZBlobDownload>& download);
  void resumeDownload(const std::shared_ptr<BZBlobDownload>& download);
  void cancelDownload(const std::shared_ptr<BZBlobDownload>& download);

  void applicationEnteredBackground(const platform::Notification& notification);
  void applicationWillEntereForeground(const platform::Notification& notification);

  [[nodiscard]] bool startImmediatly() const { return startImmediatly_; }
  void setStartImmediatly(bool start) { startImmediatly_ = start; }
  // 0 in the foreground, 1 in the background.
  [[nodiscard]] std::int32_t state() const { return state_; }
  [[nodiscard]] const std::shared_ptr<DownloadDelegate>& delegate() const { return delegate_; }
  [[nodiscard]] const std::shared_ptr<platform::URLSession>& foregroundSession() const { return foregroundSession_; }
  [[nodiscard]] const std::shared_ptr<platform::URLSession>& backgroundSession() const { return backgroundSession_; }
  [[nodiscard]] const std::shared_ptr<platform::URLSession>& activeSession() const;

  BZBlobDownloadManager(const BZBlobDownloadManager&) = delete;
  BZBlobDownloadManager& operator=(const BZBlobDownloadManager&) = delete;

 private:
  BZBlobDownloadManager();

  void switchToBackground();
  void switchToForeground();
  // Moves every download task of `from` to `to`; `step` names the switch in the console.
  void moveTasks(platform::URLSession& from, std::shared_ptr<platform::URLSession> to, const char* step);
  // On the old task's delegate queue, once its resume data (or none) is handed over: makes
  // the download's next task in `session`, and resumes it unless the client paused it.
  void continueDownload(const std::shared_ptr<BZBlobDownload>& download,
                        const std::shared_ptr<platform::URLSessionDownloadTask>& oldTask,
                        const std::optional<platform::Data>& resumeData, platform::URLSession& session);

  bool startImmediatly_ = true;  // the main thread only
  // Written on the main thread, read by the delegate queues through activeSession().
  std::atomic<std::int32_t> state_{0};
  std::shared_ptr<DownloadDelegate> delegate_;
  std::shared_ptr<platform::URLSession> foregroundSession_;
  std::shared_ptr<platform::URLSession> backgroundSession_;
  platform::Subscription backgroundObservation_;
  platform::Subscription foregroundObservation_;
};
