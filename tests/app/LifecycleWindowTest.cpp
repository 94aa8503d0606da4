// The real program in a window on the test's own X server, under a window manager (openbox)
// that minimises and restores it as a desktop does (xdotool): what the app does when it goes
// to the background and comes back, and what a second launch on the same app home does.
// Each step's screenshot is kept as a PNG in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KLAPIClient.h"
#include "core/KLHelper.h"
#include "files/KLFile.h"
#include "platform/base/Path.h"
#include "platform/base/UUID.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/UserDefaults.h"
#include "platform/store/ObjectStore.h"
#include "tests/app/ProgramWindow.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/SessionBus.h"
#include "tests/support/WindowManager.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::LoopbackServer;
using testsupport::inkPixelsIn;
using testsupport::pixelAt;
using testsupport::runMainLoopUntil;
using testsupport::tintedPixelsIn;

// The page the browser opens: green all over.
constexpr const char* greenPage = "<html><body style='background:#00c000'></body></html>";
const platform::Color pageGreen{0, 0xc0 / 255.0, 0, 1};
// The passcode screens' background.
const platform::Color passcodeGround{239 / 255.0, 239 / 255.0, 244 / 255.0, 1};

bool showsGreenPage(const platform::Bitmap& shot, Point middle) {
  return testsupport::shows(pixelAt(shot, middle), pageGreen, 12);
}

class LifecycleWindow : public testsupport::ProgramWindow {
 protected:
  void SetUp() override {
    ProgramWindow::SetUp();
    ASSERT_TRUE(windowManager.isRunning());
  }

  [[nodiscard]] bool screenShows(const std::string& step, const std::function<bool(const platform::Bitmap&)>& check) {
    return ProgramWindow::screenShows("lifecycle-" + step, check, 60);
  }

  // Under a window manager keys go to the window that has the focus, as a keyboard's do.
  void typeText(const std::string& text) { xdotool({"type", text}); }

  // Minimised: the window shows no more.
  void minimise() {
    xdotool({"windowminimize", windowId});
    ASSERT_TRUE(runMainLoopUntil([] { return testsupport::findWindow("Vexmo").empty(); }, 20));
  }

  [[nodiscard]] static std::vector<LoopbackServer::ReceivedRequest> requestsFor(const LoopbackServer& server,
                                                                                const std::string& target) {
    auto requests = server.receivedRequests();
    std::erase_if(requests, [&](const auto& request) { return request.target != target; });
    return requests;
  }

  testsupport::WindowManager windowManager;
};

// A tablet's screen (768×1024): the tab bar's 49 points at the bottom, the Settings tab's
// Passcode section below its two other sections, the passcode screens' prompt near the top.
constexpr Point browserTab{77, 1000};
constexpr Point settingsTab{691, 1000};
constexpr Point middleOfThePage{384, 500};
constexpr Point setAPasscodeRow{384, 390};
constexpr Rect setAPasscodeTitle = Rect::make(300, 380, 170, 20);
// "Please re-enter your passcode" reaches further left than "Enter a new passcode".
constexpr Rect leftOfTheShortPrompt = Rect::make(235, 188, 50, 22);
constexpr Rect promptLine = Rect::make(235, 188, 300, 22);
// With a passcode the section has a second row, the fingerprint switch.
constexpr Rect secondPasscodeRow = Rect::make(10, 424, 200, 20);

