/*
 * Tests of the bookmarks screen, run with no display. The fixture launches the app, tells the
 * browser about a page the way its web view would, and opens the bookmarks screen from the
 * toolbar. The tests then drive the add alert, the header offer, row taps, accessory sheets and
 * swipes, and read the results back through the table's cells and the default object store.
 * Persistence is checked by a separate child step that prints the stored bookmarks. The icon tests
 * serve favicons from their own loopback servers to observe the placeholder, the cache and cell
 * reuse.
 */
#include "browser/KLBookmarksController.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/AppDelegate.h"
#include "browser/KLBookmarkCell.h"
#include "browser/KLWebViewController.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/browser/PersonInBrowser.h"
#include "tests/support/AlertActions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"
#include "tests/support/fixtures/SiteIcons.h"

namespace {

using platform::IndexPath;
using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;

// The labels a person reads in a view and below it, in order.
void collectTexts(const platform::View& view, std::vector<std::string>& texts) {
  // A label with empty text is skipped.
  if (const auto* label = dynamic_cast<const platform::Label*>(&view); label && !label->text().empty()) {
    texts.push_back(label->text());
  }
  // A button contributes its title, or "" when it has none. Its subviews are not visited, so its
  // own title label is not counted a second time.
  if (const auto* button = dynamic_cast<const platform::Button*>(&view)) {
    texts.push_back(button->currentTitle().value_or(""));
    return;
  }
  for (const auto& subview : view.subviews()) collectTexts(*subview, texts);
}

// A null view gives an empty list.
std::vector<std::string> textsIn(const std::shared_ptr<platform::View>& view) {
  std::vector<std::string> texts;
  if (view) collectTexts(*view, texts);
  return texts;
}

// Only direct subviews are searched, and the first button found is returned.
std::shared_ptr<platform::Button> buttonIn(const platform::View& view) {
  for (const auto& subview : view.subviews()) {
    if (auto button = std::dynamic_pointer_cast<platform::Button>(subview)) return button;
  }
  return nullptr;
}

void storeBookmark(const std::string& title, const std::string& url) {
  auto bookmark = std::make_shared<KLBookmark>();
  bookmark->setUniqueKey(title + url);
  bookmark->setTitle(title);
  bookmark->setUrl(url);
  const auto store = platform::ObjectStore::defaultStore();
  ASSERT_TRUE(store->write([&] { ASSERT_TRUE(store->add(bookmark)); }));
}

// The app launched on its Browser tab with no display: the browser is told of a page as
// the web view would tell it, and the person opens the bookmarks from its toolbar.
class BookmarksTest : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::keepConfigurationServiceOnLoopback();
    launch();
  }

  void launch() {
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    browser = delegate->webViewController();
  }

  // The page the browser shows, as its web view reports it.
  void showPage(const std::string& address, const std::string& title) {
    // The browser's decision is ignored. What matters is that the browser saw the request and then
    // the title, in that order, with the title tied to the same address.
    const auto page = browser->webView();
    (void)browser->shouldStartLoadWithRequest(*page, platform::URLRequest(*platform::URL::fromString(address)),
                                              platform::WebViewNavigationType::Other);
    page->setTitle(title, address);
  }

  // Returns null if the tap fails or the presented screen is not the bookmarks controller. The
  // view is laid out so that the header and rows exist before they are read.
  std::shared_ptr<KLBookmarksController> openBookmarks() {
    if (!testsupport::tap(*browser->bookmarksBarItem())) return nullptr;
    const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(browser->presentedViewController());
    if (!navigation) return nullptr;
    auto bookmarks = std::dynamic_pointer_cast<KLBookmarksController>(navigation->topViewController());
    if (bookmarks) bookmarks->view()->layoutIfNeeded();
    return bookmarks;
  }

  // The left bar item is the Dismiss button. The helper waits until the browser no longer presents
  // anything.
  void close(KLBookmarksController& bookmarks) {
    ASSERT_TRUE(testsupport::tap(*bookmarks.navigationItem()->leftBarButtonItem()));
    ASSERT_TRUE(runMainLoopUntil([&] { return !browser->presentedViewController(); }));
  }

  std::vector<std::string> rows(KLBookmarksController& bookmarks) {
    const auto table = bookmarks.tableView();
    table->layoutIfNeeded();
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < table->numberOfRowsInSection(0); ++row) {
      const auto cell = table->cellForRowAtIndexPath(IndexPath{0, row});
      // A row whose cell is not shown reads "<not shown>" instead of dereferencing null.
      shown.push_back(cell ? cell->textLabel()->text() + " | " + cell->detailTextLabel()->text() : "<not shown>");
    }
    return shown;
  }

  std::shared_ptr<platform::AlertController> alertOver(KLBookmarksController& bookmarks) {
    // Draining first lets a presentation that was started finish. Alerts are presented by the
    // navigation controller, not by the bookmarks controller.
    testsupport::drainMainLoop();
    auto navigation = bookmarks.navigationController();
    return std::dynamic_pointer_cast<platform::AlertController>(navigation->presentedViewController());
  }

  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLWebViewController> browser;
};

