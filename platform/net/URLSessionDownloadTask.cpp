/*
 * Writes a download's body to a partial file on the engine's thread and reports it to the
 * session's download delegate on the delegate queue. requestForTransfer takes up or makes the
 * partial file and, when resuming from an offset above 0, adds Range and If-Range. responseArrived
 * then decides whether the answer continues that file, starts it over, asks for a restart or fails
 * the task. didReceiveData appends and throttles progress through queueOwedProgress, and
 * deliverCompletion keeps or removes the file, builds resume data for waiting handlers and queues
 * the final events; totals cross threads as atomics.
 */
#include "platform/net/URLSessionDownloadTask.h"

#include <curl/curl.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/net/HTTPSyntax.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDelegate.h"
#include "platform/runtime/DispatchQueue.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Reports go out at most this often, about once a display frame: more would only cost the
// delegate's queue and the main thread time.
constexpr auto kReportInterval = std::chrono::microseconds(16667);

bool isSuccess(int status) { return status >= 200 && status < 300; }

// A weak ETag ("W/" prefix) cannot back If-Range, which needs a strong validator, so it and an
// empty field read as none.
std::optional<std::string> strongETagOf(const HTTPURLResponse& response) {
  const std::optional<std::string> etag = response.allHeaderFields().value("ETag");
  if (!etag || etag->empty() || etag->starts_with("W/")) return std::nullopt;
  return etag;
}

// True only when the trimmed Accept-Ranges value matches "none"; an absent field refuses nothing.
bool refusesRanges(const HTTPURLResponse& response) {
  const std::optional<std::string> ranges = response.allHeaderFields().value("Accept-Ranges");
  return ranges && isSameHeaderName(http::trimmed(*ranges), "none");
}

