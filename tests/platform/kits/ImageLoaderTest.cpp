/*
 * Tests a loader that puts a picture into an image view from a URL request. The placeholder shows
 * at once, a loaded picture arrives later on the main loop, and a picture already in the cache is
 * set straight away. SetUp makes a temporary folder holding a PNG fixture and a non-picture file
 * named like a PNG. Each test waits on the main loop for the success or failure closure and then
 * looks at what the view holds.
 */
#include "platform/kits/ImageLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/FileTree.h"
#include "tests/support/fixtures/MediaFixtures.h"

namespace {

using platform::URL;
using platform::URLRequest;

class ImageLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = platform::apphome::temporaryDirectory();
    // The first test expects this fixture to load at 16 by 16.
    cover = testsupport::makeMediaFixture(testsupport::MediaFixture::CoverPNG, folder);
    broken = platform::path::appendingPathComponent(folder, "broken.png");
    // A file that exists but holds no picture, so loading it must take the failure path.
    testsupport::writeTextFile(broken, "not a picture");
  }

  [[nodiscard]] static URLRequest requestFor(const std::string& path) {
    return URLRequest(URL::fileURLWithPath(path));
  }

  std::string folder;
  std::string cover;
  std::string broken;
  // The tests compare this by pointer, so the view must hold this very object until a load
  // succeeds.
  std::shared_ptr<platform::Image> placeholder = std::make_shared<platform::Image>("placeholder", "", platform::Size{1, 1});
  std::shared_ptr<platform::ImageView> view = platform::make<platform::ImageView>();
};

TEST_F(ImageLoaderTest, ThePlaceholderShowsAtOnceThePictureLaterAndThenFromTheCache) {
  int successes = 0;
  platform::imageloader::setImageWithURLRequest(*view, requestFor(cover), placeholder,
                                                [&](const std::shared_ptr<platform::Image>&) { ++successes; });
  // Set inside the call itself, before the main loop has run.
  EXPECT_EQ(view->image(), placeholder);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return successes == 1; }));
  EXPECT_EQ(view->image()->path(), cover);
  EXPECT_EQ(view->image()->size(), (platform::Size{16, 16}));

  const auto other = platform::make<platform::ImageView>();
  platform::imageloader::setImageWithURLRequest(*other, requestFor(cover), placeholder,
                                                [&](const std::shared_ptr<platform::Image>&) { ++successes; });
  // No main-loop run comes between the call and this check, so a second success can only be a
  // synchronous answer from the cache.
  EXPECT_EQ(successes, 2) << "answered at once from the cache";
  // Compared by pointer: both views share one cached image object.
  EXPECT_EQ(other->image(), view->image());
}

TEST_F(ImageLoaderTest, AFailureKeepsThePlaceholder) {
  // Three ways to fail: a file that is no picture, a missing file, and an HTTP URL on port 1 of
  // the loopback address.
  for (const URLRequest& request : {requestFor(broken), requestFor(folder + "/missing.png"),
                                    URLRequest(*URL::fromString("http://127.0.0.1:1/cover.png"))}) {
    bool failed = false;
    // The success closure is left empty because only the failure closure is watched here.
    platform::imageloader::setImageWithURLRequest(*view, request, placeholder, {}, [&] { failed = true; });
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return failed; })) << request.url().absoluteString();
    EXPECT_EQ(view->image(), placeholder);
  }
}

TEST_F(ImageLoaderTest, ALaterRequestOnTheViewReplacesTheOneInFlight) {
  const std::string otherCover = platform::path::appendingPathComponent(folder, "other.png");
  testsupport::writeTextFile(otherCover, testsupport::readTextFile(cover));
  bool firstLanded = false;
  bool secondLanded = false;
  // The second request, on the same view, replaces this one; this success closure must never run.
  platform::imageloader::setImageWithURLRequest(*view, requestFor(cover), placeholder,
                                                [&](const std::shared_ptr<platform::Image>&) { firstLanded = true; });
  platform::imageloader::setImageWithURLRequest(*view, requestFor(otherCover), placeholder,
                                                [&](const std::shared_ptr<platform::Image>&) { secondLanded = true; });
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return secondLanded; }));
  // A later load of the first picture elsewhere comes after the first request's answer.
  bool elsewhere = false;
  const auto otherView = platform::make<platform::ImageView>();
  platform::imageloader::setImageWithURLRequest(*otherView, requestFor(cover), placeholder,
                                                [&](const std::shared_ptr<platform::Image>&) { elsewhere = true; });
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return elsewhere; }));

  // Checked only after the third load has finished, so the first request had time to answer if it
  // were still live.
  EXPECT_FALSE(firstLanded);
  EXPECT_EQ(view->image()->path(), otherCover);
}

}  // namespace
