/*
 * Keeps each download in one of two URL sessions that share one DownloadDelegate, and moves
 * transfers between them as the application goes to the background and comes back. make() builds
 * the manager and subscribes it to the two application notifications through a weak pointer, so
 * the observers never keep it alive. state_ picks the session that new downloads and paused
 * downloads continue in. A move or a pause cancels the current task for resume data, and
 * continueDownload() then builds the next task in the target session. That new task is entered
 * with the delegate before it is swapped into the download, and the old task's entry is dropped
 * only once the swap succeeds.
 */
#include "downloads/BZBlobDownloadManager.h"

#include "platform/base/Log.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace {

// makeSession() applies this cap to both sessions, so the foreground and background sessions allow
// the same number of connections per host.
constexpr int kMostConnectionsPerHost = 40;

std::shared_ptr<platform::URLSession> makeSession(platform::URLSessionConfiguration configuration,
                                                  const std::shared_ptr<DownloadDelegate>& delegate,
                                                  const char* description) {
  // The configuration is taken by value, so the cap is set on this copy before the session is
  // built from it.
  configuration.setHTTPMaximumConnectionsPerHost(kMostConnectionsPerHost);
  auto session = platform::URLSession::make(std::move(configuration), delegate);
  session->setSessionDescription(description);
  return session;
}

}  // namespace

// Construction goes through make() because the observers need a weak_ptr to a manager that a
// shared_ptr already owns; weak_from_this() would be empty inside the constructor.
std::shared_ptr<BZBlobDownloadManager> BZBlobDownloadManager::make() {
  std::shared_ptr<BZBlobDownloadManager> manager(new BZBlobDownloadManager);
  const std::weak_ptr<BZBlobDownloadManager> weak = manager;
  platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
  // The subscriptions are stored on the manager, so observation lasts as long as the manager does.
  // Once the manager is gone, the lambda's weak lock fails and the notification does nothing.
  manager->backgroundObservation_ = center.addObserver(
      platform::Application::didEnterBackgroundNotification, nullptr, [weak](const platform::Notification& note) {
        if (const auto manager = weak.lock()) manager->applicationEnteredBackground(note);
      });
  manager->foregroundObservation_ = center.addObserver(
      platform::Application::willEnterForegroundNotification, nullptr, [weak](const platform::Notification& note) {
        if (const auto manager = weak.lock()) manager->applicationWillEntereForeground(note);
      });
  return manager;
}

// Both sessions are built with delegate_, so delegate_ must exist first; its place before the
// sessions in the class's member order is what makes that hold.
BZBlobDownloadManager::BZBlobDownloadManager()
    : delegate_(std::make_shared<DownloadDelegate>()),
      foregroundSession_(makeSession(platform::URLSessionConfiguration::defaultSessionConfiguration(), delegate_,
                                     "BZBlobDownloadManger Foreground session")),
      backgroundSession_(makeSession(
          platform::URLSessionConfiguration::backgroundSessionConfigurationWithIdentifier(backgroundSessionIdentifier),
          delegate_, "BZBlobDownloadManger Background session")) {}

const std::shared_ptr<platform::URLSession>& BZBlobDownloadManager::activeSession() const {
  // Any nonzero state selects the background session. This is read from delegate queues while the
  // main thread writes state_, which is why state_ is atomic.
  return state_ != 0 ? backgroundSession_ : foregroundSession_;
}

std::shared_ptr<BZBlobDownload> BZBlobDownloadManager::downloadFileAtURL(std::optional<platform::URL> url,
                                                                         std::optional<platform::URL> toDirectory,
                                                                         std::optional<std::string> withName,
                                                                         BZBlobDownload::ProgressHandler progress,
                                                                         BZBlobDownload::CompletionHandler completion) {
  // The URL stays optional; an absent one is passed to the session as it is.
  auto task = activeSession()->downloadTaskWithURL(std::move(url));
  return downloadWithDownload(BZBlobDownload::make(std::move(task), std::move(toDirectory), std::move(withName),
                                                   std::move(progress), std::move(completion)));
}

std::shared_ptr<BZBlobDownload> BZBlobDownloadManager::downloadWithDownload(std::shared_ptr<BZBlobDownload> download) {
  const auto task = download->downloadTask();
  if (!task) return download;  // nothing to run or to route events for
  // The download is registered under its task before resume, so the delegate can route even the
  // task's first events back to this download.
  delegate_->setDownload(download, *task);
  if (startImmediatly_) download->resume();
  return download;
}

void BZBlobDownloadManager::suspendDownload(const std::shared_ptr<BZBlobDownload>& download) {
  if (!download->downloadTask()) return;
  // The task replaced is the one cancelled, handed back with the data: a move to the other
  // session, on its delegate queue, may replace the download's task at any moment.
  download->pause([weak = weak_from_this(), download](
                      const std::shared_ptr<platform::URLSessionDownloadTask>& cancelledTask,
                      std::optional<platform::Data> data) {
    // If the manager is gone, the resume data is dropped and no next task is made. The active
    // session is read when the data arrives, so a pause that spans a switch continues in the
    // session now in use.
    if (const auto manager = weak.lock()) {
      manager->continueDownload(download, cancelledTask, data, *manager->activeSession());
    }
  });
}