TEST_F(BookmarksTest, WithoutAPageThereIsNoHeaderAndAddTakesATitleAndAnAddress) {
  const auto bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  EXPECT_EQ(bookmarks->title(), "Bookmarks");
  EXPECT_EQ(bookmarks->navigationItem()->leftBarButtonItem()->title(), "Dismiss");
  EXPECT_FALSE(bookmarks->tableView()->tableHeaderView());
  EXPECT_TRUE(rows(*bookmarks).empty());

  ASSERT_TRUE(testsupport::tap(*bookmarks->navigationItem()->rightBarButtonItem()));
  const auto alert = alertOver(*bookmarks);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Add new bookmark");
  EXPECT_EQ(alert->message(), "Enter bookmark title and url");
  ASSERT_EQ(alert->textFields().size(), 2u);
  EXPECT_EQ(alert->textFields()[0]->placeholder(), "Title");
  EXPECT_EQ(alert->textFields()[1]->placeholder(), "URL");
  struct Row {
    const char* title;
    const char* url;
    bool enabled;
  };
  // Add is enabled only when both fields are non-empty. A single space counts as text, so " " and
  // " " enable it, while any empty field disables it.
  for (const Row& row : {Row{"", "", false}, Row{"News", "", false}, Row{"", "http://news.test/", false},
                         Row{" ", " ", true}, Row{"News", "http://news.test/", true}}) {
    ASSERT_TRUE(browsertest::retype(*alert->textFields()[0], row.title));
    ASSERT_TRUE(browsertest::retype(*alert->textFields()[1], row.url));
    const auto titles = testsupport::alertButtonTitles(*alert);
    // The button titles mark a disabled button with " (disabled)", and Add is the last button.
    EXPECT_EQ(titles.back(), std::string("Add") + (row.enabled ? "" : " (disabled)"))
        << "'" << row.title << "', '" << row.url << "'";
  }
  ASSERT_TRUE(browsertest::tapButtonTitled(*alert->view(), "Add"));
  ASSERT_TRUE(runMainLoopUntil([&] { return rows(*bookmarks).size() == 1; }));
  EXPECT_EQ(rows(*bookmarks), std::vector<std::string>{"News | http://news.test/"});
}

TEST_F(BookmarksTest, TheShownPageIsOfferedOnceAnOpeningAndCanBeStoredTwice) {
  showPage("http://news.test/today", "Today's News");
  auto bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  const auto header = bookmarks->tableView()->tableHeaderView();
  ASSERT_TRUE(header);
  // The header is shown only when there is a page to offer, and it is 80 high.
  EXPECT_EQ(header->frame().height(), 80);
  EXPECT_EQ(textsIn(header),
            (std::vector<std::string>{"+ Add to bookmarks", "Today's News", "http://news.test/today"}));
  platform::Canvas drawn;
  buttonIn(*header)->titleLabel()->draw(drawn);
  ASSERT_FALSE(drawn.commands().empty());
  const auto& title = std::get<platform::Canvas::Text>(drawn.commands().back());
  EXPECT_EQ(title.text, "+ Add to bookmarks");
  EXPECT_EQ(title.style.font, platform::Font::systemFontOfSize(15));
  // The first run covers one character, the "+", in bold 23. The rest of the title keeps the
  // 15-point system font.
  EXPECT_EQ(title.style.fontRuns, (std::vector<platform::FontRun>{{1, platform::Font::boldSystemFontOfSize(23)}}))
      << "the plus sign bold and larger";

  // Tapping the offer stores the page and removes the header on the same screen.
  ASSERT_TRUE(testsupport::tap(*buttonIn(*header)));
  EXPECT_EQ(rows(*bookmarks), std::vector<std::string>{"Today's News | http://news.test/today"});
  EXPECT_FALSE(bookmarks->tableView()->tableHeaderView()) << "the page is stored; no more offer";
  close(*bookmarks);

  bookmarks = openBookmarks();
  // The offer comes back on the next opening even though the page is already stored, so the page
  // gets stored a second time.
  ASSERT_TRUE(bookmarks && bookmarks->tableView()->tableHeaderView()) << "offered again on the next opening";
  ASSERT_TRUE(testsupport::tap(*buttonIn(*bookmarks->tableView()->tableHeaderView())));
  EXPECT_EQ(rows(*bookmarks), (std::vector<std::string>{"Today's News | http://news.test/today",
                                                        "Today's News | http://news.test/today"}));
}

