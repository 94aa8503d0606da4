// The viewer menu as a person meets it in the Files tab: the entries a file's type offers,
// the group sheet, and what each entry opens: the document preview, the photo viewer, the
// add-to-playlist screen and the extraction of an archive.
#include "media/KLFileViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "files/KLSearchResultsTableViewController.h"
#include "media/KLAddToPlaylistViewController.h"
#include "media/KLPreviewController.h"
#include "media/KLVideoPlayerViewController.h"
#include "platform/base/Clock.h"
#include "platform/display/Offscreen.h"
#include "platform/kits/PhotosViewController.h"
#include "platform/kits/PreviewPageView.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/storage/AppHome.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewTransition.h"
#include "platform/ui/Window.h"
#include "tests/files/FilesTab.h"
#include "tests/media/ViewerFixtures.h"
#include "tests/support/Pictures.h"
#include "tests/support/fixtures/ZipFixture.h"

namespace {

using filestest::FilesTab;
using filestest::Names;
using platform::kits::PhotosViewController;
using platform::kits::PreviewPage;
using testsupport::pixelAt;
using testsupport::shows;
using testsupport::writeTextFile;

// The Files tab with the viewer menu of a tapped file.
struct ViewerTab : FilesTab {
  // The menu's buttons for the file at the root, closed again with Cancel.
  Names menuFor(const std::string& name) const {
    // Tapping the row is what raises the action sheet; when none appears, a one-entry list stands
    // in, so the caller's comparison fails and prints that entry instead of dereferencing a
    // missing sheet.
    tapRow(name);
    const auto sheet = alert();
    if (!sheet) return {"(no sheet)"};
    // The titles are read before Cancel is tapped, because Cancel dismisses the sheet. Dismissing
    // it also leaves nothing presented for the next call. EXPECT is used instead of ASSERT because
    // gtest's fatal assertions only work in functions returning void.
    auto titles = testsupport::alertButtonTitles(*sheet);
    EXPECT_TRUE(testsupport::tapAlertButtonTitled(*sheet, "Cancel"));
    return titles;
  }

  // Taps the Done of what is presented over the tab, and waits for it to go.
  void tapDone(const platform::View& done) const {
    // A fatal failure here returns only from this helper, not from the calling test. The wait for
    // nothing to be presented keeps the next open() from mistaking the closing screen for a new
    // one.
    ASSERT_TRUE(testsupport::tap(done));
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tabs->presentedViewController() == nullptr; }));
  }
  // This overload is for a bar item, whose view is null when the item sits in no bar. The
  // assertion stops before that null view would be dereferenced.
  void tapDone(const platform::BarButtonItem& done) const {
    ASSERT_TRUE(done.view()) << "Done shows in no bar";
    tapDone(*done.view());
  }

  // Taps the file and chooses `entry` from its menu; what that presented over the tab.
  std::shared_ptr<platform::ViewController> open(const std::string& name, const std::string& entry) const {
    // answerAlert picks the named entry from the sheet that the tap raised. The poll then waits,
    // because the entry's screen is presented asynchronously.
    tapRow(name);
    answerAlert(entry);
    EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return tabs->presentedViewController() != nullptr; })) << entry;
    // This may still be null if the wait timed out. Callers cast the result to the type they
    // expect and assert on it, so a wrong or missing screen fails there.
    return tabs->presentedViewController();
  }
};

// All files are empty, so only their names tell them apart. Each expected list begins with Cancel
// and Preview, followed by the entries specific to that type.
TEST(KLFileViewerTest, EachTypeOffersItsViewers) {
  for (const char* name : {"clip.mp4", "song.mp3", "photo.png", "archive.zip", "notes.unknown"}) {
    // The files are written before ViewerTab is built, so the tab's listing already holds them
    // when rows are tapped.
    writeTextFile(KLHelper::downloadsDirectory() + "/" + name, "");
  }
  ViewerTab tab;
  const struct {
    const char* name;
    Names entries;
  } rows[] = {
      {"clip.mp4", {"Cancel", "Preview", "Video Player", "Add to playlist"}},
      {"song.mp3", {"Cancel", "Preview", "Add to playlist"}},
      {"photo.png", {"Cancel", "Preview", "Image Viewer"}},
      {"archive.zip", {"Cancel", "Preview", "Extract Files"}},
      {"notes.unknown", {"Cancel", "Preview"}},
  };
  // The file name is streamed into the failure message, so a mismatch shows which row it came
  // from.
  for (const auto& row : rows) EXPECT_EQ(tab.menuFor(row.name), row.entries) << row.name;
}

