/*
 * Maps a shared mailbox struct and trades one question and one answer at a time through it. A
 * change in asked against taken_ signals a question. takeQuestion records its number and copies
 * the frame out. answer writes the reply and then publishes taken_ in answered. Sleep flags in
 * each direction tell each side whether the other must be woken.
 */
#include "platform/web/RequestHookMailbox.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>

#include "platform/web/RequestHookFrames.h"
#include "platform/web/extension/RequestHookMailbox.h"

namespace platform::web_detail {
namespace {

// Gives atomic access to plain fields of the struct that both processes share.
std::atomic_ref<std::uint32_t> word(std::uint32_t& shared) { return std::atomic_ref<std::uint32_t>(shared); }

}  // namespace

std::unique_ptr<RequestHookMailbox> RequestHookMailbox::map(int memory) {
  // Without the seal, the web process could shrink the memory and fault the app's reads.
  const int seals = ::fcntl(memory, F_GET_SEALS);
  struct stat status {};
  if (seals < 0 || !(seals & F_SEAL_SHRINK) || ::fstat(memory, &status) != 0 ||
      status.st_size < static_cast<off_t>(sizeof(request_hook_mailbox))) {
    return nullptr;
  }
  // Maps only the size of the struct, so memory beyond it is never touched.
  void* mapped = ::mmap(nullptr, sizeof(request_hook_mailbox), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  if (mapped == MAP_FAILED) return nullptr;
  return std::unique_ptr<RequestHookMailbox>(new RequestHookMailbox(static_cast<request_hook_mailbox*>(mapped)));
}

RequestHookMailbox::~RequestHookMailbox() { ::munmap(shared_, sizeof(request_hook_mailbox)); }

bool RequestHookMailbox::hasQuestion() const { return word(shared_->asked).load() != taken_; }

void RequestHookMailbox::takeQuestion(std::string& frame) {
  // The number is read before the frame is copied, so the later answer carries this question's
  // number.
  taken_ = word(shared_->asked).load();
  char length[4];
  std::memcpy(length, shared_->frame, sizeof length);
  frame.append(length, sizeof length);
  const std::size_t bodyBytes = frameLength(length);
  // When the length exceeds the space after the prefix, only the four length bytes are appended.
  if (bodyBytes <= sizeof shared_->frame - sizeof length) {
    frame.append(reinterpret_cast<const char*>(shared_->frame) + sizeof length, bodyBytes);
  }
}

bool RequestHookMailbox::answer(const std::string& frame) {
  // An answer that is too large is replaced by a cancel frame, which fits, so this recursion stops
  // after one step.
  if (frame.size() > sizeof shared_->frame) return answer(frameOf({"cancel"}));
  std::memcpy(shared_->frame, frame.data(), frame.size());
  // Stored after the memcpy, so a peer that sees its own number in answered finds the whole frame.
  word(shared_->answered).store(taken_);
  return word(shared_->extension_sleeping).load() != 0;
}

void RequestHookMailbox::setAppSleeping(bool sleeping) { word(shared_->app_sleeping).store(sleeping ? 1 : 0); }

}  // namespace platform::web_detail