// Accepts only a whole run of decimal digits: "", "12x" or a value past the uint64 range read as
// none, since from_chars must take every character without error; "499" gives 499.
std::optional<std::uint64_t> numberIn(std::string_view digits) {
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// "bytes first-last/total"; a total of "*" reads as none.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;
};
// E.g. "bytes 500-999/1000": after the prefix the dash is at 3 and the slash at 7, giving first
// 500, last 999, total 1000. A total of "*" fails numberIn and so reads as none; a slash before
// the dash, or last below first, rejects the field.
std::optional<ContentRange> contentRangeOf(const HTTPURLResponse& response) {
  const std::optional<std::string> field = response.allHeaderFields().value("Content-Range");
  if (!field) return std::nullopt;
  std::string_view text = http::trimmed(*field);
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const std::size_t dash = text.find('-');
  const std::size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto first = numberIn(text.substr(0, dash));
  const auto last = numberIn(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return ContentRange{*first, *last, numberIn(text.substr(slash + 1))};
}

// An HTTP date in seconds since 1970, in any of the three forms HTTP allows.
std::optional<std::int64_t> secondsSince1970(const std::string& date) {
  // curl_getdate answers -1 for text it cannot read, which becomes none.
  const time_t seconds = curl_getdate(date.c_str(), nullptr);
  if (seconds == -1) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

// The Last-Modified date when it can tell one version of the body from another: at least a
// second older than the answer's Date, since the body may have changed again within the
// second it names.
std::optional<std::string> strongLastModifiedOf(const HTTPURLResponse& response) {
  const std::optional<std::string> modified = response.allHeaderFields().value("Last-Modified");
  const std::optional<std::string> date = response.allHeaderFields().value("Date");
  if (!modified || !date) return std::nullopt;
  const std::optional<std::int64_t> modifiedAt = secondsSince1970(*modified);
  const std::optional<std::int64_t> answeredAt = secondsSince1970(*date);
  // E.g. Last-Modified and Date naming the same second give 0 and none; a Date one second later
  // gives 1 and the field is kept as sent.
  if (!modifiedAt || !answeredAt || *answeredAt - *modifiedAt < 1) return std::nullopt;
  return modified;
}

// None when the session has no delegate or it is not a download delegate; callers then skip the
// event.
std::shared_ptr<URLSessionDownloadDelegate> downloadDelegateOf(const URLSession& session) {
  return std::dynamic_pointer_cast<URLSessionDownloadDelegate>(session.delegate());
}

}  // namespace

// madeFromResumeData_ is fixed here because resumeFrom_ is reset when the body starts over, yet
// didResumeAtOffset must still go out.
URLSessionDownloadTask::URLSessionDownloadTask(std::shared_ptr<URLSession> session,
                                               std::optional<URLRequest> request,
                                               std::optional<ResumeData> resumeFrom)
    : URLSessionTask(std::move(session), std::move(request)),
      resumeFrom_(std::move(resumeFrom)),
      madeFromResumeData_(resumeFrom_.has_value()) {}

// The object is a URLSessionDownloadTask, so static_pointer_cast needs no runtime check.
std::shared_ptr<URLSessionDownloadTask> URLSessionDownloadTask::self() {
  return std::static_pointer_cast<URLSessionDownloadTask>(shared_from_this());
}

void URLSessionDownloadTask::cancelByProducingResumeData(ResumeDataHandler completionHandler) {
  {
    // Queued under the same lock deliverCompletion takes to mark the end, so a handler either
    // joins the list the end answers or sees ended and is answered with none below, never both.
    const std::lock_guard lock(ending_.mutex);
    if (!ending_.ended) {
      ending_.resumeDataHandlers.push_back(std::move(completionHandler));
      completionHandler = nullptr;
    }
  }
  // Already ended: answered with none on the delegate queue, and the task is not cancelled again.
  if (completionHandler) {
    delegateQueue().async([completionHandler = std::move(completionHandler)] { completionHandler(std::nullopt); });
    return;
  }
  // Cancelled only after the handler is queued, so the ending it causes finds the handler.
  cancel();
}

std::optional<URLRequest> URLSessionDownloadTask::requestForTransfer(TransferEngineKey key) {
  std::optional<URLRequest> request = URLSessionTask::requestForTransfer(key);
  if (!request) return std::nullopt;
  // Asks for the body without content coding unless the caller chose one, so the bytes the file
  // holds match the offsets Range and Content-Range count.
  if (!request->valueForHTTPHeaderField("Accept-Encoding")) request->setValue("identity", "Accept-Encoding");
  // Only on the first request: after a Restart the file already exists, emptied by
  // responseArrived, and is reused.
  if (!partial_) {
    // When reopening fails, e.g. the file has gone, the resume data is dropped and a fresh file is
    // made, so the body starts at byte 0.
    if (resumeFrom_) partial_ = PartialFile::reopen(resumeFrom_->partialFileName, resumeFrom_->offset);
    if (!partial_) {
      resumeFrom_.reset();
      partial_ = PartialFile::create();
    }
    // Neither file could be made: the failure is recorded and nothing is sent.
    if (!partial_) {
      failTransfer(makeFileWriteError(failingURL(), "make a partial download file", errno));
      return std::nullopt;
    }
  }
  // Worked out on every call: after a Restart resumeFrom_ is none, so the repeat goes without
  // Range. E.g. offset 500 sends "Range: bytes=500-" with the saved validator in If-Range, so a
  // changed body comes back whole.
  rangeSent_ = resumeFrom_ && resumeFrom_->offset > 0;
  if (rangeSent_) {
    request->setValue("bytes=" + std::to_string(resumeFrom_->offset) + "-", "Range");
    request->setValue(resumeFrom_->validator(), "If-Range");
  }
  return request;
}

bool URLSessionDownloadTask::continuesPartialFile(const HTTPURLResponse& response) const {
  const std::optional<ContentRange> range = contentRangeOf(response);
  // Called only with rangeSent_ set, so resumeFrom_ holds a value. E.g. offset 500 accepts "bytes
  // 500-999/1000" but not "bytes 400-999/1000" or "bytes 500-799/1000".
  if (!range || range->first != resumeFrom_->offset || !range->total || range->last + 1 != *range->total) {
    return false;
  }
  if (resumeFrom_->expectedLength >= 0 && *range->total != static_cast<std::uint64_t>(resumeFrom_->expectedLength)) {
    return false;
  }
  // The ETag is compared when one was saved; otherwise Last-Modified must match the saved text
  // exactly.
  if (resumeFrom_->etag) return strongETagOf(response) == resumeFrom_->etag;
  return response.allHeaderFields().value("Last-Modified") == resumeFrom_->lastModified;
}

URLSessionTask::TransferDirective URLSessionDownloadTask::responseArrived(const HTTPURLResponse& response) {
  if (!rangeSent_ && response.statusCode() == 206) {
    // A part of the body where the whole was asked for: storing it would give a file that
    // looks complete and is not.
    failTransfer(makeURLError(URLErrorBadServerResponse, failingURL(), "a 206 answer to a request without Range"));
    return TransferDirective::Stop;
  }
  // A fresh body starts at 0 with the answer's own expected length.
  std::int64_t offset = 0;
  std::int64_t expected = response.expectedContentLength();
  // E.g. resuming at 500 and answered "bytes 500-999/1000": offset 500 and expected 1000, so
  // totals count the whole body, not only the 500 bytes sent.
  if (rangeSent_ && response.statusCode() == 206 && continuesPartialFile(response)) {
    offset = static_cast<std::int64_t>(resumeFrom_->offset);
    expected = static_cast<std::int64_t>(*contentRangeOf(response)->total);
  } else if (rangeSent_) {
    // The answer is not the rest of that file: the body starts over.
    resumeFrom_.reset();
    // Emptied before anything is written, so the old bytes never precede the new body.
    if (!partial_->truncate(0)) {
      failTransfer(makeFileWriteError(failingURL(), "empty the partial download " + partial_->path(), errno));
      return TransferDirective::Stop;
    }
    const int status = response.statusCode();
    // A 206 for another part, or a 416, has no usable body: the engine drops it and asks again,
    // and with resumeFrom_ now none the repeat has no Range. A 200 carries the whole body and goes
    // on into the emptied file.
    if (status == 206 || status == 416) return TransferDirective::Restart;
  }
  // Cleared so a later resumeDataFor builds data from this answer instead of handing back
  // resumeFrom_.
  rangeSent_ = false;
  totalWritten_ = offset;
  totalExpected_ = expected;
  // Only tasks made from resume data report didResumeAtOffset, with 0 when the body started over.
  // reportedTotal_ takes the offset on the delegate queue first, so the first didWriteData counts
  // only new bytes.
  if (madeFromResumeData_) {
    delegateQueue().async([task = self(), offset, expected] {
      task->reportedTotal_ = offset;
      if (const auto delegate = downloadDelegateOf(task->session())) {
        delegate->didResumeAtOffset(task->session(), task, offset, expected);
      }
    });
  }
  return TransferDirective::Continue;
}

URLSessionTask::TransferDirective URLSessionDownloadTask::didReceiveData(TransferEngineKey,
                                                                        const std::uint8_t* bytes,
                                                                        std::size_t length) {
  // totalWritten_ grows only after a write succeeds, so it never counts bytes missing from the
  // file; that total becomes the resume offset.
  if (!partial_->write(bytes, length)) {
    failTransfer(makeFileWriteError(failingURL(), "write the partial download " + partial_->path(), errno));
    return TransferDirective::Stop;
  }
  totalWritten_ += static_cast<std::int64_t>(length);
  progressOwed_ = true;
  (void)queueOwedProgress(SteadyClock::now());
  return TransferDirective::Continue;
}

std::optional<SteadyClock::time_point> URLSessionDownloadTask::reportProgressIfDue(TransferEngineKey,
                                                                                   SteadyClock::time_point now) {
  return queueOwedProgress(now);
}

std::optional<SteadyClock::time_point> URLSessionDownloadTask::queueOwedProgress(SteadyClock::time_point now) {
  if (!progressOwed_) return std::nullopt;
  // E.g. a report queued at t=0 sets the next to 16.667 ms; a write at 5 ms only leaves progress
  // owed and answers 16.667 ms. While a report is still queued, the answer is at least a quarter
  // interval (4166 µs) ahead, so the engine does not spin waiting for the delegate queue.
  if (now < nextReportAt_ || progressQueued_) return std::max(nextReportAt_, now + kReportInterval / 4);
  // Cleared before queuing: bytes written after this are owed to a later report.
  progressOwed_ = false;
  progressQueued_ = true;
  nextReportAt_ = now + kReportInterval;
  delegateQueue().async([task = self()] {
    // Cleared before the totals are read, so that later writes can queue a report of their own.
    task->progressQueued_ = false;
    task->reportProgress(false);
  });
  return std::nullopt;
}

void URLSessionDownloadTask::reportProgress(bool evenIfNothingNew) {
  // The atomic total is read once so `written` and `total` agree. E.g. reported 500, total 1500:
  // written 1000.
  const std::int64_t total = totalWritten_;
  // Nothing new skips, except the first report with evenIfNothingNew, which gives an empty body
  // its one report of 0 bytes.
  if (total == reportedTotal_ && (reportedOnce_ || !evenIfNothingNew)) return;
  const std::int64_t written = total - reportedTotal_;
  reportedTotal_ = total;
  reportedOnce_ = true;
  if (const auto delegate = downloadDelegateOf(session())) {
    delegate->didWriteData(session(), self(), written, total, totalExpected_);
  }
}

std::optional<ResumeData> URLSessionDownloadTask::resumeDataFor(const HTTPURLResponse* response) const {
  // Not started, or its Range not answered yet: the data it was made from still holds.
  if (resumeFrom_ && (!partial_ || rangeSent_)) return resumeFrom_;
  // Needs a 2xx answer that allows ranges, and a partial file; the offset is the bytes written so
  // far.
  if (!response || !isSuccess(response->statusCode()) || refusesRanges(*response) || !partial_) {
    return std::nullopt;
  }
  ResumeData resume;
  resume.url = failingURL();
  resume.partialFileName = partial_->name();
  resume.offset = static_cast<std::uint64_t>(totalWritten_.load());
  resume.expectedLength = totalExpected_;
  resume.etag = strongETagOf(*response);
  // Last-Modified is tried only without a strong ETag; continuesPartialFile later checks only the
  // validator saved.
  if (!resume.etag) resume.lastModified = strongLastModifiedOf(*response);
  // With neither validator, If-Range could not tell a changed body, so no data is made.
  if (!resume.etag && !resume.lastModified) return std::nullopt;
  return resume;
}

void URLSessionDownloadTask::deliverCompletion(std::shared_ptr<const HTTPURLResponse> response,
                                               std::optional<Error> error) {
  std::vector<ResumeDataHandler> resumeDataHandlers;
  {
    // Marking ended and taking the handlers under one lock closes the list; a later
    // cancelByProducingResumeData answers none itself.
    const std::lock_guard lock(ending_.mutex);
    ending_.ended = true;
    resumeDataHandlers.swap(ending_.resumeDataHandlers);
  }
  const bool succeeded = !error;
  std::optional<Data> resumeData;
  // Built only for a failed task with handlers waiting; a success leaves nothing to resume.
  if (!succeeded && !resumeDataHandlers.empty()) {
    if (const auto resume = resumeDataFor(response.get())) resumeData = resume->encoded();
  }
  // Shared with the block below, which hands a finished file over before it goes.
  std::shared_ptr<PartialFile> file;
  // Moved into a shared PartialFile so the queued block owns the file after partial_ is reset.
  if (partial_) file = std::make_shared<PartialFile>(std::move(*partial_));
  partial_.reset();
  // On failure the file is kept, closed, when resume data names it, and removed otherwise.
  if (file && !succeeded) {
    if (resumeData) {
      file->close();
    } else {
      file->remove();
    }
  }
  // Made from resume data and ended before it took up the partial file: nobody goes on from
  // that file now.
  if (!file && resumeFrom_ && !resumeData) PartialFile::discard(resumeFrom_->partialFileName);

  // All final events go in one block, in the documented order: last progress, finished file,
  // resume data handlers, then didCompleteWithError.
  delegateQueue().async([task = self(), file, succeeded, resumeDataHandlers = std::move(resumeDataHandlers),
                         resumeData = std::move(resumeData), error = std::move(error)] {
    // On success a report of 0 bytes goes out if none did; on failure only unreported bytes are
    // reported.
    task->reportProgress(succeeded);
    const auto delegate = downloadDelegateOf(task->session());
    if (succeeded && file) {
      if (delegate) delegate->didFinishDownloadingToURL(task->session(), task, URL::fileURLWithPath(file->path()));
      // Removed once the delegate returns, so it must move the file to keep it.
      file->remove();
    }
    for (const ResumeDataHandler& handler : resumeDataHandlers) handler(resumeData);
    if (delegate) delegate->didCompleteWithError(task->session(), task, error);
  });
}

}  // namespace platform