TEST(KLFileViewerTest, OnATabletTheMenuPointsAtTheTappedCell) {
  // The Pad idiom makes the sheet present as a popover. The test can then check where that popover
  // is anchored.
  platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
  writeTextFile(KLHelper::downloadsDirectory() + "/a.txt", "");
  // A second row means the anchor has more than one cell it could match.
  writeTextFile(KLHelper::downloadsDirectory() + "/b.txt", "");
  ViewerTab tab;
  tab.tapRow("b.txt");
  const auto sheet = tab.alert();
  ASSERT_TRUE(sheet);
  const auto& popover = sheet->popoverPresentationController();
  ASSERT_TRUE(popover);
  // The anchor is the files controller's view. The rect is in that view's coordinates, equal to
  // the tapped cell's frame.
  EXPECT_EQ(popover->sourceView(), tab.files->view());
  EXPECT_EQ(popover->sourceRect(), tab.cellOf("b.txt")->frame());
}

// Add to playlist appears only when every path is audio or video. One other file among them drops
// the entry. An empty list still offers it, since no path fails the check.
TEST(KLFileViewerTest, TheGroupSheetOffersPlaylistsOnlyForAudioAndVideo) {
  writeTextFile(KLHelper::downloadsDirectory() + "/song.mp3", "");
  writeTextFile(KLHelper::downloadsDirectory() + "/clip.mp4", "");
  writeTextFile(KLHelper::downloadsDirectory() + "/notes.txt", "");
  ViewerTab tab;
  const struct {
    const char* name;
    Names files;
    Names entries;
  } rows[] = {
      {"audio and video", {"song.mp3", "clip.mp4"}, {"Cancel", "Preview", "Add to playlist"}},
      {"with one other file", {"song.mp3", "notes.txt", "clip.mp4"}, {"Cancel", "Preview"}},
      {"nothing", {}, {"Cancel", "Preview", "Add to playlist"}},
  };
  for (const auto& row : rows) {
    Names paths;
    for (const auto& file : row.files) paths.push_back(tab.pathOf(file));
    // The sheet is requested straight from the shared viewer, presented from the files controller.
    // It is then found through tab.alert(), as a tapped row's sheet is.
    KLFileViewer::sharedInstance().showAvailableViewersForGroupOfFiles(paths, *tab.files);
    const auto sheet = tab.alert();
    ASSERT_TRUE(sheet) << row.name;
    EXPECT_EQ(testsupport::alertButtonTitles(*sheet), row.entries) << row.name;
    // Each sheet is cancelled, so the next row's alert is a fresh one.
    EXPECT_TRUE(testsupport::tapAlertButtonTitled(*sheet, "Cancel"));
  }
}

// Typing into the search field fills the results controller. Its only row, at section 0 row 0, is
// the song.
TEST(KLFileViewerTest, AddToPlaylistFromSearchResultsPresentsOverTheResults) {
  writeTextFile(KLHelper::downloadsDirectory() + "/song.mp3", "");
  ViewerTab tab;
  const auto& bar = tab.files->searchController()->searchBar();
  ASSERT_TRUE(testsupport::tap(*bar->searchField()));
  testsupport::type(*bar->window(), "song");
  const auto results = tab.files->searchResultsTableViewController();
  ASSERT_TRUE(testsupport::tapRow(*results->tableView(), {0, 0}));
  // The sheet is presented by the results controller, not by the tab. The cast yields null for any
  // other kind of controller, which the assertion catches.
  const auto sheet = std::dynamic_pointer_cast<platform::AlertController>(results->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(testsupport::tapAlertButtonTitled(*sheet, "Add to playlist"));

  std::shared_ptr<platform::NavigationController> presented;
  // Each poll re-reads what the results present and stops once it is a navigation controller,
  // because the screen appears only after the sheet closes.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] {
    presented = std::dynamic_pointer_cast<platform::NavigationController>(results->presentedViewController());
    return presented != nullptr;
  }));
  const auto screen = std::dynamic_pointer_cast<KLAddToPlaylistViewController>(presented->topViewController());
  ASSERT_TRUE(screen) << "the add-to-playlist screen, as the root of its own navigation";
}

