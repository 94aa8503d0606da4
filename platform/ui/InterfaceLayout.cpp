/*
 * Keeps a mutex-guarded registry from names to builders. Loading copies the builder out under the
 * lock and runs it outside, hands the outlets it recorded to the owner, then calls awakeFromNib
 * down every tree it built.
 */
#include "platform/ui/InterfaceLayout.h"

#include <map>
#include <mutex>

#include "platform/base/Log.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, InterfaceLayout::Builder, std::less<>> builders;
};

Registry& registry() {
  // Never destroyed: layouts register from static constructors and are loaded until exit.
  static auto* instance = new Registry();
  return *instance;
}

void awakeTree(View& view) {
  view.awakeFromNib();
  // Loops over a copy of the subviews, so awakeFromNib may add or remove subviews without breaking
  // the loop. A parent wakes before its children.
  for (const auto& subview : std::vector(view.subviews())) awakeTree(*subview);
}

}  // namespace

void InterfaceLayout::Outlets::connect(std::string name, std::shared_ptr<View> object) {
  connections_.emplace_back(std::move(name), std::move(object));
}

void InterfaceLayout::registerLayout(std::string name, Builder builder) {
  auto& layouts = registry();
  const std::lock_guard lock(layouts.mutex);
  layouts.builders.insert_or_assign(std::move(name), std::move(builder));
}

std::vector<std::shared_ptr<View>> InterfaceLayout::loadNamed(std::string_view name, InterfaceLayoutOwner* owner) {
  requireMainThread();
  Builder builder;
  {
    auto& layouts = registry();
    const std::lock_guard lock(layouts.mutex);
    const auto found = layouts.builders.find(name);
    // Copied so that the builder runs without the lock held; a builder that registered a layout
    // would otherwise try to lock the non-recursive mutex again.
    if (found != layouts.builders.end()) builder = found->second;
  }
  if (!builder) {
    log("no interface layout named %.*s", static_cast<int>(name.size()), name.data());
    return {};
  }
  Outlets outlets;
  auto objects = builder(outlets);
  if (owner) {
    // Outlets are connected in the order the builder named them, and before any awakeFromNib runs.
    for (const auto& [outlet, object] : outlets.connections_) owner->connectOutlet(outlet, object);
  }
  for (const auto& object : objects) {
    if (object) awakeTree(*object);
  }
  return objects;
}

}  // namespace platform
