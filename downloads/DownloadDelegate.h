#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLSessionDelegate.h"

class BZBlobDownload;

// The engine's errors, reported through BZBlobDownloadDelegate::didFinishWithError.
// A status outside 2xx (code 1):
inline constexpr const char* BZBlobDownloadErrorDomain = "com.bzblobdownloadkit.error";
inline constexpr const char* BZBlobDownloadErrorDescriptionKey = "BZBlobDownloadErrorDescriptionKey";
inline constexpr const char* BZBlobDownloadErrorHTTPStatusKey = "BZBlobDownloadErrorHTTPStatusKey";
inline constexpr const char* BZBlobDownloadFailingURLKey = "BZBlobDownloadFailingURLKey";
// A finished file with no download or no destination to go to (code 0, no user info):
inline constexpr const char* BZBlobDownloadNoDestinationErrorDomain = "KL_DL_NO_DESTINATION_URL";

// The delegate of both of the download manager's sessions: finds the download of each task
// event through `downloads` (task identifiers, unique across sessions, to downloads), stores
// each finished file and reports the end of every transfer to the download's client on the
// main queue. The map is guarded: the main thread and both delegate queues use it.
//
// Only a 2xx answer is stored and reported as progress; any other ends with the status
// error, leaving a file of the same name as it was. The end of a task that is no longer its
// download's current task (replaced by a pause or a move) never reaches the client.
class DownloadDelegate : public platform::URLSessionDownloadDelegate {
 public:
  using Downloads = std::map<std::uint64_t, std::shared_ptr<BZBlobDownload>>;

  [[nodiscard]] Downloads downloads() const;
  [[nodiscard]] std::shared_ptr<BZBlobDownload> downloadForTask(const platform::URLSessionTask& task) const;
  void setDownload(std::shared_ptr<BZBlobDownload> download, const platform::URLSessionTask& forTask);
  void removeDownloadForTask(const platform::URLSessionTask& task);
  // The map as the console shows it: "{ <id> = <download's description>; ... }".
  [[nodiscard]] std::string downloadsDescription() const;

  // Whether the status is 2xx; no response counts as status 0.
  [[nodiscard]] static bool validateResponse(const std::shared_ptr<const platform::HTTPURLResponse>& response);

  void didWriteData(platform::URLSession& session, const std::shared_ptr<platform::URLSessionDownloadTask>& task,
                    std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                    std::int64_t totalBytesExpectedToWrite) override;
  void didFinishDownloadingToURL(platform::URLSession& session,
                                 const std::shared_ptr<platform::URLSessionDownloadTask>& task,
                                 const platform::URL& location) override;
  void didCompleteWithError(platform::URLSession& session, const std::shared_ptr<platform::URLSessionTask>& task,
                            const std::optional<platform::Error>& error) override;

 private:
  struct Guarded {
    mutable std::mutex mutex;
    Downloads downloads;
  };
  Guarded guarded_;
};