// A single file shows its full name as the title and hides the toolbar. A shared group titles each
// item without its extension, shows its place as "n of m", and enables < and > only where there is
// an item to step to.
TEST(KLFileViewerTest, ThePreviewShowsItsTitleInItsOwnBarWithDoneAndAGroupItsPlaceInTheList) {
  writeTextFile(KLHelper::downloadsDirectory() + "/song.mp3", "");
  writeTextFile(KLHelper::downloadsDirectory() + "/notes.txt", "Some notes.");
  ViewerTab tab;
  const auto single = std::dynamic_pointer_cast<KLPreviewController>(tab.open("song.mp3", "Preview"));
  ASSERT_TRUE(single);
  // The preview item loads asynchronously, so the bar is read only after the item exists.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return single->currentPreviewItem() != nullptr; }));
  EXPECT_EQ(single->navigationBar()->contentDescription(), "song.mp3");
  EXPECT_TRUE(single->toolbar()->isHidden()) << "one file has no place in a list";
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return single->currentPage()->kind == PreviewPage::Kind::File; }))
      << "an empty song that does not play gets the file's page";
  tab.tapDone(*single->doneButton());

  // Both files chosen in editing and shared: each titled without its extension.
  tab.tapEdit();
  tab.tapRow("song.mp3");
  tab.tapRow("notes.txt");
  // With both rows selected, the share button raises a sheet that also offers Preview.
  ASSERT_TRUE(testsupport::tap(*tab.files->shareButton()));
  tab.answerAlert("Preview");
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.tabs->presentedViewController() != nullptr; }));
  const auto group = std::dynamic_pointer_cast<KLPreviewController>(tab.tabs->presentedViewController());
  ASSERT_TRUE(group);
  // The group's items arrive asynchronously, so the wait is for both to be present.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return group->numberOfItems() == 2; }));
  // In the order of the rows, which is the file system's.
  const bool songFirst = tab.files->dirContents().front() == "song.mp3";
  // "title | place, < and > where they step | the page's text".
  const auto shows = [&] {
    // Example: with notes first, the first item gives "notes | 1 of 2 > | Some notes.". The empty
    // song's page has no text, so its string ends in "| ".
    return group->navigationBar()->contentDescription() + " | " + group->placeLabel()->text() +
           (group->previousButton()->isEnabled() ? " <" : "") + (group->nextButton()->isEnabled() ? " >" : "") +
           " | " + group->currentPage()->text;
  };
  // songFirst picks the expectation, since the first item follows the first row of dirContents().
  EXPECT_EQ(shows(), songFirst ? "song | 1 of 2 > | " : "notes | 1 of 2 > | Some notes.");
  ASSERT_TRUE(testsupport::tap(*group->nextButton()));
  EXPECT_EQ(shows(), songFirst ? "notes | 2 of 2 < | Some notes." : "song | 2 of 2 < | ");
  // Stepping back from the second item returns to index 0. The index is unsigned, hence 0u.
  ASSERT_TRUE(testsupport::tap(*group->previousButton()));
  EXPECT_EQ(group->currentPreviewItemIndex(), 0u);
  tab.tapDone(*group->doneButton());
}

