/*
 * A single background thread drives the HTTP transfers of URLSessionTasks through one libcurl
 * multi handle. start() and cancel() queue a command under a mutex and wake that thread. Each loop
 * pass takes the commands, lets libcurl move data, ends finished and idle transfers, reports due
 * progress, then polls until the next deadline. Transfers count against a per-session, per-origin
 * slot; a task without room waits until an ending transfer frees one. libcurl's callbacks pass
 * header lines, body bytes and upload progress back, and the task's directives can stop or restart
 * a transfer.
 */
#include "platform/net/TransferEngine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/base/Format.h"
#include "platform/base/HTTPHeaderFields.h"
#include "platform/net/HTTPCookieSource.h"
#include "platform/net/HTTPSyntax.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionTask.h"

namespace platform {
namespace {

using http::trimmed;
using SteadyClock = std::chrono::steady_clock;

// Handed to CURLOPT_MAXREDIRS; a longer chain fails with CURLE_TOO_MANY_REDIRECTS, reported as
// URLErrorHTTPTooManyRedirects.
constexpr long kMostRedirects = 16;
// The longest the thread sleeps without looking at idle transfers.
constexpr int kLongestWaitMilliseconds = 1000;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// HTTP's token characters are letters, digits and the listed symbols, so a space, colon or control
// byte fails.
bool isTokenCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(character) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

// A line break or NUL in a value would let it write further header lines of its own.
bool isSendableFieldValue(std::string_view value) {
  // The view is given length 3 so that the NUL is among the searched characters; the literal alone
  // would end before it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// What about the request cannot be put on the wire, or nothing when all of it can.
std::optional<std::string> unsendablePart(const URLRequest& request) {
  // Checked before any handle is made: a method such as "GET\r\nX", or a field name with a space,
  // ends the task with URLErrorBadURL.
  if (!isToken(request.HTTPMethod())) return "the method is not a token";
  for (const auto& [name, value] : request.allHTTPHeaderFields().fields()) {
    if (!isToken(name)) return "a header field's name is not a token";
    if (!isSendableFieldValue(value)) return "header field " + name + " holds a line break or NUL";
  }
  return std::nullopt;
}

// The request's own fields, and an empty "Name:" for each field libcurl would otherwise add
// by itself ("Accept: */*", a form Content-Type for a body, "Expect: 100-continue").
HeaderList headerList(const URLRequest& request) {
  curl_slist* list = nullptr;
  // curl_slist_append returns null on failure and leaves the list as it was; keeping the old
  // pointer loses that one line, not the whole list.
  const auto append = [&list](const std::string& line) {
    curl_slist* extended = curl_slist_append(list, line.c_str());
    if (extended) list = extended;
  };
  const HTTPHeaderFields& fields = request.allHTTPHeaderFields();
  for (const auto& [name, value] : fields.fields()) {
    // "Name;" is how libcurl sends a field whose value is empty.
    append(value.empty() ? name + ";" : name + ": " + value);
  }
  for (const char* name : {"Accept", "Content-Type", "Expect"}) {
    // A "Name:" with no value tells libcurl to send no such field at all.
    if (!fields.value(name)) append(std::string(name) + ":");
  }
  return HeaderList(list);
}

// Results not listed here, CURLE_WRITE_ERROR from a stopped write callback among them, become
// URLErrorUnknown.
URLErrorCode errorCodeFor(CURLcode result) {
  switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return URLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
      return URLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return URLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
      return URLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
      return URLErrorTimedOut;
    case CURLE_TOO_MANY_REDIRECTS:
      return URLErrorHTTPTooManyRedirects;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return URLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return URLErrorBadServerResponse;
    case CURLE_PEER_FAILED_VERIFICATION:
      return URLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return URLErrorSecureConnectionFailed;
    default:
      return URLErrorUnknown;
  }
}

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The header fields of the latest response of a transfer. Redirects and interim (1xx)
// responses come first and each new status line starts afresh; lines after the blank line
// that ends a header (trailers) are left out.
class ResponseHead {
 public:
  void readLine(std::string_view line) {
    // A status line starts a new response: after the fields of "HTTP/1.1 301" and then "HTTP/1.1
    // 200", only the 200's fields remain.
    if (line.starts_with("HTTP/")) {
      fields_ = {};
      ended_ = false;
      return;
    }
    line = withoutLineEnd(line);
    if (line.empty()) {
      // The blank line ends this header; lines after it and before any next status line are
      // trailers, and the check below skips them.
      ended_ = true;
      return;
    }
    const std::size_t colon = line.find(':');
    if (ended_ || colon == std::string_view::npos) return;
    fields_.add(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  [[nodiscard]] const HTTPHeaderFields& fields() const { return fields_; }

 private:
  HTTPHeaderFields fields_;
  bool ended_ = false;
};

// The slot a task's transfers count in.
std::string originOf(const URLSessionTask& task) {
  const std::optional<URLRequest>& request = task.originalRequest();
  if (!request) return {};
  const URL& url = request->url();
  return url.scheme() + "://" + url.host().value_or("") + ":" + std::to_string(url.port().value_or(0));
}

}  // namespace

// One running transfer: the task, its libcurl handle and what arrived so far.
struct TransferEngine::Transfer {
  std::shared_ptr<URLSessionTask> task;
  HostSlot slot;
  // The request URL as sent: named in errors, and used as the response URL when libcurl gives no
  // effective one.
  std::string url;
  EasyHandle handle;
  HeaderList headers;
  // This is CURLOPT_ERRORBUFFER; its first byte stays NUL until libcurl writes a message there,
  // which errorFor then prefers over curl_easy_strerror.
  std::array<char, CURL_ERROR_SIZE> errorMessage{};
  ResponseHead head;
  SteadyClock::duration idleTimeout{};
  SteadyClock::time_point lastActivity;
  // Bytes sent, as last seen by reportProgress; only a change counts as activity.
  curl_off_t uploaded = 0;
  // Makes the task meet the response once: either at the first body bytes or, for an empty body,
  // when libcurl finishes.
  bool responseDelivered = false;
  // Set when the task answered Restart; the write callback then stops libcurl, and
  // endTransfersCurlFinished relaunches the task instead of ending it.
  bool restartRequested = false;