// Run by name through runChildStep below. It prints one "title url" line per bookmark read from
// the default store.
VEXMO_CHILD_STEP(PrintStoredBookmarks) {
  for (const auto& bookmark : platform::ObjectStore::defaultStore()->objects<KLBookmark>()) {
    std::printf("%s %s\n", bookmark->title().c_str(), bookmark->url().c_str());
  }
  return 0;
}

TEST_F(BookmarksTest, BookmarksAreKeptAcrossARestartInTheOrderStored) {
  for (const char* title : {"Zebra", "Apple", "Mango"}) {
    showPage(std::string("http://") + title + ".test/", title);
    const auto bookmarks = openBookmarks();
    ASSERT_TRUE(bookmarks);
    ASSERT_TRUE(testsupport::tap(*buttonIn(*bookmarks->tableView()->tableHeaderView())));
    close(*bookmarks);
  }
  // The expected order is the order stored, not alphabetical, and the output is compared as one
  // whole string.
  EXPECT_EQ(testsupport::runChildStep("PrintStoredBookmarks").output,
            "Zebra http://Zebra.test/\nApple http://Apple.test/\nMango http://Mango.test/\n");
}

TEST_F(BookmarksTest, CopyPutsTheAddressOnThePasteboardAlsoWithoutAPage) {
  storeBookmark("Docs", "https://docs.test/guide?page=2");
  const auto bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  // The row's accessory opens an untitled action sheet with Cancel, Copy and Open. Copy needs no
  // page on screen.
  ASSERT_TRUE(testsupport::tapRowAccessory(*bookmarks->tableView(), IndexPath{0, 0}));
  const auto sheet = alertOver(*bookmarks);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->preferredStyle(), platform::AlertControllerStyle::ActionSheet);
  EXPECT_FALSE(sheet->title());
  EXPECT_EQ(testsupport::alertButtonTitles(*sheet), (std::vector<std::string>{"Cancel", "Copy", "Open"}));
  ASSERT_TRUE(browsertest::tapButtonTitled(*sheet->view(), "Copy"));
  ASSERT_TRUE(runMainLoopUntil([] {
    return platform::Pasteboard::generalPasteboard()->string() == std::optional<std::string>("https://docs.test/guide?page=2");
  }));
  EXPECT_TRUE(browser->presentedViewController()) << "Copy leaves the screen open";
}

TEST_F(BookmarksTest, AnAddressThatIsNoURLIsStoredAsTypedAndOpensNothing) {
  const auto bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  ASSERT_TRUE(testsupport::tap(*bookmarks->navigationItem()->rightBarButtonItem()));
  const auto alert = alertOver(*bookmarks);
  ASSERT_TRUE(alert);
  ASSERT_TRUE(browsertest::retype(*alert->textFields()[0], "Broken"));
  // The space and angle brackets stop this text from being a URL. It is still stored exactly as
  // typed.
  ASSERT_TRUE(browsertest::retype(*alert->textFields()[1], "http://exa mple.test/<>"));
  ASSERT_TRUE(browsertest::tapButtonTitled(*alert->view(), "Add"));
  ASSERT_TRUE(runMainLoopUntil([&] { return rows(*bookmarks).size() == 1; }));
  EXPECT_EQ(rows(*bookmarks), std::vector<std::string>{"Broken | http://exa mple.test/<>"});

  ASSERT_TRUE(testsupport::tapRow(*bookmarks->tableView(), IndexPath{0, 0}));
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->presentedViewController(); })) << "the browser closes the screen";
  testsupport::drainMainLoop();
  // Tapping the row closes the screen, but the web view is left with no request at all.
  EXPECT_FALSE(browser->webView()->request()) << "and loads nothing";
}

TEST_F(BookmarksTest, SwipingTheLastBookmarkAwayLeavesAnEmptyTable) {
  storeBookmark("Only", "http://only.test/");
  const auto bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  const auto table = bookmarks->tableView();
  ASSERT_TRUE(browsertest::swipeAndDelete(*table, IndexPath{0, 0}));
  EXPECT_TRUE(rows(*bookmarks).empty());
  // Deleting the last row leaves no background view, so no empty-state text is shown.
  EXPECT_FALSE(table->backgroundView()) << "no empty-state text";
  EXPECT_TRUE(platform::ObjectStore::defaultStore()->objects<KLBookmark>().empty());
}