// pageForFile is called directly, without presenting anything, to check which kind of page each
// file gets. A .pdf or .txt name alone does not fix the kind; the contents decide between a rich
// page and the plain File page.
TEST(KLFileViewerTest, PreviewShowsWhatItCanAndAFilePageForTheRest) {
  const std::string downloads = KLHelper::downloadsDirectory();
  writeTextFile(downloads + "/pages.pdf", viewertest::pdfOfColouredPages({"1 0 0", "0 0 1"}));
  writeTextFile(downloads + "/damaged.pdf", "%PDF-1.4\nnot really\n");
  writeTextFile(downloads + "/letter.docx", "PK\x03\x04 not a real document");
  writeTextFile(downloads + "/page.html", "<p>Hello</p>");
  writeTextFile(downloads + "/latin1.txt", "caf\xe9");
  viewertest::makePicture(downloads + "/green.png", "green", 4, 2);

  const struct {
    const char* name;
    PreviewPage::Kind kind;
  } rows[] = {
      {"pages.pdf", PreviewPage::Kind::Document}, {"damaged.pdf", PreviewPage::Kind::File},
      {"letter.docx", PreviewPage::Kind::File},   {"page.html", PreviewPage::Kind::Text},
      {"latin1.txt", PreviewPage::Kind::File},    {"green.png", PreviewPage::Kind::Picture},
  };
  for (const auto& row : rows) {
    // Each page keeps the file's own name, whatever its kind.
    const auto page = platform::kits::PreviewController::pageForFile(downloads + "/" + row.name);
    EXPECT_EQ(page.kind, row.kind) << row.name;
    EXPECT_EQ(page.name, row.name);
  }
  const auto docx = platform::kits::PreviewController::pageForFile(downloads + "/letter.docx");
  // The size counts bytes. The four escaped bytes plus the 20 characters of " not a real document"
  // make 24.
  EXPECT_EQ(docx.size, "24 bytes");
  EXPECT_FALSE(docx.typeDescription.empty());
  ASSERT_TRUE(docx.icon);
  // The Text page carries the HTML source as written, not rendered.
  EXPECT_EQ(platform::kits::PreviewController::pageForFile(downloads + "/page.html").text, "<p>Hello</p>");
  // Two colours were given to the fixture, so the document has two pages.
  EXPECT_EQ(platform::kits::PreviewController::pageForFile(downloads + "/pages.pdf").pageCount, 2u);
}

// What `screen` shows once its presentation has risen into place.
platform::Bitmap renderPresented(platform::ViewController& screen) {
  // This assumes virtual time is on. Advancing by exactly the transition's duration finishes the
  // rising animation before the view is rendered.
  platform::clock::advance(platform::ViewTransition::duration);
  return platform::renderView(*screen.view());
}

// The middle of `view` where the preview's screen shows it.
platform::Point middleInScreen(const platform::View& view, const platform::View& screen) {
  // Example: a view at (10, 20) in screen coordinates, 100 by 50 in size, has its middle at (60,
  // 45).
  const platform::Rect area = view.convertRectToView(view.bounds(), &screen);
  return {area.origin.x + area.width() / 2, area.origin.y + area.height() / 2};
}