  void noteActivity() { lastActivity = SteadyClock::now(); }
  // Example: a 60 s timeout after activity at time t gives t + 60 s, which both endIdleTransfers
  // and millisecondsToWait read.
  [[nodiscard]] SteadyClock::time_point idleDeadline() const { return lastActivity + idleTimeout; }

  // The latest response, or none when no server answered.
  [[nodiscard]] std::shared_ptr<const HTTPURLResponse> response() const {
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0) return nullptr;
    const char* effectiveURL = nullptr;
    curl_easy_getinfo(handle.get(), CURLINFO_EFFECTIVE_URL, &effectiveURL);
    std::optional<URL> answered = effectiveURL ? URL::fromString(effectiveURL) : std::nullopt;
    // Falls back to the request URL when libcurl's effective URL is missing or does not parse.
    if (!answered) answered = URL::fromString(url);
    return std::make_shared<const HTTPURLResponse>(*answered, static_cast<int>(status), head.fields());
  }

  // Hands the final response to the task, once; what the task wants done with its body.
  [[nodiscard]] URLSessionTask::TransferDirective deliverResponse() {
    responseDelivered = true;
    std::shared_ptr<const HTTPURLResponse> answer = response();
    if (!answer) return URLSessionTask::TransferDirective::Continue;
    const auto directive = task->didReceiveResponse(TransferEngineKey(), std::move(answer));
    restartRequested = directive == URLSessionTask::TransferDirective::Restart;
    return directive;
  }