TEST_F(LifecycleWindow, APasscodeLocksTheReturnFromTheBackgroundWhichASecondLaunchBringsAbout) {
  testsupport::PrivateSessionBus bus;
  ASSERT_TRUE(bus.isConnected());
  LoopbackServer server(300);
  server.route("/page", {.headers = {{"Content-Type", "text/html"}}, .body = greenPage});
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setObject("homepage_KL", server.url("/page"));
  defaults.synchronize();
  const auto program = launch({"--device", "tablet"});
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(screenShows("1-page", [](const auto& shot) { return showsGreenPage(shot, middleOfThePage); }));

  click(settingsTab);
  ASSERT_TRUE(screenShows("2-settings", [](const auto& shot) { return inkPixelsIn(shot, setAPasscodeTitle) > 20; }));
  click(setAPasscodeRow);
  ASSERT_TRUE(screenShows("3-new-passcode", [](const auto& shot) {
    return testsupport::shows(pixelAt(shot, Point{384, 600}), passcodeGround) && inkPixelsIn(shot, promptLine) > 20 &&
           inkPixelsIn(shot, leftOfTheShortPrompt) == 0;
  }));
  typeText("1234");
  ASSERT_TRUE(screenShows("4-again", [](const auto& shot) { return inkPixelsIn(shot, leftOfTheShortPrompt) > 5; }))
      << "asked for it again";
  typeText("1234");
  ASSERT_TRUE(screenShows("5-passcode-set", [](const auto& shot) { return inkPixelsIn(shot, secondPasscodeRow) > 20; }))
      << "back in Settings, with the rows of a stored passcode";
  click(browserTab);
  ASSERT_TRUE(screenShows("6-page-again", [](const auto& shot) { return showsGreenPage(shot, middleOfThePage); }));

  minimise();
  testsupport::RunningProgram second("/bin/sh", {"-c", "exec \"$0\" 2>&1", VEXMO_PROGRAM});

  EXPECT_EQ(second.wait(), 0);
  EXPECT_EQ(second.output(), "vexmo: already running for " + platform::apphome::homeDirectory() +
                                 "; its window is brought to the front\n");
  ASSERT_TRUE(runMainLoopUntil([] { return !testsupport::findWindow("Vexmo").empty(); }, 20))
      << "the first one's window shows again";
  ASSERT_TRUE(screenShows("7-locked", [](const auto& shot) {
    return testsupport::shows(pixelAt(shot, Point{384, 600}), passcodeGround) && inkPixelsIn(shot, promptLine) > 20 &&
           !showsGreenPage(shot, middleOfThePage);
  })) << "the passcode asked for, nothing of the page shown";
  typeText("1234");
  EXPECT_TRUE(screenShows("8-unlocked", [](const auto& shot) { return showsGreenPage(shot, middleOfThePage); }))
      << "the browser with its page, as it was";

  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->wait(), 0);
}

// A download left unfinished by an earlier run, which the launch starts again.
void storePendingDownload(const std::string& url, const std::string& name) {
  auto record = std::make_shared<KLFile>();
  record->setUniqueKey(platform::UUID().UUIDString());
  record->setRemotePath(url);
  record->setRelativePath(name);
  record->setFile(platform::path::deletingPathExtension(name));
  record->setExtension(platform::path::pathExtension(name));
  record->setStatus(KLFile::statusDownloading);
  const auto store = platform::ObjectStore::defaultStore();
  ASSERT_TRUE(store->write([&] { ASSERT_TRUE(store->add(record)); }));
}

// The first byte a request asks for, from its "bytes=N-" Range; none without one.
std::optional<std::uint64_t> rangeStart(const LoopbackServer::ReceivedRequest& request) {
  const auto range = request.header("Range");
  if (!range || !range->starts_with("bytes=")) return std::nullopt;
  return std::stoull(range->substr(6));
}

// A phone's screen (375×667): the Downloads list's rows of 75 points below the banner's room,
// each with its state at the right under the speed; the action sheet's second button.
constexpr Point downloadsTab = testsupport::phoneTab(1);
constexpr Rect downloadsTabTitle = testsupport::phoneTabTitle(1);
constexpr Point secondRow{187, 225};
constexpr Point pauseButton{187, 566};
// "Downloading..." reaches this far left of the state's place; "Paused" does not.
constexpr Rect firstRowLongState = Rect::make(276, 159, 40, 12);
constexpr Rect secondRowLongState = Rect::make(276, 234, 40, 12);
constexpr Rect secondRowState = Rect::make(276, 234, 90, 12);
constexpr Rect thirdRowName = Rect::make(64, 272, 120, 18);

