#pragma once

// Private to platform/store.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/runtime/RunLoop.h"
#include "platform/runtime/Subscription.h"

namespace platform::store_detail {

// The change-notification blocks registered through one store. They are called on the run
// loop of the thread that made the notifier, never inline, after any connection of this
// process commits a write to the same database file; commits made before a delivery runs are
// delivered once. Subscriptions may end on any thread.
class ChangeNotifier : public std::enable_shared_from_this<ChangeNotifier> {
 public:
  // A notifier for the database file at `path`, delivering on the calling thread's run loop.
  [[nodiscard]] static std::shared_ptr<ChangeNotifier> make(const std::string& path);
  // Tells every notifier of `path` that a write was committed.
  static void postCommit(const std::string& path);

  [[nodiscard]] Subscription addBlock(std::function<void()> block);

 private:
  using Block = std::shared_ptr<const std::function<void()>>;

  explicit ChangeNotifier(std::shared_ptr<RunLoop> loop) : loop_(std::move(loop)) {}
  void scheduleDelivery();
  void deliver();
  [[nodiscard]] bool isRegistered(std::uint64_t id);

  // Held, so that a late commit finds the loop of an ended thread closed rather than gone.
  const std::shared_ptr<RunLoop> loop_;
  std::atomic<bool> deliveryPending_ = false;
  struct Blocks {
    std::mutex mutex;
    std::uint64_t nextId = 0;
    std::map<std::uint64_t, Block> byId;  // ids grow, so this is registration order
  };
  Blocks blocks_;
};

}  // namespace platform::store_detail