  [[nodiscard]] std::optional<Error> errorFor(CURLcode result) const {
    if (result == CURLE_OK) return std::nullopt;
    const std::string message =
        errorMessage.front() ? std::string(errorMessage.data()) : curl_easy_strerror(result);
    return makeURLError(errorCodeFor(result), url, message);
  }
};

// Never deleted: the detached thread started by the constructor uses it for the rest of the
// process.
TransferEngine& TransferEngine::shared() {
  static TransferEngine* instance = new TransferEngine;
  return *instance;
}

TransferEngine::TransferEngine() : multi_([] {
  // libcurl's global setup runs before the multi handle is made and before the thread that uses it
  // starts.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return curl_multi_init();
}()) {
  assert(multi_ && "libcurl makes a multi handle");
  std::thread([this] { run(); }).detach();
}

void TransferEngine::start(std::shared_ptr<URLSessionTask> task) {
  hand(Command::Start, std::move(task));
}

void TransferEngine::cancel(std::shared_ptr<URLSessionTask> task) {
  hand(Command::Cancel, std::move(task));
}

void TransferEngine::hand(Command command, std::shared_ptr<URLSessionTask> task) {
  {
    const std::lock_guard lock(requests_.mutex);
    requests_.pending.emplace_back(command, std::move(task));
  }
  // Makes a curl_multi_poll in progress return early, so the command is taken without waiting out
  // the poll.
  curl_multi_wakeup(multi_.get());
}

// Each pass takes the queued commands, lets libcurl move data, ends finished and then idle
// transfers, and computes the next progress time. It then sleeps until the earliest deadline or a
// wakeup.
void TransferEngine::run() {
  for (;;) {
    takeRequests();
    int running = 0;
    // libcurl's body, header and progress callbacks run inside this call, on this thread.
    curl_multi_perform(multi_.get(), &running);
    endTransfersCurlFinished();
    endIdleTransfers();
    reportDueProgress();
    curl_multi_poll(multi_.get(), nullptr, 0, millisecondsToWait(), nullptr);
  }
}

void TransferEngine::takeRequests() {
  std::vector<Request> requests;
  {
    const std::lock_guard lock(requests_.mutex);
    // Swapped out so the mutex is held only briefly; a start() or cancel() made during begin() or
    // end() just queues for the next pass.
    requests.swap(requests_.pending);
  }
  for (auto& [command, task] : requests) {
    switch (command) {
      case Command::Start:
        begin(std::move(task));
        break;
      case Command::Cancel:
        end(task.get(), std::nullopt);
        break;
    }
  }
}

void TransferEngine::begin(std::shared_ptr<URLSessionTask> task) {
  HostSlot slot{&task->session(), originOf(*task)};
  if (!hasRoom(*task, slot)) {
    // With no room, the task waits in arrival order until an ending transfer frees a slot.
    waiting_.push_back(std::move(task));
    return;
  }
  // Counted before the launch, and given back at once if the launch fails.
  ++transfersPerSlot_[slot];
  if (!launch(std::move(task), slot)) releaseSlot(slot);
}

bool TransferEngine::hasRoom(const URLSessionTask& task, const HostSlot& slot) const {
  const auto counted = transfersPerSlot_.find(slot);
  // At least 1, so a configuration of 0 or less still lets one transfer per slot run.
  const int limit = std::max(1, task.session().configuration().HTTPMaximumConnectionsPerHost());
  return counted == transfersPerSlot_.end() || counted->second < limit;
}

void TransferEngine::releaseSlot(const HostSlot& slot) {
  const auto counted = transfersPerSlot_.find(slot);
  // An entry that reaches 0 is erased, so the map holds only slots in use.
  if (counted != transfersPerSlot_.end() && --counted->second == 0) transfersPerSlot_.erase(counted);
}

bool TransferEngine::launch(std::shared_ptr<URLSessionTask> task, const HostSlot& slot) {
  // Cancelled between resume() and now. The task's end names what happened.
  if (task->state() != URLSessionTask::State::Running) {
    task->didComplete(TransferEngineKey(), nullptr, std::nullopt);
    return false;
  }
  // When there is no request to send, the task ends without an error of its own.
  const std::optional<URLRequest> request = task->requestForTransfer(TransferEngineKey());
  if (!request) {
    task->didComplete(TransferEngineKey(), nullptr, std::nullopt);
    return false;
  }
  const std::string url = request->url().absoluteString();
  if (const auto problem = unsendablePart(*request)) {
    task->didComplete(TransferEngineKey(), nullptr, makeURLError(URLErrorBadURL, url, *problem));
    return false;
  }

  auto transfer = std::make_unique<Transfer>();
  transfer->handle.reset(curl_easy_init());
  if (!transfer->handle) {
    task->didComplete(TransferEngineKey(), nullptr,
                      makeURLError(URLErrorUnknown, url, "libcurl could not make a handle"));
    return false;
  }
  transfer->task = std::move(task);
  transfer->slot = slot;
  transfer->url = url;
  transfer->headers = headerList(*request);
  const TimeInterval timeout = request->timeoutInterval() > 0 ? request->timeoutInterval()
                                                              : URLRequest::defaultTimeoutInterval;
  // Capped at 1e9 seconds (about 31 years), so a huge interval stays within what a nanosecond
  // count holds.
  transfer->idleTimeout = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(std::min(timeout, 1e9)));
  transfer->noteActivity();

