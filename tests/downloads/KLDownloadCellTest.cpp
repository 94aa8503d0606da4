// The download row as the interface layout makes it and the list fills and reuses it.
#include "downloads/KLDownloadCell.h"

#include <gtest/gtest.h>

#include "files/KLFile.h"
#include "files/KLFileType.h"
#include "platform/base/Clock.h"
#include "platform/kits/StripedProgressBar.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/MainLoop.h"
#include "ui/KLTableViewCellOwner.h"

namespace {

// Builds the cell the way the list's table gets it, through the owner made from the
// "KLDownloadCell" layout; the cast gives null when the layout's cell is of another type, which
// the first test's ASSERT_TRUE catches.
std::shared_ptr<KLDownloadCell> loadCell() {
  return std::dynamic_pointer_cast<KLDownloadCell>(KLTableViewCellOwner::ownerWithNibName("KLDownloadCell")->cell());
}

// A record that is never stored, with only the name and extension set, the two fields these tests
// give the cell to show.
std::shared_ptr<KLFile> recordNamed(const std::string& file, const std::string& extension) {
  auto record = std::make_shared<KLFile>();
  record->setFile(file);
  record->setExtension(extension);
  return record;
}

// Counts the long presses it is told of.
class PressCounter : public KLDownloadCellDelegate {
 public:
  // Counts each call and ignores which cell sent it; the last test depends on the count staying at
  // 1 after the touch ends.
  bool accessoryButtonTappedForCell(KLDownloadCell& /*cell*/) override {
    ++presses;
    return true;
  }
  int presses = 0;
};

// Loads the file types before any lookup, so that fileTypeForExtension("mp3") below can resolve to
// a type and the icon check compares against that type's icon.
TEST(DownloadCellTest, ALoadedCellIsPreparedAndShowsItsRecord) {
  KLFileType::loadAllFileTypes();
  const auto cell = loadCell();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "KLDownloadCell");
  // The row is 75 points high as loaded, the same height the list gives each row.
  EXPECT_EQ(cell->frame().height(), 75);
  const auto bar = cell->progressBar();
  EXPECT_EQ(bar->style(), platform::StripedProgressBarStyle::Flat);
  EXPECT_EQ(bar->backgroundColor(), (platform::Color{0.9, 0.9, 0.9, 1}));
  EXPECT_EQ(bar->progressTintColors(), std::vector<platform::Color>{cell->tintColor()});
  EXPECT_TRUE(bar->hidesStripes());
  EXPECT_TRUE(bar->hidesTrack());
  EXPECT_EQ(bar->progress(), 0);
  EXPECT_EQ(cell->iconView()->contentMode(), platform::ContentMode::ScaleAspectFill);

  // A fresh record with no progress yet shows a zero time remaining and an empty speed, not
  // dashes.
  cell->configureWithModel(recordNamed("song", "mp3"));
  EXPECT_EQ(cell->titleLabel()->text(), "song");
  EXPECT_EQ(cell->iconView()->image(), KLFileType::iconForFileType(KLFileType::fileTypeForExtension("mp3")));
  EXPECT_EQ(cell->timeRemainingLabel()->text(), "00:00:00");
  EXPECT_EQ(cell->speedLabel()->text(), "");

  // An extension with no known type falls back to the icon that iconForFileType gives for a null
  // type.
  cell->configureWithModel(recordNamed("notes", "no-such-type"));
  EXPECT_EQ(cell->iconView()->image(), KLFileType::iconForFileType(nullptr)) << "the icon for no type";
}

TEST(DownloadCellTest, AReusedCellStartsEmpty) {
  const auto cell = loadCell();
  const auto delegate = std::make_shared<PressCounter>();
  cell->configureWithModel(recordNamed("song", "mp3"));
  cell->setDelegate(delegate);
  // State left by an earlier use of the cell, every piece of which prepareForReuse has to clear.
  cell->downloadedLabel()->setText("1.00 KB of 2.00 KB");
  cell->speedLabel()->setText("1.00 KB/s");
  cell->progressBar()->setProgress(0.5, false);

  cell->prepareForReuse();

  for (const auto& label : {cell->titleLabel(), cell->downloadedLabel(), cell->speedLabel(), cell->timeRemainingLabel()}) {
    EXPECT_EQ(label->text(), "");
  }
  EXPECT_EQ(cell->iconView()->image(), nullptr);
  EXPECT_EQ(cell->progressBar()->progress(), 0);
  // The delegate is held weakly, as lock() shows; after reuse it is empty even though this test
  // still owns the counter.
  EXPECT_EQ(cell->delegate().lock(), nullptr);
}

TEST(DownloadCellTest, AHeldPressTellsTheDelegateOnceAsItBegins) {
  // Virtual time lets the clock move by exact amounts: 0.4 s stays below the recognizer's 0.5 s
  // minimum, and one more 0.1 s reaches it.
  platform::clock::useVirtualTime(platform::Date{1'500'000'000});
  const auto cell = loadCell();
  const auto delegate = std::make_shared<PressCounter>();
  cell->setDelegate(delegate);
  const auto press = cell->touchAndHoldRecognizer();
  EXPECT_EQ(press->minimumPressDuration(), 0.5);

  press->touchesBegan();
  platform::clock::advance(0.4);
  testsupport::drainMainLoop();
  EXPECT_EQ(delegate->presses, 0) << "not held long enough yet";
  platform::clock::advance(0.1);
  // The press begins once the full 0.5 s has passed; waiting on the main loop lets that begin
  // reach the delegate.
  EXPECT_TRUE(testsupport::runMainLoopUntil([&] { return delegate->presses == 1; }));
  press->touchesEnded();
  testsupport::drainMainLoop();
  EXPECT_EQ(delegate->presses, 1) << "only the press's beginning counts";
}

}  // namespace
