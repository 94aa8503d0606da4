// The Browser tab's lists (history and bookmarks) with real pages from the loopback server,
// on the test's own X server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "browser/KLBookmarksController.h"
#include "browser/KLWebViewController.h"
#include "core/KLSettings.h"
#include "platform/display/DesktopWindow.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "tests/browser/PersonInBrowser.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using platform::IndexPath;
using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;

// Each test starts from the same state: it connects to the virtual display, serves three pages and
// launches the app, then waits until Home has fully loaded. Home is then the only page in the web
// view's history. SetUp calls pad() after construction has finished, so a subclass override takes
// effect.
class BrowserListsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::connectToDisplay(display));
    testsupport::keepConfigurationServiceOnLoopback();
    // Home is served at the root and the others at their own names, and each body holds only a
    // title, so a page's title equals its name: "A" becomes route "/A" with body
    // "<title>A</title>".
    for (const char* name : {"Home", "A", "B"}) {
      server.route(name == std::string("Home") ? "/" : std::string("/") + name,
                   {.headers = {{"Content-Type", "text/html"}}, .body = std::string("<title>") + name + "</title>"});
    }
    KLSettings::sharedInstance().setHomepage(server.url("/"));
    // The idiom is switched before the delegate is made and launched, so the app starts with the
    // pad idiom from the beginning.
    if (pad()) platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    browser = delegate->webViewController();
    ASSERT_TRUE(showsPage("Home"));
  }

  [[nodiscard]] virtual bool pad() const { return false; }

  // A matching title alone is not enough, because the page can still be loading. The loop waits
  // for the title and for loading to stop, up to a limit of 30.
  [[nodiscard]] bool showsPage(const std::string& title) {
    return runMainLoopUntil([&] { return browser->webView()->title() == title && !browser->webView()->isLoading(); },
                            30);
  }
  // The address goes in through the same address-entry helper a person's typing uses, then the
  // call waits for the page's title.
  void open(const std::string& path, const std::string& title) {
    ASSERT_TRUE(browsertest::enterAddress(*browser, server.url(path)));
    ASSERT_TRUE(showsPage(title));
  }

  // A finger held on the item until its long press begins, then lifted. Held for as long as
  // that takes: a busy machine can keep the main loop from the press's timer past any fixed hold.
  void pressLong(platform::BarButtonItem& item) {
    // The item has a view only while it sits on a bar, and the touch needs that view's position.
    const auto view = item.view();
    ASSERT_TRUE(view) << item.description() << " is on no bar";
    ASSERT_FALSE(view->gestureRecognizers().empty()) << item.description() << " has no long press";
    // The first recognizer on the item's view is taken to be the long press.
    const auto press = view->gestureRecognizers().front();
    const auto window = delegate->window();
    // The frame is converted into window coordinates because sendTouch works on the window. For
    // example, a frame at (10, 20) of size 40×30 is touched at (30, 35).
    const platform::Rect frame = view->convertRectToView(view->bounds(), window.get());
    const platform::Point centre{frame.origin.x + frame.width() / 2, frame.origin.y + frame.height() / 2};
    window->sendTouch(platform::TouchPhase::Began, centre);
    // The press counts as begun when the recognizer leaves Possible, or when the browser has
    // already presented its list, whichever the loop sees first.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return press->state() != platform::GestureRecognizerState::Possible || browser->presentedViewController(); },
        30));
    // The finger is lifted only after the press has begun. Draining then lets any presentation
    // that was started finish before the test looks at it.
    window->sendTouch(platform::TouchPhase::Ended, centre);
    testsupport::drainMainLoop();
  }

  // Returns the presented navigation controller's top controller when it is a table view
  // controller. It returns null when nothing is presented or something else is.
  std::shared_ptr<platform::TableViewController> history() const {
    const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(browser->presentedViewController());
    return navigation ? std::dynamic_pointer_cast<platform::TableViewController>(navigation->topViewController())
                      : nullptr;
  }

  // Each row is read as "title detail". The "<no list>" entry makes a comparison fail with a
  // readable message instead of dereferencing null. The table is laid out first so that its cells
  // exist.
  std::vector<std::string> rows() const {
    const auto list = history();
    if (!list) return {"<no list>"};
    const auto table = list->tableView();
    table->layoutIfNeeded();
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < table->numberOfRowsInSection(0); ++row) {
      const auto cell = table->cellForRowAtIndexPath(IndexPath{0, row});
      shown.push_back(cell->textLabel()->text() + " " + cell->detailTextLabel()->text());
    }
    return shown;
  }

  // Done is the list's right bar item. The helper waits for the list to go away, then drains the
  // loop so a later press starts from a settled state.
  void tapDone() {
    ASSERT_TRUE(testsupport::tap(*history()->navigationItem()->rightBarButtonItem()));
    ASSERT_TRUE(runMainLoopUntil([&] { return !browser->presentedViewController(); }));
    testsupport::drainMainLoop();
  }

  testsupport::VirtualDisplay display;
  LoopbackServer server;
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLWebViewController> browser;
};

