#include "platform/kits/MarqueeLabel.h"

#include <gtest/gtest.h>

#include "platform/base/Clock.h"

namespace {

TEST(MarqueeLabelTest, OnlyATextTooWideScrollsAfterTheDelayAtItsRate) {
  platform::clock::useVirtualTime(platform::Date{1000});
  const auto label = platform::make<platform::MarqueeLabel>(platform::Rect::make(0, 0, 100, 20));
  label->setRate(50);
  label->setAnimationDelay(1);

  label->setText("Fits");
  EXPECT_FALSE(label->isScrolling());
  platform::clock::advance(3);
  EXPECT_EQ(label->scrollOffset(), 0);

  label->setText("A title line much too long for a label of a hundred points");
  EXPECT_EQ(label->scrollOffset(), 0);
  platform::clock::advance(1);
  EXPECT_EQ(label->scrollOffset(), 0) << "still in the delay";
  platform::clock::advance(0.5);
  EXPECT_DOUBLE_EQ(label->scrollOffset(), 25);
  // Round again after the text and the gap have passed.
  const double pass = label->textWidth() + platform::MarqueeLabel::gap;
  platform::clock::advance(pass / 50);
  EXPECT_NEAR(label->scrollOffset(), 25, 1e-6);

  label->setText("Another title line much too long for a label of a hundred points");
  EXPECT_EQ(label->scrollOffset(), 0) << "a new text starts over";
}

}  // namespace