TEST(KLFileViewerTest, ThePreviewDrawsDocumentPagesTextAndPictures) {
  // Virtual time starting at Date(0) lets renderPresented end the animations by advancing the
  // clock.
  platform::clock::useVirtualTime(platform::Date(0));
  const std::string downloads = KLHelper::downloadsDirectory();
  writeTextFile(downloads + "/pages.pdf", viewertest::pdfOfColouredPages({"1 0 0", "0 0 1"}));
  writeTextFile(downloads + "/notes.txt", "Some notes.\nA second line.");
  viewertest::makePicture(downloads + "/green.png", "green", 4, 2);
  writeTextFile(downloads + "/letter.docx", "PK\x03\x04 not a real document");
  ViewerTab tab;
  // This opens the file's Preview and waits until its page view exists, since pages are built
  // after presentation. It may return null, which callers assert on.
  const auto preview = [&](const std::string& name) {
    auto opened = std::dynamic_pointer_cast<KLPreviewController>(tab.open(name, "Preview"));
    EXPECT_TRUE(opened) << name;
    EXPECT_TRUE(opened && testsupport::runMainLoopUntil([&] { return opened->pageView() != nullptr; })) << name;
    return opened;
  };
  // Closing waits for the dismissal, so the next preview is presented on a clear tab.
  const auto close = [&](const std::shared_ptr<KLPreviewController>& opened) { tab.tapDone(*opened->doneButton()); };

  // The document's pages, one below the other across the screen, each in its own colour.
  auto opened = preview("pages.pdf");
  ASSERT_TRUE(opened);
  // pages is bound by reference, so after the rotation it shows the relaid-out page views.
  const auto& pages = opened->pageView()->pageViews();
  ASSERT_EQ(pages.size(), 2u);
  auto picture = renderPresented(*opened);
  testsupport::keep(picture, "preview-pdf");
  // The middle of each page is sampled in the rendered screen, and each page's colour is checked
  // at its own spot.
  EXPECT_TRUE(shows(pixelAt(picture, middleInScreen(*pages[0], *opened->view())), platform::Color{1, 0, 0, 1}));
  EXPECT_TRUE(shows(pixelAt(picture, middleInScreen(*pages[1], *opened->view())), platform::Color{0, 0, 1, 1}));
  EXPECT_EQ(pages[0]->frame().width(), pages[0]->frame().height()) << "a square page stays square";

  // Turned sideways, the pages are laid out and drawn again across the new width.
  auto& device = platform::Device::currentDevice();
  // The device is a shared object, so the rotation lasts until it is turned back below.
  // layoutIfNeeded applies the new size before any bounds are read.
  device.rotateToOrientation(platform::DeviceOrientation::LandscapeLeft);
  opened->view()->window()->layoutIfNeeded();
  const double wide = opened->view()->bounds().width();
  ASSERT_GT(wide, opened->view()->bounds().height());
  ASSERT_EQ(pages.size(), 2u);
  // Example: on a screen 800 wide with a margin of 10, each page becomes 780 wide and, being
  // square, 780 tall.
  EXPECT_EQ(pages[0]->frame().width(), wide - 2 * platform::kits::PreviewPageView::margin);
  EXPECT_EQ(pages[0]->frame().width(), pages[0]->frame().height());
  ASSERT_TRUE(pages[0]->image());
  // The page image is redrawn for the new frame, allowing one point of rounding.
  EXPECT_NEAR(pages[0]->image()->size().width, pages[0]->frame().width(), 1) << "drawn at its new size";
  picture = platform::renderView(*opened->view());
  const platform::Rect firstPage = pages[0]->convertRectToView(pages[0]->bounds(), opened->view().get());
  // The sample is taken 100 points in from the first page's top-left corner, in screen
  // coordinates.
  EXPECT_TRUE(shows(pixelAt(picture, {firstPage.origin.x + 100, firstPage.origin.y + 100}), platform::Color{1, 0, 0, 1}));
  // Portrait is restored before closing, so the text and picture previews below are laid out as
  // before.
  device.rotateToOrientation(platform::DeviceOrientation::Portrait);
  close(opened);

  // Text, in lines across the screen within the page's margins, below the bar.
  opened = preview("notes.txt");
  ASSERT_TRUE(opened);
  // The whole text, newline included, sits in a single label.
  ASSERT_EQ(opened->pageView()->textLabels().size(), 1u);
  const auto& label = opened->pageView()->textLabels()[0];
  EXPECT_EQ(label->text(), "Some notes.\nA second line.");
  picture = renderPresented(*opened);
  const platform::Rect text = label->convertRectToView(label->bounds(), opened->view().get());
  const platform::Rect bar = opened->navigationBar()->frame();
  constexpr double margin = platform::kits::PreviewPageView::textMargin;
  // Example: with the bar at y 0, a height of 44 and a margin of 12, the text starts at x 12, y
  // 56.
  EXPECT_EQ(text.origin.x, margin);
  EXPECT_EQ(text.origin.y, bar.origin.y + bar.height() + margin);
  // More than 20 inked pixels inside the label's rect show that the text was actually drawn.
  EXPECT_GT(testsupport::inkPixelsIn(picture, text), 20);
  const double width = opened->view()->bounds().width();
  // The strip stops two points short of the margin, so ink right at the text's edge is not
  // counted.
  EXPECT_EQ(testsupport::inkPixelsIn(picture, platform::Rect::make(0, text.origin.y, margin - 2, text.height())), 0)
      << "nothing in the left margin";
  // The top strip starts one point below the bar, so the bar's own edge is not counted.
  EXPECT_EQ(testsupport::inkPixelsIn(picture, platform::Rect::make(0, bar.origin.y + bar.height() + 1, width,
                                                                   margin - 2)),
            0)
      << "nothing in the top margin";
  close(opened);

  // A picture, fitted to the screen.
  opened = preview("green.png");
  ASSERT_TRUE(opened);
  const auto& pictureView = opened->pageView()->pictureView();
  ASSERT_TRUE(pictureView && pictureView->image());
  // The image keeps the picture's own 4 by 2 size. Fitting to the screen happens in the view's
  // frame, not in the image.
  EXPECT_EQ(pictureView->image()->size(), (platform::Size{4, 2}));
  picture = renderPresented(*opened);
  // The colour is compared within a tolerance of 12.
  EXPECT_TRUE(shows(pixelAt(picture, middleInScreen(*pictureView, *opened->view())), platform::Color{0, 128.0 / 255, 0, 1}, 12));
  close(opened);

  // Anything else: its name, kind and size, and "Open with...".
  opened = preview("letter.docx");
  ASSERT_TRUE(opened);
  // The description of the whole view tree is searched for the quoted name and size. On failure it
  // is printed in full.
  const auto description = opened->pageView()->recursiveDescription();
  EXPECT_NE(description.find("\"letter.docx\""), std::string::npos) << description;
  EXPECT_NE(description.find("\"24 bytes\""), std::string::npos) << description;
  ASSERT_TRUE(opened->pageView()->openWithButton());
  EXPECT_EQ(opened->pageView()->openWithButton()->titleForState(platform::ControlState::Normal), "Open with...");
  close(opened);
}

