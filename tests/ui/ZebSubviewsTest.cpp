/*
 * Tests the breadth-first sublayer search on a small tree of plain, picture and video layers. It
 * checks that the depth limit cuts the search off and that subclasses match. It also checks that
 * the search finishes a whole level before going deeper. Layers are removed in between, so later
 * expectations reach matches that earlier ones skipped.
 */
#include "ui/ZebSubviews.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::Layer;

class PictureLayer : public Layer {
 public:
  using Layer::Layer;
};

class VideoLayer : public PictureLayer {
 public:
  using PictureLayer::PictureLayer;
};

// Adds the sublayers in the given order and returns the same layer, so a whole tree can be written
// as one nested expression.
std::shared_ptr<Layer> withSublayers(std::shared_ptr<Layer> layer, std::initializer_list<std::shared_ptr<Layer>> sublayers) {
  for (const auto& sublayer : sublayers) layer->addSublayer(sublayer);
  return layer;
}

TEST(ZebSubviewsTest, SearchLooksAtEveryDirectSublayerBeforeGoingDeeperAndStopsAtItsDepth) {
  // root
  //   plain
  //     deep (video, two levels down, inside an earlier sibling)
  //   direct (video)
  //   plain2
  //     deeper
  //       deepest (picture, three levels down)
  const auto deep = platform::make<VideoLayer>();
  const auto direct = platform::make<VideoLayer>();
  const auto deepest = platform::make<PictureLayer>();
  const auto root = withSublayers(platform::make<Layer>(),
                                  {withSublayers(platform::make<Layer>(), {deep}), direct,
                                   withSublayers(platform::make<Layer>(), {withSublayers(platform::make<Layer>(), {deepest})})});

  EXPECT_EQ(kl_firstSublayerOfClass<VideoLayer>(*root, 0), nullptr) << "depth 0 examines nothing";
  EXPECT_EQ(kl_firstSublayerOfClass<VideoLayer>(*root, 1), direct);
  EXPECT_EQ(kl_firstSublayerOfClass<VideoLayer>(*root, 10), direct) << "a direct match wins over a deeper one";
  EXPECT_EQ(kl_firstSublayerOfClass<PictureLayer>(*root, 1), direct) << "a subclass counts";
  // The superlayer of `deep` is the first plain layer; a negative depth finds nothing even though
  // `deep` is its direct child.
  EXPECT_EQ(kl_firstSublayerOfClass<VideoLayer>(*deep->superlayer(), -1), nullptr);

  direct->removeFromSuperlayer();
  // With `direct` gone, depth 1 examines only the two plain direct sublayers.
  EXPECT_EQ(kl_firstSublayerOfClass<VideoLayer>(*root, 1), nullptr) << "depth 1 finds no deeper one";
  // Depth 2 searches the first plain layer's children before those of plain2, so `deep` is found.
  EXPECT_EQ(kl_firstSublayerOfClass<VideoLayer>(*root, 2), deep);
  // `deep` is a VideoLayer and so a PictureLayer; it sits one level above `deepest`.
  EXPECT_EQ(kl_firstSublayerOfClass<PictureLayer>(*root, 2), deep);
  deep->removeFromSuperlayer();
  // `deepest` lies three levels down, beyond depth 2.
  EXPECT_EQ(kl_firstSublayerOfClass<PictureLayer>(*root, 2), nullptr);
  EXPECT_EQ(kl_firstSublayerOfClass<PictureLayer>(*root, 3), deepest);
}

}  // namespace
