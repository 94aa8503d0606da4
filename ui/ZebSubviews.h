#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Layer.h"

// The first sublayer of `layer` that is a `LayerClass` (or derives from it), searching
// `maxDeepnessLevel` levels down: all the direct sublayers first, in order, then each of
// them in turn one level deeper. Null when none is found or the depth is 0 or less.
template <class LayerClass>
[[nodiscard]] std::shared_ptr<LayerClass> kl_firstSublayerOfClass(const platform::Layer& layer,
                                                             std::int64_t maxDeepnessLevel) {
  if (maxDeepnessLevel <= 0) return nullptr;
  for (const auto& sublayer : layer.sublayers()) {
    if (auto match = std::dynamic_pointer_cast<LayerClass>(sublayer)) return match;
  }
  for (const auto& sublayer : layer.sublayers()) {
    if (auto match = kl_firstSublayerOfClass<LayerClass>(*sublayer, maxDeepnessLevel - 1)) return match;
  }
  return nullptr;
}
