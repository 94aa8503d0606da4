#include "platform/store/ChangeNotifier.h"

#include <vector>

namespace platform::store_detail {
namespace {

// Every live notifier of the process, by database file.
struct Registry {
  std::mutex mutex;
  std::multimap<std::string, std::weak_ptr<ChangeNotifier>> notifiers;
};

Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

}  // namespace

std::shared_ptr<ChangeNotifier> ChangeNotifier::make(const std::string& path) {
  std::shared_ptr<ChangeNotifier> notifier(new ChangeNotifier(RunLoop::current()));
  const std::lock_guard lock(registry().mutex);
  registry().notifiers.emplace(path, notifier);
  return notifier;
}

void ChangeNotifier::postCommit(const std::string& path) {
  std::vector<std::shared_ptr<ChangeNotifier>> live;
  {
    const std::lock_guard lock(registry().mutex);
    auto [entry, end] = registry().notifiers.equal_range(path);
    while (entry != end) {
      if (auto notifier = entry->second.lock()) {
        live.push_back(std::move(notifier));
        ++entry;
      } else {
        entry = registry().notifiers.erase(entry);
      }
    }
  }
  for (const auto& notifier : live) notifier->scheduleDelivery();
}

Subscription ChangeNotifier::addBlock(std::function<void()> block) {
  std::uint64_t id = 0;
  {
    const std::lock_guard lock(blocks_.mutex);
    id = blocks_.nextId++;
    blocks_.byId.emplace(id, std::make_shared<const std::function<void()>>(std::move(block)));
  }
  return Subscription([weak = weak_from_this(), id] {
    const auto self = weak.lock();
    if (!self) return;
    Block removed;  // released after the lock, in case its captures end other subscriptions
    const std::lock_guard lock(self->blocks_.mutex);
    if (auto entry = self->blocks_.byId.find(id); entry != self->blocks_.byId.end()) {
      removed = std::move(entry->second);
      self->blocks_.byId.erase(entry);
    }
  });
}

void ChangeNotifier::scheduleDelivery() {
  if (deliveryPending_.exchange(true)) return;
  loop_->perform([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->deliver();
  });
}

void ChangeNotifier::deliver() {
  // Cleared first: a commit made while the blocks run is delivered again.
  deliveryPending_ = false;
  std::vector<std::pair<std::uint64_t, Block>> blocks;
  {
    const std::lock_guard lock(blocks_.mutex);
    blocks.assign(blocks_.byId.begin(), blocks_.byId.end());
  }
  // A block may end the subscriptions of blocks after it, which are then not called.
  for (const auto& [id, block] : blocks) {
    if (isRegistered(id)) (*block)();
  }
}

bool ChangeNotifier::isRegistered(std::uint64_t id) {
  const std::lock_guard lock(blocks_.mutex);
  return blocks_.byId.contains(id);
}

}  // namespace platform::store_detail
