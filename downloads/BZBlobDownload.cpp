#include "downloads/BZBlobDownload.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/AppHome.h"

namespace {

constexpr std::size_t kMostSamples = 6;
constexpr double kSampleInterval = 1.0;
// The platform's marker for a missing total size.
constexpr std::int64_t kUnknownLength = -1;
constexpr std::size_t kLongestFileName = 255;
constexpr const char* kFallbackFileName = "download";

double now() { return platform::clock::now().timeIntervalSince1970; }

// U+FFFD, which takes the place of each byte that is not part of a valid UTF-8 character.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// How many bytes the valid UTF-8 character at `at` takes, or 0 when none starts there
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t validCharacterLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The range of the second byte; the others are any continuation byte.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t index = at + 2; index < at + length; ++index) {
    if (!isContinuationByte(text[index])) return 0;
  }
  return length;
}

std::string withInvalidUTF8Replaced(std::string_view text) {
  std::string valid;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = validCharacterLength(text, at);
    if (length == 0) {
      valid += kReplacementCharacter;
      ++at;
      continue;
    }
    valid += text.substr(at, length);
    at += length;
  }
  return valid;
}

// The first `length` bytes at most of valid UTF-8, never cutting a character in two.
std::string utf8Prefix(const std::string& text, std::size_t length) {
  if (text.size() <= length) return text;
  while (length > 0 && isContinuationByte(text[length])) --length;
  return text.substr(0, length);
}

// "/a/./b/../c" -> "/a/c", without looking at the disk.
std::string withDotComponentsResolved(const std::string& path) {
  std::vector<std::string> kept;
  for (const std::string& component : platform::path::pathComponents(path)) {
    if (component == ".") continue;
    if (component == ".." && !kept.empty() && kept.back() != "/" && kept.back() != "..") {
      kept.pop_back();
      continue;
    }
    if (component == ".." && !kept.empty() && kept.back() == "/") continue;
    kept.push_back(component);
  }
  std::string resolved;
  for (const std::string& component : kept) resolved = platform::path::appendingPathComponent(resolved, component);
  return resolved;
}

// "http://user:secret@host/x" -> "http://user@host/x".
std::string withoutPassword(const std::string& url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return url;
  const std::size_t authorityBegin = schemeEnd + 3;
  const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authorityBegin), url.size());
  const std::size_t at = url.rfind('@', authorityEnd - 1);
  if (at == std::string::npos || at < authorityBegin) return url;
  const std::size_t colon = url.find(':', authorityBegin);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon) + url.substr(at);
}

const char* stateName(std::int64_t state) {
  switch (state) {
    case 0:
      return "running";
    case 1:
      return "suspended";
    case 2:
      return "canceling";
    case 3:
      return "completed";
    default:
      return "unknown";
  }
}

}  // namespace

std::shared_ptr<BZBlobDownload> BZBlobDownload::make(std::shared_ptr<platform::URLSessionDownloadTask> task,
                                                     std::optional<platform::URL> toDirectory,
                                                     std::optional<std::string> fileName,
                                                     std::weak_ptr<BZBlobDownloadDelegate> delegate) {
  return std::shared_ptr<BZBlobDownload>(
      new BZBlobDownload(std::move(task), std::move(toDirectory), std::move(fileName), std::move(delegate)));
}

std::shared_ptr<BZBlobDownload> BZBlobDownload::make(std::shared_ptr<platform::URLSessionDownloadTask> task,
                                                     std::optional<platform::URL> toDirectory,
                                                     std::optional<std::string> fileName, ProgressHandler progress,
                                                     CompletionHandler completion) {
  auto download = make(std::move(task), std::move(toDirectory), std::move(fileName), {});
  download->values_.progressHandler = std::move(progress);
  download->values_.completionHandler = std::move(completion);
  return download;
}

BZBlobDownload::BZBlobDownload(std::shared_ptr<platform::URLSessionDownloadTask> task,
                               std::optional<platform::URL> directory, std::optional<std::string> fileName,
                               std::weak_ptr<BZBlobDownloadDelegate> delegate) {
  values_.downloadTask = std::move(task);
  values_.directory = std::move(directory);
  values_.preferedFileName = std::move(fileName);
  values_.delegate = std::move(delegate);
  values_.lastSpeedUpdateTime = now();
}

std::int64_t BZBlobDownload::state() const {
  const std::lock_guard lock(values_.mutex);
  return stateLocked();
}

std::int64_t BZBlobDownload::stateLocked() const {
  if (!values_.downloadTask) return values_.state;
  return static_cast<std::int64_t>(values_.downloadTask->state());
}

std::shared_ptr<platform::URLSessionDownloadTask> BZBlobDownload::downloadTask() const {
  const std::lock_guard lock(values_.mutex);
  return values_.downloadTask;
}