TEST_F(BrowserListsTest, ALongPressOnBackListsThePagesAndARowLoadsItsPageAgain) {
  open("/A", "A");
  // The back list holds only Home and A, with the page on screen as the last row.
  pressLong(*browser->backwardBarItem());
  ASSERT_TRUE(history());
  EXPECT_EQ(history()->title(), "History");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Home " + server.url("/"), "A " + server.url("/A")}))
      << "the page on screen last";
  // A long press on Back shows the list without also going back a page.
  EXPECT_EQ(browser->webView()->title(), "A") << "the press took the touch: no step back";

  ASSERT_TRUE(testsupport::tapRow(*history()->tableView(), IndexPath{0, 0}));
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->presentedViewController(); }));
  ASSERT_TRUE(showsPage("Home"));
  // The back list here counts the page on screen as well: Home, A and Home again make 3. The new
  // entry appears only once its title has arrived.
  ASSERT_TRUE(runMainLoopUntil([&] { return browser->webView()->backList().size() == 3; }));
  EXPECT_EQ(browser->webView()->backList().back().title(), "Home") << "the list grows when the title comes";

  pressLong(*browser->backwardBarItem());
  // The press is tried a second time after a row has closed the list.
  EXPECT_EQ(rows().size(), 3u) << "the press works again after a row closed the list";
}

TEST_F(BrowserListsTest, ALongPressOnForwardListsThePagesLeftByGoingBack) {
  open("/A", "A");
  open("/B", "B");
  // Going back from B to A leaves B as the only forward page.
  ASSERT_TRUE(testsupport::tap(*browser->backwardBarItem()));
  ASSERT_TRUE(showsPage("A"));
  pressLong(*browser->forwardBarItem());
  EXPECT_EQ(rows(), std::vector<std::string>{"B " + server.url("/B")});
  tapDone();

  pressLong(*browser->forwardBarItem());
  // The press is tried again after Done has closed the list, and the list is unchanged.
  EXPECT_EQ(rows(), std::vector<std::string>{"B " + server.url("/B")}) << "again after Done";
}

TEST_F(BrowserListsTest, NothingShowsWithNowhereToGoOrWithoutHistory) {
  // With only Home loaded, neither direction has anywhere to go.
  pressLong(*browser->backwardBarItem());
  pressLong(*browser->forwardBarItem());
  EXPECT_FALSE(browser->presentedViewController()) << "nowhere to go";

  open("/A", "A");
  // History is turned off after /A has loaded, so Back has somewhere to go but the list still must
  // not appear.
  browser->setAllowHistory(false);
  pressLong(*browser->backwardBarItem());
  EXPECT_FALSE(browser->presentedViewController()) << "history not allowed";
}

TEST_F(BrowserListsTest, OpeningABookmarkClosesTheScreenAndLoadsItsAddress) {
  auto bookmark = std::make_shared<KLBookmark>();
  bookmark->setUniqueKey("b");
  bookmark->setTitle("Page B");
  bookmark->setUrl(server.url("/B"));
  const auto store = platform::ObjectStore::defaultStore();
  // The add runs inside a write transaction. The outer assertion checks that the write itself
  // succeeded.
  ASSERT_TRUE(store->write([&] { ASSERT_TRUE(store->add(bookmark)); }));
  ASSERT_TRUE(testsupport::tap(*browser->bookmarksBarItem()));
  const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(browser->presentedViewController());
  ASSERT_TRUE(navigation);
  const auto bookmarks = std::dynamic_pointer_cast<KLBookmarksController>(navigation->topViewController());
  ASSERT_TRUE(bookmarks);
  // The bookmarks view is laid out so that the row tapped next exists.
  bookmarks->view()->layoutIfNeeded();

  ASSERT_TRUE(testsupport::tapRow(*bookmarks->tableView(), IndexPath{0, 0}));
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->presentedViewController(); }));
  ASSERT_TRUE(showsPage("B"));
  bool asked = false;
  // Any request for /B counts, wherever it falls among the server's requests.
  for (const auto& request : server.receivedRequests()) asked = asked || request.target == "/B";
  EXPECT_TRUE(asked);
}

class PadBrowserListsTest : public BrowserListsTest {
 protected:
  [[nodiscard]] bool pad() const override { return true; }
};

TEST_F(PadBrowserListsTest, TheListIsAPopoverFromThePressedItemAndDoneClosesIt) {
  open("/A", "A");
  pressLong(*browser->backwardBarItem());
  ASSERT_TRUE(history());
  const auto navigation = history()->navigationController();
  // On a pad the list is a popover anchored to the navigation bar. Its source rectangle is the
  // pressed item's bounds converted into the bar's coordinates.
  ASSERT_TRUE(navigation->isPresentedAsPopover());
  const auto bar = browser->navigationController()->navigationBar();
  const auto pressed = browser->backwardBarItem()->view();
  EXPECT_EQ(navigation->popoverPresentation().sourceView(), bar);
  EXPECT_EQ(navigation->popoverPresentation().sourceRect(), pressed->convertRectToView(pressed->bounds(), bar.get()));
  const platform::Rect card = navigation->view()->frame();
  EXPECT_EQ(card.size, platform::ViewController::popoverContentSize);
  // The popover's width is compared with the window's to show it is a card and not full screen.
  EXPECT_LT(card.width(), delegate->window()->bounds().width()) << "a card, not the whole window";
  EXPECT_EQ(rows().size(), 2u);
  tapDone();

  pressLong(*browser->backwardBarItem());
  EXPECT_TRUE(history()) << "the press works again after Done";
}

}  // namespace