  CURL* handle = transfer->handle.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // The first URL and every redirect are limited to HTTP and HTTPS; a Location with another scheme
  // fails with CURLE_UNSUPPORTED_PROTOCOL.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMostRedirects);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl then uses no signals or alarms, as a multithreaded process needs.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(transfer->task->receiveBufferSize()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, transfer->headers.get());
  // libcurl's cookie engine picks the cookies for each URL of the transfer, redirects too.
  curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
  // Each cookie line enters this handle's engine in Netscape format; the source is called here, on
  // this thread.
  for (const auto& cookie : currentHTTPCookies()) curl_easy_setopt(handle, CURLOPT_COOKIELIST, cookie.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, transfer->errorMessage.data());
  // Lets endTransfersCurlFinished get the Transfer back from the easy handle that libcurl names.
  curl_easy_setopt(handle, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TransferEngine::receiveBody);
  // The Transfer stays on the heap, owned by transfers_, until detach removes its handle from the
  // multi handle, so these pointers outlive every callback.
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &TransferEngine::receiveHeaderLine);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TransferEngine::reportProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, transfer.get());

  const std::string& method = request->HTTPMethod();
  const Data& body = request->HTTPBody();
  if (method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (method == "POST" || !body.empty()) {
    // The size is set before COPYPOSTFIELDS so that libcurl copies exactly that many bytes, NULs
    // included, instead of measuring a C string.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // Copied, and never a null pointer, which libcurl would read as "no body given".
    curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS,
                     body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    // Any other method with a body, PUT for one, sends the same body under its own name.
    if (method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  curl_multi_add_handle(multi_.get(), handle);
  // Keyed by the task pointer, which is how cancel() finds the transfer.
  URLSessionTask* key = transfer->task.get();
  transfers_.emplace(key, std::move(transfer));
  return true;
}

void TransferEngine::restart(Transfer* transfer) {
  // The old Transfer, its handle already out of the multi handle, is destroyed when this function
  // returns, after the new one is launched.
  const std::unique_ptr<Transfer> ended = detach(transfer);
  // The slot stays counted for the new transfer.
  if (!launch(ended->task, ended->slot)) {
    releaseSlot(ended->slot);
    startWaitingTransfers();
  }
}

void TransferEngine::startWaitingTransfers() {
  // Walks the whole queue in arrival order, starting each task whose slot has room and leaving the
  // rest in place.
  for (auto waiting = waiting_.begin(); waiting != waiting_.end();) {
    HostSlot slot{&(*waiting)->session(), originOf(**waiting)};
    if (!hasRoom(**waiting, slot)) {
      ++waiting;
      continue;
    }
    std::shared_ptr<URLSessionTask> task = std::move(*waiting);
    waiting = waiting_.erase(waiting);
    ++transfersPerSlot_[slot];
    // A task that cannot start frees its slot at once; the others behind it still get theirs.
    if (!launch(std::move(task), slot)) releaseSlot(slot);
  }
}

void TransferEngine::endTransfersCurlFinished() {
  // Collected first: removing a handle invalidates the message that named it.
  std::vector<std::pair<Transfer*, CURLcode>> finished;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    finished.emplace_back(transfer, message->data.result);
  }
  for (const auto& [transfer, result] : finished) {
    // A body too short to be written (an empty one) meets the response here.
    if (result == CURLE_OK && !transfer->responseDelivered) (void)transfer->deliverResponse();
    // A Restart directive stopped libcurl with a write error, yet the task is launched again
    // rather than ended.
    if (transfer->restartRequested) {
      restart(transfer);
      continue;
    }
    end(transfer->task.get(), transfer->errorFor(result));
  }
}

void TransferEngine::endIdleTransfers() {
  const SteadyClock::time_point now = SteadyClock::now();
  // Collected first because end() erases from transfers_, which this loop walks.
  std::vector<Transfer*> idle;
  for (const auto& [task, transfer] : transfers_) {
    if (transfer->idleDeadline() <= now) idle.push_back(transfer.get());
  }
  for (Transfer* transfer : idle) {
    const double seconds = std::chrono::duration<double>(transfer->idleTimeout).count();
    end(transfer->task.get(), makeURLError(URLErrorTimedOut, transfer->url,
                                           format("nothing received for %g seconds", seconds)));
  }
}

void TransferEngine::reportDueProgress() {
  const SteadyClock::time_point now = SteadyClock::now();
  // Recomputed on each pass as the earliest time any task names; it stays empty when none does,
  // and millisecondsToWait then ignores it.
  nextProgressDue_.reset();
  for (const auto& [task, transfer] : transfers_) {
    const auto due = task->reportProgressIfDue(TransferEngineKey(), now);
    if (due && (!nextProgressDue_ || *due < *nextProgressDue_)) nextProgressDue_ = due;
  }
}

std::unique_ptr<TransferEngine::Transfer> TransferEngine::detach(Transfer* transfer) {
  const auto entry = transfers_.find(transfer->task.get());
  std::unique_ptr<Transfer> detached = std::move(entry->second);
  transfers_.erase(entry);
  // Removed from the multi handle before the caller lets the handle be destroyed, which is the
  // order libcurl needs.
  curl_multi_remove_handle(multi_.get(), detached->handle.get());
  return detached;
}

// A running transfer ends with its response and the given error, and frees its slot for waiting
// tasks. A waiting task ends with no response. A task in neither list is left alone, so a late
// cancel does nothing.
void TransferEngine::end(URLSessionTask* task, std::optional<Error> error) {
  const auto entry = transfers_.find(task);
  if (entry != transfers_.end()) {
    const std::unique_ptr<Transfer> transfer = detach(entry->second.get());
    releaseSlot(transfer->slot);
    transfer->task->didComplete(TransferEngineKey(), transfer->response(), std::move(error));
    startWaitingTransfers();
    return;
  }
  const auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                    [task](const auto& candidate) { return candidate.get() == task; });
  if (waiting == waiting_.end()) return;
  const std::shared_ptr<URLSessionTask> waited = std::move(*waiting);
  waiting_.erase(waiting);
  waited->didComplete(TransferEngineKey(), nullptr, std::move(error));
}

