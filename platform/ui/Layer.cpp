/*
 * Maintains the layer tree. Adding a sublayer walks up from this layer to refuse cycles, detaches
 * the layer from its old parent, then appends it. Drawing recurses depth-first into the same
 * bounds, and animations are stored by key and only read back.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cassert>

#include "platform/runtime/ThreadRules.h"

namespace platform {

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
  requireMainThread();
  if (!layer) return;
  bool insideLayer = false;
  // Walks the superlayer chain from this layer up to the root. If `layer` is this layer or any
  // ancestor, adding it would form a cycle.
  for (auto ancestor = shared_from_this(); ancestor; ancestor = ancestor->superlayer()) {
    insideLayer = insideLayer || ancestor == layer;
  }
  assert(!insideLayer && "a layer is added neither to itself nor inside itself");
  if (insideLayer) return;
  // Detaching first keeps a layer in only one sublayers list; adding it again to the same parent
  // moves it to the front.
  layer->removeFromSuperlayer();
  layer->superlayer_ = weak_from_this();
  sublayers_.push_back(std::move(layer));
}

void Layer::drawInBounds(Canvas& canvas, Rect bounds) const {
  drawContents(canvas, bounds);
  for (const auto& sublayer : sublayers_) sublayer->drawInBounds(canvas, bounds);
}

void Layer::setCornerRadius(double radius) {
  requireMainThread();
  cornerRadius_ = radius;
}

void Layer::setMasksToBounds(bool masks) {
  requireMainThread();
  masksToBounds_ = masks;
}

void Layer::removeFromSuperlayer() {
  requireMainThread();
  const auto superlayer = superlayer_.lock();
  if (!superlayer) return;
  // The superlayer may hold the last reference.
  const auto self = shared_from_this();
  superlayer_.reset();
  std::erase_if(superlayer->sublayers_, [this](const auto& sublayer) { return sublayer.get() == this; });
}

void Layer::addAnimation(const Transition& animation, const std::string& key) {
  requireMainThread();
  animations_.insert_or_assign(key, animation);
}

std::optional<Transition> Layer::animationForKey(const std::string& key) const {
  const auto found = animations_.find(key);
  if (found == animations_.end()) return std::nullopt;
  return found->second;
}

}  // namespace platform