TEST_F(LifecycleWindow, DownloadsMoveToTheBackgroundAndBackTheConfigurationIsAskedAgainAndAFinishedOneIsAnnounced) {
  // The desktop's notification service announces; the window's banner for a notice that came
  // while it was minimised is the in-process tests'.
  testsupport::PrivateSessionBus bus;
  ASSERT_TRUE(bus.serveNotifications());
  LoopbackServer server(300);
  // Slow enough to run through the whole test, however slow the machine; the one to finish
  // trickles until the test lets it go (bytes keep coming, so that it never times out).
  const LoopbackServer::Reply slow{
      .generatedBodySize = std::size_t{256} << 20, .etag = LoopbackServer::ETag::Strong, .bytesPerSecond = 100 << 10};
  constexpr std::size_t smallSize = 256 << 10;
  server.route("/running.bin", slow);
  server.route("/paused.bin", slow);
  server.route("/finishing.bin",
               {.generatedBodySize = smallSize, .etag = LoopbackServer::ETag::Strong, .bytesPerSecond = 512});
  // The configuration's path is not served: every fetch fails, so one is due at each return.
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setObject(KLAPIClient::configurationServiceBaseURLKey, server.url("/v1/"));
  defaults.synchronize();
  const std::string configuration = "/v1/apps/com.kavlinapps.vexmo/config";
  for (const char* name : {"running.bin", "paused.bin", "finishing.bin"}) {
    storePendingDownload(server.url(std::string("/") + name), name);
  }
  const auto program = launch();
  ASSERT_FALSE(windowId.empty());
  ASSERT_TRUE(showsTheDrawnTabBar("lifecycle-downloads-0-launched"));

  click(downloadsTab);
  ASSERT_TRUE(screenShows("downloads-1-list", [](const auto& shot) {
    return tintedPixelsIn(shot, downloadsTabTitle) > 10 && inkPixelsIn(shot, thirdRowName) > 20;
  }));
  click(secondRow);
  ASSERT_TRUE(screenShows("downloads-2-sheet", [](const auto& shot) {
    return tintedPixelsIn(shot, Rect::make(150, 556, 75, 20)) > 10;
  })) << "Pause offered";
  click(pauseButton);
  ASSERT_TRUE(screenShows("downloads-3-paused", [](const auto& shot) {
    return tintedPixelsIn(shot, secondRowState) > 10 && tintedPixelsIn(shot, secondRowLongState) == 0;
  })) << "the second row paused";
  ASSERT_EQ(requestsFor(server, configuration).size(), 1U) << "asked once at the launch";
  ASSERT_EQ(requestsFor(server, "/paused.bin").size(), 1U);

  server.route("/finishing.bin", {.generatedBodySize = smallSize, .etag = LoopbackServer::ETag::Strong});
  minimise();

  const auto continuedFrom = [&](const std::string& target, std::size_t requests) -> std::optional<std::uint64_t> {
    const auto made = requestsFor(server, target);
    if (made.size() < requests) return std::nullopt;
    return rangeStart(made[requests - 1]);
  };
  ASSERT_TRUE(runMainLoopUntil([&] { return continuedFrom("/running.bin", 2).has_value(); }, 20))
      << "the running one goes on in the background session";
  const std::uint64_t backgroundOffset = *continuedFrom("/running.bin", 2);
  EXPECT_GT(backgroundOffset, 0U);
  const std::string finished = platform::path::appendingPathComponent(KLHelper::downloadsDirectory(), "finishing.bin");
  ASSERT_TRUE(runMainLoopUntil([&] { return std::filesystem::exists(finished); }, 20)) << "one finishes meanwhile";
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(finished, smallSize));
  ASSERT_TRUE(bus.waitForNotices(1));
  EXPECT_EQ(bus.notices(), std::vector<std::string>{"Vexmo: Download Complete: finishing"});
  EXPECT_EQ(requestsFor(server, configuration).size(), 1U) << "not while in the background";

  xdotool({"windowactivate", windowId});

  ASSERT_TRUE(runMainLoopUntil([&] { return continuedFrom("/running.bin", 3).has_value(); }, 20))
      << "the running one comes back to the foreground session";
  EXPECT_GE(*continuedFrom("/running.bin", 3), backgroundOffset);
  EXPECT_TRUE(runMainLoopUntil([&] { return requestsFor(server, configuration).size() == 2; }, 20))
      << "the configuration is due again on the return";
  EXPECT_TRUE(screenShows("downloads-4-returned", [](const auto& shot) {
    return tintedPixelsIn(shot, firstRowLongState) > 10 && tintedPixelsIn(shot, secondRowLongState) == 0;
  })) << "the running row and the paused one";
  EXPECT_EQ(requestsFor(server, "/paused.bin").size(), 1U) << "the paused one stayed paused";

  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->wait(), 0);
}

}  // namespace
