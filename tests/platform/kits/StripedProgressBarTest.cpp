#include "platform/kits/StripedProgressBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/Layer.h"

namespace {

TEST(StripedProgressBarTest, KeepsTheProgressWithinZeroToOne) {
  const auto bar = platform::make<platform::StripedProgressBar>();
  const struct {
    double set;
    double shown;
  } cases[] = {
      {0.42, 0.42},
      {1.0, 1.0},
      {1.5, 1.0},
      {-1.0, 0.0},  // a download whose length is not announced
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
      {std::numeric_limits<double>::infinity(), 1.0},
  };
  for (const auto& row : cases) {
    bar->setProgress(0.5, false);
    bar->setProgress(row.set, false);
    EXPECT_EQ(bar->progress(), row.shown) << row.set;
  }
  bar->setProgress(0.25, false);
  EXPECT_EQ(bar->contentDescription(), "25%");
}

TEST(StripedProgressBarTest, OnlyAnAnimatedChangeIsRecordedAsAnAnimation) {
  const auto bar = platform::make<platform::StripedProgressBar>();
  const auto key = platform::StripedProgressBar::progressAnimationKey;

  bar->setProgress(0.3, false);
  EXPECT_FALSE(bar->layer()->animationForKey(key));

  bar->setProgress(0.6, true);
  EXPECT_TRUE(bar->layer()->animationForKey(key));
  EXPECT_EQ(bar->progress(), 0.6) << "the value is the new one at once; the display draws the way there";
}

}  // namespace