BZBlobDownload::Intent BZBlobDownload::intent() const {
  const std::lock_guard lock(values_.mutex);
  return values_.intent;
}

BZBlobDownload::Replacement BZBlobDownload::replaceDownloadTask(
    const platform::URLSessionDownloadTask* current, std::shared_ptr<platform::URLSessionDownloadTask> replacement) {
  const std::lock_guard lock(values_.mutex);
  if (values_.downloadTask.get() != current || values_.intent == Intent::Cancelled) return Replacement::Refused;
  values_.downloadTask = std::move(replacement);
  return values_.intent == Intent::Running ? Replacement::Running : Replacement::Paused;
}

std::shared_ptr<BZBlobDownloadDelegate> BZBlobDownload::delegate() const {
  const std::lock_guard lock(values_.mutex);
  return values_.delegate.lock();
}

void BZBlobDownload::setDelegate(std::weak_ptr<BZBlobDownloadDelegate> delegate) {
  const std::lock_guard lock(values_.mutex);
  values_.delegate = std::move(delegate);
}

BZBlobDownload::ProgressHandler BZBlobDownload::progressHandler() const {
  const std::lock_guard lock(values_.mutex);
  return values_.progressHandler;
}

BZBlobDownload::CompletionHandler BZBlobDownload::completionHandler() const {
  const std::lock_guard lock(values_.mutex);
  return values_.completionHandler;
}

std::optional<std::string> BZBlobDownload::preferedFileName() const {
  const std::lock_guard lock(values_.mutex);
  return values_.preferedFileName;
}

std::optional<platform::URL> BZBlobDownload::directory() const {
  const std::lock_guard lock(values_.mutex);
  return values_.directory;
}

std::optional<platform::URL> BZBlobDownload::resultingURL() const {
  const std::lock_guard lock(values_.mutex);
  return values_.resultingURL;
}

void BZBlobDownload::setResultingURL(platform::URL url) {
  const std::lock_guard lock(values_.mutex);
  values_.resultingURL = std::move(url);
}

std::optional<platform::Error> BZBlobDownload::error() const {
  const std::lock_guard lock(values_.mutex);
  return values_.error;
}

void BZBlobDownload::setError(platform::Error error) {
  const std::lock_guard lock(values_.mutex);
  values_.error = std::move(error);
}

std::optional<std::string> BZBlobDownload::uniqueFileId() const {
  const std::lock_guard lock(values_.mutex);
  return values_.uniqueFileId;
}

void BZBlobDownload::setUniqueFileId(std::string uniqueFileId) {
  const std::lock_guard lock(values_.mutex);
  values_.uniqueFileId = std::move(uniqueFileId);
}

double BZBlobDownload::progress() const {
  const std::lock_guard lock(values_.mutex);
  return values_.progress;
}

double BZBlobDownload::speedRate() const {
  const std::lock_guard lock(values_.mutex);
  return values_.speedRate;
}

double BZBlobDownload::remainingTime() const {
  const std::lock_guard lock(values_.mutex);
  return values_.remainingTime;
}

std::deque<double> BZBlobDownload::samplesOfDownloadedBytes() const {
  const std::lock_guard lock(values_.mutex);
  return values_.samplesOfDownloadedBytes;
}

std::uint64_t BZBlobDownload::expectedDataLength() const {
  const std::lock_guard lock(values_.mutex);
  return values_.expectedDataLength;
}

std::optional<std::string> BZBlobDownload::fileName() const {
  const std::lock_guard lock(values_.mutex);
  return fileNameLocked();
}

std::optional<std::string> BZBlobDownload::fileNameLocked() const {
  if (values_.preferedFileName) return values_.preferedFileName;
  const auto response = values_.downloadTask ? values_.downloadTask->response() : nullptr;
  if (!response) return std::nullopt;
  return response->suggestedFilename();
}

std::string BZBlobDownload::safeFileName(std::string name) {
  name = withInvalidUTF8Replaced(name);
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  if (name.empty() || name == "." || name == "..") return kFallbackFileName;
  if (name.size() <= kLongestFileName) return name;
  // Valid UTF-8 now, whose characters take 4 bytes at most: a cut to 4 bytes or more
  // always keeps one.
  const std::string extension = platform::path::pathExtension(name);
  if (extension.empty() || extension.size() + 5 > kLongestFileName) return utf8Prefix(name, kLongestFileName);
  const std::string stem = name.substr(0, name.size() - extension.size() - 1);
  return utf8Prefix(stem, kLongestFileName - extension.size() - 1) + "." + extension;
}

std::optional<platform::URL> BZBlobDownload::destinationURL() const {
  const std::lock_guard lock(values_.mutex);
  const std::optional<std::string> name = fileNameLocked();
  if (!name) return std::nullopt;
  const std::string folder = values_.directory ? values_.directory->path() : platform::apphome::temporaryDirectory();
  return platform::URL::fileURLWithPath(
      platform::path::appendingPathComponent(withDotComponentsResolved(folder), safeFileName(*name)));
}