// Example: libcurl wants 250 ms, an idle deadline is 40.2 ms away and progress is due in 90 ms;
// the ceilings give 41 and 90, so the wait is 41 ms.
int TransferEngine::millisecondsToWait() const {
  long wait = kLongestWaitMilliseconds;
  long curlTimeout = -1;
  curl_multi_timeout(multi_.get(), &curlTimeout);
  if (curlTimeout >= 0) wait = std::min(wait, curlTimeout);
  const SteadyClock::time_point now = SteadyClock::now();
  const auto until = [&](SteadyClock::time_point deadline) {
    // Rounded up so the thread does not wake just before a deadline, and never below 0 for a
    // deadline already past.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    wait = std::min<long>(wait, std::max<long>(0, static_cast<long>(left.count())));
  };
  for (const auto& [task, transfer] : transfers_) until(transfer->idleDeadline());
  if (nextProgressDue_) until(*nextProgressDue_);
  return static_cast<int>(wait);
}

std::size_t TransferEngine::receiveBody(char* bytes, std::size_t size, std::size_t count,
                                        void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  transfer.noteActivity();
  // Anything but the count given makes libcurl stop the transfer.
  constexpr std::size_t kStop = 0;
  // The first body bytes hand over the response; any directive but Continue stops the transfer
  // before those bytes reach the task.
  if (!transfer.responseDelivered &&
      transfer.deliverResponse() != URLSessionTask::TransferDirective::Continue) {
    return kStop;
  }
  const auto directive = transfer.task->didReceiveData(
      TransferEngineKey(), reinterpret_cast<const std::uint8_t*>(bytes), size * count);
  return directive == URLSessionTask::TransferDirective::Continue ? size * count : kStop;
}

std::size_t TransferEngine::receiveHeaderLine(char* bytes, std::size_t size, std::size_t count,
                                              void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  transfer.noteActivity();
  transfer.head.readLine(std::string_view(bytes, size * count));
  return size * count;
}

int TransferEngine::reportProgress(void* context, curl_off_t, curl_off_t, curl_off_t,
                                   curl_off_t uploaded) {
  // Sending a body is activity too; what arrives is noted as it arrives.
  auto& transfer = *static_cast<Transfer*>(context);
  if (uploaded != transfer.uploaded) {
    transfer.uploaded = uploaded;
    transfer.noteActivity();
  }
  return 0;
}

}  // namespace platform
