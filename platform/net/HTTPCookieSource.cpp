/*
 * Holds one process-wide cookie source behind a mutex; currentHTTPCookies copies it under the lock
 * and calls it outside, so a slow source never blocks setHTTPCookieSource.
 */
#include "platform/net/HTTPCookieSource.h"

#include <mutex>

namespace platform {
namespace {

struct Shared {
  std::mutex mutex;
  std::function<std::vector<std::string>()> source;
};

Shared& shared() {
  // Never deleted, so it outlives static destructors.
  static auto* instance = new Shared;
  return *instance;
}

}  // namespace

void setHTTPCookieSource(std::function<std::vector<std::string>()> source) {
  std::lock_guard lock(shared().mutex);
  shared().source = std::move(source);
}

std::vector<std::string> currentHTTPCookies() {
  std::function<std::vector<std::string>()> source;
  {
    std::lock_guard lock(shared().mutex);
    source = shared().source;
  }
  return source ? source() : std::vector<std::string>{};
}

}  // namespace platform
