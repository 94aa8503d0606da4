/*
 * Routes each task event from the manager's sessions to its BZBlobDownload through a mutex-guarded
 * map keyed by task identifier. Progress and file storage happen only for 2xx responses.
 * didFinishDownloadingToURL moves the finished file to the download's destination and records
 * either the resulting URL or an error on the download. didCompleteWithError reads those back,
 * builds the final error, removes the task's entry and calls the client's delegate and completion
 * handler on the main queue.
 */
#include "downloads/DownloadDelegate.h"

#include "downloads/BZBlobDownload.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/FileManager.h"

namespace {

// Builds the status error in BZBlobDownloadErrorDomain with code 1. For status 404, the
// description reads "Erroneous HTTP status code: 404" and the status key holds 404. The failing
// URL is added only when the task has an original request.
platform::Error httpStatusError(int statusCode, const platform::URLSessionTask& task) {
  platform::Error error{BZBlobDownloadErrorDomain, 1, {}};
  error.userInfo[BZBlobDownloadErrorDescriptionKey] = platform::format("Erroneous HTTP status code: %ld",
                                                                       static_cast<long>(statusCode));
  error.userInfo[BZBlobDownloadErrorHTTPStatusKey] = statusCode;
  if (const auto& request = task.originalRequest()) {
    error.userInfo[BZBlobDownloadFailingURLKey] = request->url().absoluteString();
  }
  return error;
}

}  // namespace

// Returns a copy taken under the lock, so callers such as downloadsDescription() iterate without
// holding the mutex.
DownloadDelegate::Downloads DownloadDelegate::downloads() const {
  const std::lock_guard lock(guarded_.mutex);
  return guarded_.downloads;
}

std::shared_ptr<BZBlobDownload> DownloadDelegate::downloadForTask(const platform::URLSessionTask& task) const {
  const std::lock_guard lock(guarded_.mutex);
  const auto found = guarded_.downloads.find(task.taskIdentifier());
  // A task with no entry yields nullptr.
  return found == guarded_.downloads.end() ? nullptr : found->second;
}

void DownloadDelegate::setDownload(std::shared_ptr<BZBlobDownload> download, const platform::URLSessionTask& forTask) {
  const std::lock_guard lock(guarded_.mutex);
  // Assigning by identifier overwrites any download already entered for that task.
  guarded_.downloads[forTask.taskIdentifier()] = std::move(download);
}

void DownloadDelegate::removeDownloadForTask(const platform::URLSessionTask& task) {
  const std::lock_guard lock(guarded_.mutex);
  guarded_.downloads.erase(task.taskIdentifier());
}

std::string DownloadDelegate::downloadsDescription() const {
  std::string text = "{\n";
  // This iterates the copy, and std::map keeps the identifiers in ascending order.
  for (const auto& [identifier, download] : downloads()) {
    text += "    " + std::to_string(identifier) + " = " + download->description() + ";\n";
  }
  return text + "}";
}

bool DownloadDelegate::validateResponse(const std::shared_ptr<const platform::HTTPURLResponse>& response) {
  // A missing response counts as status 0 and fails. Statuses 200 through 299 pass; 304 fails.
  const int status = response ? response->statusCode() : 0;
  return status >= 200 && status < 300;
}

void DownloadDelegate::didWriteData(platform::URLSession& session,
                                    const std::shared_ptr<platform::URLSessionDownloadTask>& task,
                                    std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                                    std::int64_t totalBytesExpectedToWrite) {
  // The body of an error answer is not the file: counting it would show a download complete
  // that is not.
  if (!validateResponse(task->response())) return;
  // A task with no entry, such as a new task taken out after a refused replacement, reports no
  // progress.
  if (const auto download = downloadForTask(*task)) {
    download->didWriteData(session, task, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
  }
}

void DownloadDelegate::didFinishDownloadingToURL(platform::URLSession&,
                                                 const std::shared_ptr<platform::URLSessionDownloadTask>& task,
                                                 const platform::URL& location) {
  const auto download = downloadForTask(*task);
  platform::log("download: %s", download ? download->description().c_str() : "(null)");
  // The destination is absent both when there is no download and when the download has none.
  const std::optional<platform::URL> destination = download ? download->destinationURL() : std::nullopt;
  if (!destination) {
    // Without a download there is nothing to record the failure on.
    if (download) download->setError(platform::Error{BZBlobDownloadNoDestinationErrorDomain, 0, {}});
    return;
  }
  // Checked before anything is stored, so an error page never takes a file's place.
  if (!validateResponse(task->response())) return;
  // A failed replace becomes the download's error and leaves its resulting URL unset. On success,
  // the destination is recorded as the resulting URL.
  if (auto failure = platform::files::replaceItemAtPath(destination->path(), location.path())) {
    download->setError(*std::move(failure));
    return;
  }
  download->setResultingURL(*destination);
}

void DownloadDelegate::didCompleteWithError(platform::URLSession&, const std::shared_ptr<platform::URLSessionTask>& task,
                                            const std::optional<platform::Error>& sessionError) {
  const auto download = downloadForTask(*task);
  // Events of a replaced task are dropped. The entry must exist, and the download's current task
  // must be this very task, compared by pointer.
  if (!download || download->downloadTask().get() != task.get()) return;
  // The session's error takes precedence. Without one, an error set earlier on the download is
  // reported, such as a failed file replace.
  std::optional<platform::Error> error = sessionError ? sessionError : download->error();
  const auto response = task->response();
  // A non-2xx answer replaces a missing error or a URL-domain error with the status error, but
  // keeps errors of other domains. With no response, the reported status is 0.
  if (!validateResponse(response) && (!error || error->domain == platform::URLErrorDomain)) {
    error = httpStatusError(response ? response->statusCode() : 0, *task);
  }
  // The entry is removed before the dispatch, so later events for this task find no download.
  removeDownloadForTask(*task);
  // Both client callbacks run on the main queue, the delegate first and then the completion
  // handler. The resulting URL is read at that point.
  platform::DispatchQueue::main().async([download, error] {
    const std::optional<platform::URL> location = download->resultingURL();
    if (const auto delegate = download->delegate()) delegate->didFinishWithError(download, error, location);
    if (const auto completion = download->completionHandler()) completion(error, location);
  });
}