// A picture that decodes is shown at its size. A garbage file and an oversized header still open a
// viewer with one photo, but with no image, and such an empty page ignores double-tap zoom.
TEST(KLFileViewerTest, TheImageViewerShowsWhatDecodesAndAnEmptyPageForTheRest) {
  const std::string downloads = KLHelper::downloadsDirectory();
  viewertest::makePicture(downloads + "/wide.png", "red", 8, 4);
  writeTextFile(downloads + "/garbage.png", "not a picture at all");
  viewertest::makeGiantPngHeader(downloads + "/giant.png");
  ViewerTab tab;

  const struct {
    const char* name;
    bool shows;
    std::uint32_t width, height;
  } rows[] = {{"wide.png", true, 8, 4}, {"garbage.png", false, 0, 0}, {"giant.png", false, 0, 0}};
  for (const auto& row : rows) {
    const auto viewer = std::dynamic_pointer_cast<PhotosViewController>(tab.open(row.name, "Image Viewer"));
    ASSERT_TRUE(viewer) << row.name;
    ASSERT_EQ(viewer->photos().size(), 1u);
    const auto image = viewer->displayedImage();
    EXPECT_EQ(image != nullptr, row.shows) << row.name;
    // Missing images compare as 0 by 0, so one check covers every row.
    EXPECT_EQ(image ? image->width : 0, row.width) << row.name;
    EXPECT_EQ(image ? image->height : 0, row.height) << row.name;
    EXPECT_EQ(viewer->imageView()->image() != nullptr, row.shows) << row.name;
    // The menu answers none of the viewer's questions: the defaults hold.
    EXPECT_EQ(viewer->maximumZoomScale(), PhotosViewController::defaultMaximumZoomScale);
    EXPECT_EQ(viewer->caption(), std::nullopt);
    // On a shown picture, a double tap zooms to 2 and a second one returns to 1. An empty page
    // stays at 1 both times.
    ASSERT_TRUE(testsupport::doubleTap(*viewer->view()));
    EXPECT_EQ(viewer->zoomScale(), row.shows ? 2 : 1) << row.name << ": an empty page does not zoom";
    ASSERT_TRUE(testsupport::doubleTap(*viewer->view()));
    EXPECT_EQ(viewer->zoomScale(), 1) << row.name << ": back to fit";
    // Each viewer is closed before the next row opens its own.
    tab.tapDone(*viewer->doneButton());
  }
}

TEST(KLFileViewerTest, TheImageViewerIsOfferedForEveryKindOfPictureThatDecodes) {
  // Virtual time lets renderPresented finish the viewer's presentation before rendering.
  platform::clock::useVirtualTime(platform::Date(0));
  const std::string downloads = KLHelper::downloadsDirectory();
  for (const char* name : {"photo.gif", "photo.bmp", "photo.tiff", "photo.webp", "photo.jpg"}) {
    viewertest::makePicture(downloads + "/" + name, "red", 8, 4);
  }
  // The SVG is written as text, 8 by 4 and filled red, to match the other pictures.
  writeTextFile(downloads + "/photo.svg",
                "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'><rect width='8' height='4' fill='red'/></svg>");
  ViewerTab tab;

  // These decode wherever the app runs; WebP where the system has a loader for it.
  for (const char* name : {"photo.gif", "photo.bmp", "photo.tiff", "photo.svg", "photo.jpg", "photo.webp"}) {
    // menuFor closes the sheet again, so the file can be opened afresh below.
    const auto entries = tab.menuFor(name);
    const bool offered = std::find(entries.begin(), entries.end(), "Image Viewer") != entries.end();
    // Only WebP may go without the entry. Every other kind must be offered.
    EXPECT_TRUE(offered || std::string(name) == "photo.webp") << name;
    // An unoffered WebP has nothing more to check.
    if (!offered) continue;
    const auto viewer = std::dynamic_pointer_cast<PhotosViewController>(tab.open(name, "Image Viewer"));
    ASSERT_TRUE(viewer) << name;
    const auto image = viewer->displayedImage();
    // Once offered, the picture must decode, be 8 wide, and show red within a tolerance of 40.
    ASSERT_TRUE(image) << name << ": offered, so it shows";
    EXPECT_EQ(image->width, 8u) << name;
    const auto picture = renderPresented(*viewer);
    EXPECT_TRUE(shows(pixelAt(picture, middleInScreen(*viewer->imageView(), *viewer->view())),
                      platform::Color{1, 0, 0, 1}, 40))
        << name;
    tab.tapDone(*viewer->doneButton());
  }
}

