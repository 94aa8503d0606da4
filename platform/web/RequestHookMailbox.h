#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct request_hook_mailbox;

// Private to platform/web: the app's side of a web process's request hook mailbox
// (extension/RequestHookMailbox.h says how the two sides use it).
namespace platform::web_detail {

class RequestHookMailbox {
 public:
  // Maps the memory a web process handed over; none unless it is sealed against shrinking
  // and as large as a mailbox. The descriptor stays the caller's.
  [[nodiscard]] static std::unique_ptr<RequestHookMailbox> map(int memory);
  ~RequestHookMailbox();
  RequestHookMailbox(const RequestHookMailbox&) = delete;
  RequestHookMailbox& operator=(const RequestHookMailbox&) = delete;

  // Whether a question came since the last one taken.
  [[nodiscard]] bool hasQuestion() const;
  // Appends the new question's frame to `frame`, copied out first: the web process may write
  // the shared memory meanwhile. A length beyond the mailbox is copied as it is, for the
  // caller to refuse.
  void takeQuestion(std::string& frame);
  // Puts the answer to the last question taken (a cancel where the answer would not fit);
  // true when the web process sleeps and is to be woken.
  [[nodiscard]] bool answer(const std::string& frame);
  // Told before the app's thread sleeps, and after it woke.
  void setAppSleeping(bool sleeping);

 private:
  explicit RequestHookMailbox(request_hook_mailbox* shared) : shared_(shared) {}

  request_hook_mailbox* shared_;
  std::uint32_t taken_ = 0;  // the number of the last question taken
};

}  // namespace platform::web_detail
