/*
 * Makes URL sessions and their tasks, and keeps weak references to each session's tasks so they
 * can be listed later. Making a session purges orphaned partial files once per process. A
 * background configuration also records the session by identifier in a process-wide weak registry.
 * Every task factory builds its task and then passes it through adopt(), which prunes dead or
 * completed entries and appends the new task under the session mutex.
 * getTasksWithCompletionHandler snapshots the live tasks under that mutex and hands them over on
 * the delegate queue.
 */
#include "platform/net/URLSession.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "platform/net/PartialFile.h"
#include "platform/net/ResumeData.h"
#include "platform/net/URLSessionDelegate.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/runtime/DispatchQueue.h"

namespace platform {
namespace {

// The background sessions alive in this process, by identifier.
struct BackgroundSessions {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<URLSession>> byIdentifier;
};

BackgroundSessions& backgroundSessions() {
  // Allocated once and never deleted, so the registry is not destroyed during static destruction
  // at exit. Initialisation of the function-local static is thread-safe.
  static auto* sessions = new BackgroundSessions;
  return *sessions;
}

void registerBackgroundSession(const std::string& identifier, const std::shared_ptr<URLSession>& session) {
  BackgroundSessions& sessions = backgroundSessions();
  const std::lock_guard lock(sessions.mutex);
  // operator[] inserts an empty weak_ptr for a new identifier, and that counts as expired; an
  // entry whose session has died is also expired. So only a still-living session with the same
  // identifier trips the assert. Entries are never erased; a dead one is simply overwritten.
  std::weak_ptr<URLSession>& entry = sessions.byIdentifier[identifier];
  assert(entry.expired() && "one background session per identifier at a time");
  entry = session;
}

}  // namespace

std::shared_ptr<URLSession> URLSession::make(std::shared_ptr<DispatchQueue> delegateQueue) {
  return make(URLSessionConfiguration::defaultSessionConfiguration(), {}, std::move(delegateQueue));
}

std::shared_ptr<URLSession> URLSession::make(URLSessionConfiguration configuration,
                                             std::weak_ptr<URLSessionDelegate> delegate,
                                             std::shared_ptr<DispatchQueue> delegateQueue) {
  // Before any task of this process can hold a partial file.
  static std::once_flag purged;
  // call_once runs the purge exactly once, even if several threads make their first session
  // together, and makes the others wait until it ends. This means no task can create a partial
  // file before the purge.
  std::call_once(purged, &PartialFile::purgeOrphans);

  if (!delegateQueue) delegateQueue = DispatchQueue::makeSerial("URLSession delegate queue");
  // Read before the configuration is moved into the session, because the local is moved-from
  // afterwards.
  const std::optional<std::string> identifier = configuration.identifier();
  // Uses new because the constructor is private. The session must be owned by a shared_ptr, since
  // the task factories call shared_from_this.
  std::shared_ptr<URLSession> session(
      new URLSession(std::move(configuration), std::move(delegate), std::move(delegateQueue)));
  // Registered only after construction, because the registry needs the shared_ptr. The registry
  // holds it weakly, so it does not keep the session alive.
  if (identifier) registerBackgroundSession(*identifier, session);
  return session;
}

URLSession::URLSession(URLSessionConfiguration configuration, std::weak_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<DispatchQueue> delegateQueue)
    : configuration_(std::move(configuration)),
      delegate_(std::move(delegate)),
      delegateQueue_(std::move(delegateQueue)) {}

URLSession::~URLSession() = default;

std::string URLSession::sessionDescription() const {
  // The description can be read or set from any thread, so both accessors lock and this one
  // returns a copy.
  const std::lock_guard lock(guarded_.mutex);
  return guarded_.sessionDescription;
}

void URLSession::setSessionDescription(std::string description) {
  const std::lock_guard lock(guarded_.mutex);
  guarded_.sessionDescription = std::move(description);
}

template <typename Task>
std::shared_ptr<Task> URLSession::adopt(std::shared_ptr<Task> task) {
  const std::lock_guard lock(guarded_.mutex);
  // Pruning on every adoption keeps the list from growing with finished tasks: entries whose task
  // is destroyed or Completed are dropped.
  std::erase_if(guarded_.tasks, [](const std::weak_ptr<URLSessionTask>& entry) {
    const auto listed = entry.lock();
    return !listed || listed->state() == URLSessionTask::State::Completed;
  });
  // Appending keeps the list in creation order, which is what makes getTasksWithCompletionHandler
  // report tasks oldest first.
  guarded_.tasks.push_back(task);
  return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(
    URLRequest request, URLSessionDataTask::Completion completionHandler) {
  // The task receives a strong reference to the session via shared_from_this, which is how tasks
  // keep their session alive.
  return adopt(std::shared_ptr<URLSessionDataTask>(
      new URLSessionDataTask(shared_from_this(), std::move(request), std::move(completionHandler))));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithURL(std::optional<URL> url) {
  std::optional<URLRequest> request;
  if (url) {
    request.emplace(std::move(*url));
    // The configuration's timeout is applied only to tasks made from a URL or from resume data. A
    // request passed in by the caller keeps its own timeout.
    request->setTimeoutInterval(configuration_.timeoutIntervalForRequest());
  }
  return adopt(std::shared_ptr<URLSessionDownloadTask>(
      new URLSessionDownloadTask(shared_from_this(), std::move(request), std::nullopt)));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithRequest(URLRequest request) {
  return adopt(std::shared_ptr<URLSessionDownloadTask>(
      new URLSessionDownloadTask(shared_from_this(), std::move(request), std::nullopt)));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithResumeData(const Data& resumeData) {
  std::optional<ResumeData> resume = ResumeData::decode(resumeData);
  // Undecodable resume data and a stored URL that does not parse both fall back to a task with no
  // URL, which ends with URLErrorBadURL once resumed.
  std::optional<URL> url = resume ? URL::fromString(resume->url) : std::nullopt;
  if (!url) return downloadTaskWithURL(std::nullopt);
  URLRequest request(std::move(*url));
  request.setTimeoutInterval(configuration_.timeoutIntervalForRequest());
  return adopt(std::shared_ptr<URLSessionDownloadTask>(
      new URLSessionDownloadTask(shared_from_this(), std::move(request), std::move(resume))));
}

void URLSession::getTasksWithCompletionHandler(TaskLists completionHandler) {
  std::vector<std::shared_ptr<URLSessionDataTask>> dataTasks;
  std::vector<std::shared_ptr<URLSessionDownloadTask>> downloadTasks;
  {
    const std::lock_guard lock(guarded_.mutex);
    for (const std::weak_ptr<URLSessionTask>& entry : guarded_.tasks) {
      const std::shared_ptr<URLSessionTask> task = entry.lock();
      if (!task) continue;
      const URLSessionTask::State state = task->state();
      // Only running or suspended tasks are reported. Completed entries not yet pruned, and tasks
      // in any other state, are skipped.
      if (state != URLSessionTask::State::Running && state != URLSessionTask::State::Suspended) continue;
      // A task that casts to neither type is left out of both lists.
      if (auto download = std::dynamic_pointer_cast<URLSessionDownloadTask>(task)) {
        downloadTasks.push_back(std::move(download));
      } else if (auto data = std::dynamic_pointer_cast<URLSessionDataTask>(task)) {
        dataTasks.push_back(std::move(data));
      }
    }
  }
  // The lists are built under the lock but delivered after it is released, on the delegate queue,
  // so the handler never runs while the session mutex is held.
  delegateQueue_->async([completionHandler = std::move(completionHandler), dataTasks = std::move(dataTasks),
                         downloadTasks = std::move(downloadTasks)]() mutable {
    completionHandler(std::move(dataTasks), std::move(downloadTasks));
  });
}

}  // namespace platform