// Pan and zoom are clamped. A fitted picture does not pan, zoom stops at the default maximum and
// at 1, and panning stops when the picture's edge meets the screen's.
TEST(KLFileViewerTest, ZoomingAndPanningStayWithinThePicture) {
  const std::string downloads = KLHelper::downloadsDirectory();
  viewertest::makePicture(downloads + "/square.png", "red", 100, 100);
  platform::clock::useVirtualTime(platform::Date(0));
  ViewerTab tab;
  const auto viewer = std::dynamic_pointer_cast<PhotosViewController>(tab.open("square.png", "Image Viewer"));
  ASSERT_TRUE(viewer);
  const platform::Rect screen = viewer->view()->bounds();
  // Example: on a 390 by 844 screen, the 100 by 100 picture becomes a 390 by 390 square at y (844
  // - 390) / 2 = 227.
  EXPECT_EQ(viewer->imageView()->frame(),
            platform::Rect::make(0, (screen.height() - screen.width()) / 2, screen.width(), screen.width()))
      << "fitted across the screen";
  const auto picture = renderPresented(*viewer);
  EXPECT_TRUE(shows(pixelAt(picture, {screen.width() / 2, screen.height() / 2}), platform::Color{1, 0, 0, 1}, 12));
  const auto& page = *viewer->view();
  ASSERT_TRUE(testsupport::drag(page, {50, 50}));
  EXPECT_EQ(viewer->panOffset(), (platform::Point{0, 0})) << "a fitted picture does not move";
  // Pinching by 10 overshoots and is clamped to the default maximum zoom.
  ASSERT_TRUE(testsupport::pinch(page, 10));
  EXPECT_EQ(viewer->zoomScale(), PhotosViewController::defaultMaximumZoomScale);
  // A drag far to the left stops with the picture's right edge at the screen's right edge.
  ASSERT_TRUE(testsupport::drag(page, {-1e6, 0}));
  EXPECT_LT(viewer->panOffset().x, 0);
  EXPECT_GT(viewer->panOffset().x, -1e6) << "stops at the picture's edge";
  EXPECT_EQ(viewer->imageView()->frame().origin.x + viewer->imageView()->frame().width(), screen.width())
      << "its right edge at the screen's";
  // Pinching down clamps zoom to 1 and resets the pan to the origin.
  ASSERT_TRUE(testsupport::pinch(page, 0.01));
  EXPECT_EQ(viewer->zoomScale(), 1);
  EXPECT_EQ(viewer->panOffset(), (platform::Point{0, 0}));

  // Turned sideways while zoomed and panned to the right edge: fitted to the new height, the
  // pan cut back so that the right edge stays at the screen's, and Done at the new top right.
  ASSERT_TRUE(testsupport::pinch(page, 2));
  ASSERT_TRUE(testsupport::drag(page, {-1e6, 0}));
  auto& device = platform::Device::currentDevice();
  device.rotateToOrientation(platform::DeviceOrientation::LandscapeLeft);
  viewer->view()->window()->layoutIfNeeded();
  const platform::Rect turned = viewer->view()->bounds();
  ASSERT_GT(turned.width(), turned.height());
  const platform::Rect zoomed = viewer->imageView()->frame();
  // Example: turned to 844 by 390, the picture becomes 780 tall at y -195 and keeps its right edge
  // at x 844.
  EXPECT_EQ(zoomed.height(), 2 * turned.height());
  EXPECT_EQ(zoomed.origin.y, (turned.height() - zoomed.height()) / 2);
  EXPECT_EQ(zoomed.origin.x + zoomed.width(), turned.width());
  // Done is placed again, with its right edge 10 points in from the new right edge.
  EXPECT_EQ(viewer->doneButton()->frame().origin.x + viewer->doneButton()->frame().width(), turned.width() - 10);
  // Halving zoom 2 returns to fit. Example: on 844 by 390, that is a 390 square at x (844 - 390) /
  // 2 = 227.
  ASSERT_TRUE(testsupport::pinch(page, 0.5));
  EXPECT_EQ(viewer->imageView()->frame(),
            platform::Rect::make((turned.width() - turned.height()) / 2, 0, turned.height(), turned.height()));
  // Portrait is restored, since the device is shared.
  device.rotateToOrientation(platform::DeviceOrientation::Portrait);
}