std::shared_ptr<platform::URLSessionDownloadTask> BZBlobDownload::currentTaskSettingIntent(Intent intent) {
  const std::lock_guard lock(values_.mutex);
  if (values_.intent == Intent::Cancelled) return nullptr;
  values_.intent = intent;
  return values_.downloadTask;
}

void BZBlobDownload::resume() {
  // Read in the same step as the intent is set: a task that replaces this one from then on
  // runs too.
  if (const auto task = currentTaskSettingIntent(Intent::Running)) task->resume();
}

void BZBlobDownload::cancel() {
  if (const auto task = currentTaskSettingIntent(Intent::Cancelled)) task->cancel();
}

void BZBlobDownload::pause(ResumeDataHandler completionHandler) {
  if (currentTaskSettingIntent(Intent::Paused)) cancelWithResumeData(std::move(completionHandler));
}

void BZBlobDownload::cancelWithResumeData(ResumeDataHandler completionHandler) {
  const auto task = downloadTask();
  if (!task) return;
  task->cancelByProducingResumeData(
      [task, completionHandler = std::move(completionHandler)](std::optional<platform::Data> resumeData) {
        completionHandler(task, std::move(resumeData));
      });
}

void BZBlobDownload::didWriteData(platform::URLSession&, const std::shared_ptr<platform::URLSessionDownloadTask>&,
                                  std::int64_t, std::int64_t totalBytesWritten,
                                  std::int64_t totalBytesExpectedToWrite) {
  double progress = 0;
  {
    const std::lock_guard lock(values_.mutex);
    values_.expectedDataLength = static_cast<std::uint64_t>(totalBytesExpectedToWrite);
    updateSpeedRate(totalBytesWritten);
    if (totalBytesExpectedToWrite == kUnknownLength) {
      progress = -1.0;
    } else if (totalBytesExpectedToWrite == 0) {
      progress = 1.0;  // an empty body is complete, not 0/0
    } else {
      progress = static_cast<double>(totalBytesWritten) / static_cast<double>(totalBytesExpectedToWrite);
    }
    values_.progress = progress;
  }
  // Held strongly: a client may keep only the closures, and the report must still reach them.
  platform::DispatchQueue::main().async(
      [download = shared_from_this(), progress, totalBytesWritten, totalBytesExpectedToWrite] {
        if (const auto delegate = download->delegate()) {
          delegate->didProgress(download, progress, download->speedRate(), download->remainingTime(),
                                totalBytesWritten, totalBytesExpectedToWrite);
        }
        if (const auto handler = download->progressHandler()) {
          handler(progress, download->speedRate(), download->remainingTime(), totalBytesWritten,
                  totalBytesExpectedToWrite);
        }
      });
}

void BZBlobDownload::updateSpeedRateWithTotalBytesWritten(std::int64_t totalBytesWritten) {
  const std::lock_guard lock(values_.mutex);
  updateSpeedRate(totalBytesWritten);
}

void BZBlobDownload::updateSpeedRate(std::int64_t totalBytesWritten) {
  std::deque<double>& samples = values_.samplesOfDownloadedBytes;
  if (totalBytesWritten < values_.receivedDataLength) {
    // Started over: speeds measured against the old count would mean nothing.
    samples.clear();
    values_.receivedDataLength = totalBytesWritten;
    values_.lastSpeedUpdateTime = now();
    values_.speedRate = 0;
    values_.remainingTime = 0;
    return;
  }
  if (samples.size() >= kMostSamples) samples.pop_front();
  const double elapsed = now() - values_.lastSpeedUpdateTime;
  if (elapsed < kSampleInterval) return;
  values_.lastSpeedUpdateTime = now();
  samples.push_back(static_cast<double>(totalBytesWritten - values_.receivedDataLength) / elapsed);
  values_.receivedDataLength = totalBytesWritten;
  values_.speedRate = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
  values_.remainingTime =
      (static_cast<double>(values_.expectedDataLength) - static_cast<double>(totalBytesWritten)) / values_.speedRate;
}

std::string BZBlobDownload::description() const {
  const std::lock_guard lock(values_.mutex);
  const std::optional<platform::URLRequest> request =
      values_.downloadTask ? values_.downloadTask->originalRequest() : std::nullopt;
  const std::optional<std::string> name = fileNameLocked();
  return "BZBlobDownload URL: " + (request ? withoutPassword(request->url().absoluteString()) : "(null)") +
         " Download task state: " + stateName(stateLocked()) +
         " destinationPath: " + (values_.directory ? values_.directory->absoluteString() : "(null)") +
         " fileName: " + name.value_or("(null)");
}