TEST_F(BookmarksTest, OnAPadTheSheetPointsAtTheRowsCell) {
  close(*openBookmarks());
  platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
  storeBookmark("First", "http://first.test/");
  storeBookmark("Second", "http://second.test/");
  const auto bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  ASSERT_TRUE(testsupport::tapRowAccessory(*bookmarks->tableView(), IndexPath{0, 1}));
  const auto sheet = alertOver(*bookmarks);
  ASSERT_TRUE(sheet && sheet->popoverPresentationController());
  // The sheet is anchored in the bookmarks view at the tapped row's own rectangle, here row 1.
  EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), bookmarks->view());
  EXPECT_EQ(sheet->popoverPresentationController()->sourceRect(),
            bookmarks->tableView()->rectForRowAtIndexPath(IndexPath{0, 1}));
}

// Icons come from sites of the loopback server.
class BookmarkIconsTest : public BookmarksTest {
 protected:
  // Returns null when the row has no cell on screen.
  static std::shared_ptr<platform::Image> iconOfRow(KLBookmarksController& bookmarks, std::size_t row) {
    const auto cell = bookmarks.tableView()->cellForRowAtIndexPath(IndexPath{0, row});
    return cell ? cell->imageView()->image() : nullptr;
  }
  static bool isPlaceholder(const std::shared_ptr<platform::Image>& image) {
    // The placeholder is recognized by its image name "favicon".
    return image && image->name() == "favicon";
  }
};

TEST_F(BookmarkIconsTest, ThePlaceholderThenTheSiteIconThenTheCacheWithoutARequest) {
  LoopbackServer site;
  // The 0.3 delay keeps the placeholder on screen long enough for the first check.
  site.route("/favicon.ico", {.body = testsupport::pngIcon(16), .delay = 0.3});
  storeBookmark("Site", site.url("/page"));
  auto bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  EXPECT_TRUE(isPlaceholder(iconOfRow(*bookmarks, 0)));
  ASSERT_TRUE(runMainLoopUntil([&] { return !isPlaceholder(iconOfRow(*bookmarks, 0)); }));
  EXPECT_EQ(iconOfRow(*bookmarks, 0)->size(), (platform::Size{16, 16}));
  close(*bookmarks);

  bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  EXPECT_FALSE(isPlaceholder(iconOfRow(*bookmarks, 0))) << "from the cache at once";
  // Exactly one request for the icon: the second opening is served from the cache.
  EXPECT_EQ(site.receivedRequests().size(), 1u);
}

TEST_F(BookmarkIconsTest, ASlowIconStaysOffTheRowItsCellWasReusedFor) {
  LoopbackServer slow;
  slow.route("/favicon.ico", {.body = testsupport::pngIcon(16), .delay = 0.5});
  // This server has no routes, so its site offers no icon.
  LoopbackServer plain;
  storeBookmark("A slow site", slow.url("/"));
  const auto bookmarks = openBookmarks();
  ASSERT_TRUE(bookmarks);
  const auto table = bookmarks->tableView();
  const auto askingCell = table->cellForRowAtIndexPath(IndexPath{0, 0});
  // While the slow site's icon is on the way, its row goes and another comes in its cell.
  ASSERT_TRUE(browsertest::swipeAndDelete(*table, IndexPath{0, 0}));
  ASSERT_TRUE(testsupport::tap(*bookmarks->navigationItem()->rightBarButtonItem()));
  const auto alert = alertOver(*bookmarks);
  ASSERT_TRUE(alert);
  ASSERT_TRUE(browsertest::retype(*alert->textFields()[0], "A site without an icon"));
  ASSERT_TRUE(browsertest::retype(*alert->textFields()[1], plain.url("/")));
  ASSERT_TRUE(browsertest::tapButtonTitled(*alert->view(), "Add"));
  ASSERT_TRUE(runMainLoopUntil([&] { return rows(*bookmarks).size() == 1; }));
  // Stops the test if the table did not reuse the cell, because then nothing below would be
  // tested.
  ASSERT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 0}), askingCell) << "the test means the cell to be reused";

  ASSERT_TRUE(runMainLoopUntil([&] { return !slow.receivedRequests().empty(); }));
  (void)testsupport::runMainLoopUntil([] { return false; }, 1.5);
  EXPECT_TRUE(isPlaceholder(iconOfRow(*bookmarks, 0)));
}

}  // namespace