TEST(KLFileViewerTest, ExtractFilesListsTheNewFolderAndARefusedArchiveChangesNothing) {
  const std::string downloads = KLHelper::downloadsDirectory();
  // The fixture is described as JSON: one entry a.txt holding "A".
  ASSERT_TRUE(testsupport::makeZipFixture(downloads + "/photos.zip", R"([{"name": "a.txt", "text": "A"}])"));
  writeTextFile(downloads + "/broken.zip", "not an archive");
  ViewerTab tab;
  tab.tapRow("photos.zip");
  tab.answerAlert("Extract Files");
  // Extraction completes asynchronously, so the wait is for the third row. That row is the new
  // folder, named after the archive without its extension.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return tab.rowTitles().size() == 3; }));
  EXPECT_EQ(tab.rowTitles(), (Names{"broken.zip", "photos", "photos.zip"}));

  // Something new that only a reload would show.
  writeTextFile(downloads + "/unseen.txt", "");
  tab.tapRow("broken.zip");
  tab.answerAlert("Extract Files");
  // Draining the main loop runs whatever the refused extraction queued. The unchanged rows show no
  // folder was made and no reload happened.
  testsupport::drainMainLoop();
  EXPECT_EQ(tab.rowTitles(), (Names{"broken.zip", "photos", "photos.zip"}));
}

TEST(KLFileViewerTest, ThePreviewsActionButtonOffersTheApplicationsForTheFile) {
  // A desktop of the test's own, with one application for plain text: GIO reads these folders
  // on first use, so they are set before anything asks.
  const std::string desktop = platform::apphome::homeDirectory() + "/desktop";
  // Setting XDG_DATA_DIRS replaces the default data folders. The link keeps the system's MIME
  // database reachable under the replaced path.
  std::filesystem::create_directories(desktop + "/system-data");
  std::filesystem::create_directory_symlink("/usr/share/mime", desktop + "/system-data/mime");
  ::setenv("XDG_DATA_DIRS", (desktop + "/system-data").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (desktop + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (desktop + "/config").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (desktop + "/system-config").c_str(), 1);
  // The entry's Name is the title the menu shows. Its MimeType ties it to plain text.
  writeTextFile(desktop + "/data/applications/reader.desktop",
                "[Desktop Entry]\nType=Application\nName=Test Reader\nExec=/bin/true %f\nMimeType=text/plain;\n");
  // The cache maps text/plain to the one entry above.
  writeTextFile(desktop + "/data/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=reader.desktop;\n");
  // The file is written before ViewerTab is built, so the tab lists it.
  writeTextFile(KLHelper::downloadsDirectory() + "/notes.txt", "Some notes.");

  ViewerTab tab;
  const auto preview = std::dynamic_pointer_cast<KLPreviewController>(tab.open("notes.txt", "Preview"));
  ASSERT_TRUE(preview);
  // The action button is tapped only after the preview item has loaded.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return preview->currentPreviewItem() != nullptr; }));
  ASSERT_TRUE(testsupport::tap(*preview->actionButton()));
  // The applications menu is presented by the preview itself, not by the tab.
  const auto menu = std::dynamic_pointer_cast<platform::AlertController>(preview->presentedViewController());
  ASSERT_TRUE(menu);
  // Cancel comes first, then the single application named by the desktop entry.
  EXPECT_EQ(testsupport::alertButtonTitles(*menu), (Names{"Cancel", "Test Reader"}));
}

}  // namespace