void BZBlobDownloadManager::resumeDownload(const std::shared_ptr<BZBlobDownload>& download) { download->resume(); }

void BZBlobDownloadManager::cancelDownload(const std::shared_ptr<BZBlobDownload>& download) { download->cancel(); }

void BZBlobDownloadManager::applicationEnteredBackground(const platform::Notification&) { switchToBackground(); }

void BZBlobDownloadManager::applicationWillEntereForeground(const platform::Notification&) { switchToForeground(); }

void BZBlobDownloadManager::switchToBackground() {
  // A second background notification while already in state 1 starts no second move.
  if (state_ != 0) return;
  // Set before the tasks arrive, so that downloads started meanwhile go to the new session.
  state_ = 1;
  moveTasks(*foregroundSession_, backgroundSession_, "switchToBackground");
}

void BZBlobDownloadManager::switchToForeground() {
  // This mirrors switchToBackground(): only a manager in state 1 moves back, and state_ is cleared
  // before the move so new downloads already go to the foreground session.
  if (state_ != 1) return;
  state_ = 0;
  moveTasks(*backgroundSession_, foregroundSession_, "switchToForeground");
}

void BZBlobDownloadManager::moveTasks(platform::URLSession& from, std::shared_ptr<platform::URLSession> to,
                                      const char* step) {
  // Only the download tasks from the session's list are moved; data tasks are ignored.
  from.getTasksWithCompletionHandler(
      [weak = weak_from_this(), to = std::move(to), step](
          std::vector<std::shared_ptr<platform::URLSessionDataTask>>,
          std::vector<std::shared_ptr<platform::URLSessionDownloadTask>> downloadTasks) {
        const auto manager = weak.lock();
        if (!manager) return;
        for (const auto& task : downloadTasks) {
          const auto taskState = task->state();
          // The task's state is logged as a plain number, tagged with the switch name.
          platform::log("%s: URLSessionTaskState: %li", step, static_cast<long>(taskState));
          const auto download = manager->delegate_->downloadForTask(*task);
          // A task with nobody to report to stays where it is.
          if (!download) continue;
          // The callback holds strong references to the download, the task and the target session,
          // so they outlive the cancel, but only a weak one to the manager.
          task->cancelByProducingResumeData([weak, download, task, to, step](std::optional<platform::Data> data) {
            const auto manager = weak.lock();
            if (!manager) return;
            platform::log("%s: %s", step, manager->delegate_->downloadsDescription().c_str());
            manager->continueDownload(download, task, data, *to);
          });
        }
      });
}

void BZBlobDownloadManager::continueDownload(const std::shared_ptr<BZBlobDownload>& download,
                                             const std::shared_ptr<platform::URLSessionDownloadTask>& oldTask,
                                             const std::optional<platform::Data>& resumeData,
                                             platform::URLSession& session) {
  // An old task whose end was already handled (it ended by itself, or the client cancelled
  // it) is not made again.
  if (delegate_->downloadForTask(*oldTask) != download) return;
  // There are three sources, tried in order. Resume data continues from where the old task
  // stopped. Without it, the old task's original request restarts from byte 0. With neither, a
  // task for no URL is made, and that task ends with an error.
  std::shared_ptr<platform::URLSessionDownloadTask> newTask;
  if (resumeData) {
    newTask = session.downloadTaskWithResumeData(*resumeData);
  } else if (const auto& request = oldTask->originalRequest()) {
    newTask = session.downloadTaskWithRequest(*request);
  } else {
    newTask = session.downloadTaskWithURL(std::nullopt);
  }
  // Entered before it becomes the download's task: a pause on another thread that cancels it
  // at once must find whose it is.
  delegate_->setDownload(download, *newTask);
  // Refused means the old task was no longer the download's current one. Running means the new
  // task should run. Any other result leaves the new task suspended here.
  const auto replacement = download->replaceDownloadTask(oldTask.get(), newTask);
  if (replacement == BZBlobDownload::Replacement::Refused) {
    // Taking the new task out of the map keeps its end from being reported as the download's.
    delegate_->removeDownloadForTask(*newTask);
    // Deleted meanwhile: the old task stays the current one, so its end reaches the client,
    // and cancelling the new one removes the partial file that nobody goes on from.
    if (download->intent() == BZBlobDownload::Intent::Cancelled) newTask->cancel();
    return;
  }
  // The old entry is removed only after a successful swap. From then on, the old task's
  // cancellation finds no download in didCompleteWithError and reports nothing.
  delegate_->removeDownloadForTask(*oldTask);
  if (replacement == BZBlobDownload::Replacement::Running) newTask->resume();
}
