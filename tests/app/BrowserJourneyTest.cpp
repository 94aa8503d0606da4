// The Browser tab of the real program in a window on the test's own X server, used as a person
// would (xdotool), with its home page and search service at the loopback server: addresses
// and searches typed and sent with Return, a download offered over the page, the passcode
// lock opened after a restart. Each step's screenshot is kept as a PNG in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>

#include "core/KLSettings.h"
#include "platform/storage/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/app/ProgramWindow.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Pictures.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::Pixel;
using testsupport::inkPixelsIn;
using testsupport::pixelAt;
using testsupport::tintedPixelsIn;

// The pages' colours, told apart on screenshots.
bool isGreen(const Pixel& pixel) { return pixel.green > 150 && pixel.red < 90 && pixel.blue < 90; }
bool isRed(const Pixel& pixel) { return pixel.red > 170 && pixel.green < 70 && pixel.blue < 70; }
// The red page under an alert's dimming: darker, still red.
bool isDimmedRed(const Pixel& pixel) { return pixel.red >= 50 && pixel.red <= 170 && pixel.red > 3 * pixel.green; }

// Where things are: the status bar's 20 points, the navigation bar's 44 with the address field
// in it, the page below. On a phone (375×667) the tools are in the toolbar above the tab bar;
// on a pad (768×1024, upright) they stand at the navigation bar's right, the field left of them.
struct Screen {
  const char* name;
  Point addressField;
  Rect fieldText;   // where the field shows the page's title
  Rect tools;       // where the back, forward, reload, bookmarks and share items show
  Point inThePage;  // clear of any alert or sheet
};
constexpr Screen phone{"phone", {187, 42}, Rect::make(120, 32, 135, 20), Rect::make(0, 578, 375, 36), {187, 150}};
constexpr Screen pad{"pad", {322, 42}, Rect::make(250, 32, 145, 20), Rect::make(505, 24, 263, 36), {400, 250}};

class BrowserJourney : public testsupport::ProgramWindow {
 protected:
  void SetUp() override {
    ProgramWindow::SetUp();
    page("/", "Home", "rgb(30, 200, 60)");
    page("/typed", "Typed", "rgb(220, 30, 40)");
    page("/search", "Results", "white");
    server.route("/file.zip", {.headers = {{"Content-Type", "application/zip"}}, .body = "PK"});
    // Read by the program, which shares the test's app home.
    auto& settings = KLSettings::sharedInstance();
    settings.setHomepage(server.url("/"));
    settings.setPrimarySearchAddress(server.url(""));
    platform::UserDefaults::standardUserDefaults().synchronize();
  }

  void page(const std::string& path, const std::string& title, const std::string& colour) {
    server.route(path, {.headers = {{"Content-Type", "text/html"}},
                        .body = "<title>" + title + "</title><body style='background: " + colour + "'></body>"});
  }
  [[nodiscard]] bool asked(const std::string& target) const {
    const auto requests = server.receivedRequests();
    return std::any_of(requests.begin(), requests.end(), [&](const auto& request) { return request.target == target; });
  }
  [[nodiscard]] bool runUntilAsked(const std::string& target) {
    return testsupport::runMainLoopUntil([&] { return asked(target); }, 30);
  }
  [[nodiscard]] bool screenShows(const Screen& screen, const std::string& step,
                                 const std::function<bool(const platform::Bitmap&)>& check) {
    return ProgramWindow::screenShows(std::string("browser-") + screen.name + "-" + step, check, 60);
  }
  // The page of `colour` under the bar, the bar showing its title and the tools.
  [[nodiscard]] bool showsPageAndBar(const Screen& screen, const std::string& step, bool (*colour)(const Pixel&)) {
    return screenShows(screen, step, [&](const auto& shot) {
      return colour(pixelAt(shot, screen.inThePage)) && inkPixelsIn(shot, screen.fieldText) > 10 &&
             tintedPixelsIn(shot, screen.tools) > 20;
    });
  }

  // A tap on the address field, what it holds replaced by `text`, then `returnKey`.
  void go(const Screen& screen, const std::string& text, const std::string& returnKey) {
    click(screen.addressField);
    pressKey("ctrl+a");
    typeText(text);
    pressKey(returnKey);
  }

  // The download offered over the red page, which stays in sight, dimmed.
  void offerADownloadOverThePage(const Screen& screen) {
    go(screen, server.url("/file.zip"), "Return");
    ASSERT_TRUE(runUntilAsked("/file.zip"));
    EXPECT_TRUE(screenShows(screen, "4-offer-over-the-page",
                            [&](const auto& shot) { return isDimmedRed(pixelAt(shot, screen.inThePage)); }))
        << "the red page dimmed behind the offer";
  }

  testsupport::LoopbackServer server;
};

TEST_F(BrowserJourney, OnAPhoneAnAddressAndASearchGoWithReturnAndTheOfferLeavesThePageInSight) {
  const auto program = launch({"--device", "phone"});
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(runUntilAsked("/"));
  ASSERT_TRUE(showsPageAndBar(phone, "1-home", isGreen)) << "the home page under the bar, the tools below it";

  go(phone, "red pages", "KP_Enter");
  ASSERT_TRUE(runUntilAsked("/search?q=red%20pages")) << "the keypad's Enter searches as Return does";
  const auto isWhite = [](const Pixel& pixel) { return pixel.red > 240 && pixel.green > 240 && pixel.blue > 240; };
  ASSERT_TRUE(showsPageAndBar(phone, "2-search", isWhite)) << "the results' white page";

  go(phone, server.url("/typed"), "Return");
  ASSERT_TRUE(runUntilAsked("/typed"));
  ASSERT_TRUE(showsPageAndBar(phone, "3-typed-address", isRed));

  offerADownloadOverThePage(phone);
}

TEST_F(BrowserJourney, OnAPadTheLockedBrowserLoadsItsHomePageOnceThePasscodeIsTyped) {
  ASSERT_TRUE(platform::keychain::setPassword({"KLPasscodeService", "KLPasscodeAccount"}, "1234"));
  const auto program = launch({});
  ASSERT_FALSE(windowId.empty());
  // The lock's screens are light grey, with the passcode's prompt and its four dots.
  const platform::Color lockGrey{239.0 / 255, 239.0 / 255, 244.0 / 255, 1};
  ASSERT_TRUE(screenShows(pad, "1-locked", [&](const auto& shot) {
    return testsupport::shows(pixelAt(shot, pad.inThePage), lockGrey, 6) &&
           inkPixelsIn(shot, Rect::make(0, 64, 768, 300)) > 50;
  })) << "the passcode asked for over the tabs";
  EXPECT_FALSE(asked("/")) << "nothing loads behind the lock";

  typeText("1234");
  ASSERT_TRUE(runUntilAsked("/")) << "the home page, once unlocked";
  ASSERT_TRUE(showsPageAndBar(pad, "2-home", isGreen)) << "the field clear of the tools at the bar's right";

  go(pad, server.url("/typed"), "Return");
  ASSERT_TRUE(runUntilAsked("/typed"));
  ASSERT_TRUE(showsPageAndBar(pad, "3-typed-address", isRed));

  offerADownloadOverThePage(pad);
}

}  // namespace
