// The "Download File" form as a person fills it in: the address, the name, the destination
// picked in the folder picker, Save and Cancel, and names that try to leave their folder.
#include "downloads/KLDownloadPromptViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "files/KLFilesViewController.h"
#include "platform/ui/TableViewCell.h"
#include "tests/downloads/DownloadsTab.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

namespace fs = std::filesystem;
using downloadstest::DownloadsTab;
using downloadstest::Names;
using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;
using Tree = std::map<std::string, std::string>;

// The size of the generated body each route serves; fileHoldsGeneratedBody checks the stored file
// against this same count.
constexpr std::size_t kBodySize = 64 * 1024;
// Long enough that the record Save stores is seen before its download ends.
constexpr platform::TimeInterval kReplyDelay = 1;

// What the form shows, row by row: each section's header, then the row's field text or
// label.
Names shownRows(KLDownloadPromptViewController& form) {
  const auto table = form.tableView();
  Names rows;
  // Three sections, address, name and destination, each giving a header and a row, so a complete
  // form yields six entries.
  for (std::size_t section = 0; section < 3; ++section) {
    const auto header = table->headerViewForSection(section);
    const auto title = header && !header->subviews().empty()
                           ? std::dynamic_pointer_cast<platform::Label>(header->subviews().front())
                           : nullptr;
    rows.push_back(title ? title->text() : "(no header)");
    // Only row 0 of each section is read; "(no row)" keeps the entry count at six when a cell is
    // not there.
    const auto cell = table->cellForRowAtIndexPath({section, 0});
    if (!cell) {
      rows.push_back("(no row)");
      continue;
    }
    // A text field, where there is one, carries the tag section + 1 (1 for the address, 2 for the
    // name); without one the row's own label stands, as for the destination. Brackets mark field
    // contents, which read as the placeholder while the field is empty.
    const auto field = std::dynamic_pointer_cast<platform::TextField>(cell->contentView()->viewWithTag(section + 1));
    rows.push_back(field ? "[" + field->contentDescription() + "]" : cell->textLabel()->text());
  }
  return rows;
}

void tapSave(KLDownloadPromptViewController& form) {
  // An ASSERT inside a void helper ends only the helper, not the calling test, which goes on to
  // its next check.
  ASSERT_TRUE(testsupport::tap(*form.navigationItem()->rightBarButtonItem()));
}

TEST(DownloadFormTest, OpenedWithAnAddressSavesTheOfferedFileUnedited) {
  LoopbackServer server;
  server.route("/docs/report.pdf", {.generatedBodySize = kBodySize, .delay = kReplyDelay});
  DownloadsTab tab;
  // As the browser opens it for a file a page offers.
  auto form = platform::make<KLDownloadPromptViewController>(platform::URL::fromString(server.url("/docs/report.pdf")));
  // The form goes up inside its own navigation controller over the tab bar controller; draining
  // the main loop lets the presentation and the table's first layout finish before any row is
  // read.
  tab.tabs->presentViewController(platform::NavigationController::makeWithRootViewController(form), true);
  testsupport::drainMainLoop();

  EXPECT_EQ(form->navigationItem()->title(), "Download File");
  EXPECT_EQ(form->navigationItem()->rightBarButtonItem()->description(), "Save");
  EXPECT_EQ(form->navigationItem()->leftBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Cancel);
  // Opened with an address, the form fills the address field with it and the name with its last
  // path component, report.pdf.
  EXPECT_EQ(shownRows(*form), (Names{"Remote URL", "[" + server.url("/docs/report.pdf") + "]", "File name",
                                     "[report.pdf]", "Destination", "Downloads"}));
  const double width = form->tableView()->bounds().width();
  for (const auto& field : {form->urlField(), form->nameField()}) {
    // Each field spans its cell less 20 points on both sides at the 44-point row height: in a
    // table 375 wide, x 20 and width 335.
    EXPECT_EQ(field->frame(), platform::Rect::make(20, 0, width - 40, 44));
    EXPECT_EQ(field->returnKeyType(), platform::ReturnKeyType::Done);
  }
  EXPECT_EQ(form->tableView()->cellForRowAtIndexPath({2, 0})->accessoryType(),
            platform::TableViewCellAccessoryType::DisclosureIndicator);

  tapSave(*form);
  // Save closes the form at once; the record is stored while the delayed reply is still pending,
  // so pendingRecords finds it before the download ends.
  EXPECT_EQ(tab.form(), nullptr);
  const auto records = downloadstest::pendingRecords();
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0]->relativePath(), "report.pdf");
  tab.waitUntilNoneRuns();
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("report.pdf"), kBodySize));
}

TEST(DownloadFormTest, ATypedNameGoesIntoTheFolderPickedWithTheAddressExtension) {
  LoopbackServer server;
  server.route("/movies/movie.mp4", {.generatedBodySize = kBodySize, .delay = kReplyDelay});
  // Made before the tab opens, so that the folder picker lists Videos as its only entry.
  fs::create_directories(KLHelper::downloadsDirectory() + "/Videos");
  DownloadsTab tab;
  const auto form = tab.tapAdd();
  ASSERT_TRUE(form);
  EXPECT_EQ(shownRows(*form),
            (Names{"Remote URL", "[Enter file URL]", "File name", "[Enter file name]", "Destination", "Downloads"}));

  // Return in the address field fills the empty name from the address's last component, movie.mp4.
  downloadstest::type(*form->urlField(), server.url("/movies/movie.mp4"));
  downloadstest::pressReturn(*form->urlField());
  EXPECT_FALSE(form->urlField()->isFirstResponder()) << "Done gives up the keyboard";
  EXPECT_EQ(form->nameField()->text(), "movie.mp4");
  downloadstest::replaceText(*form->nameField(), "clip.avi");
  downloadstest::pressReturn(*form->nameField());

  // Tapping the destination row presents the folder picker modally over the form's navigation
  // controller.
  ASSERT_TRUE(testsupport::tapRow(*form->tableView(), {2, 0}));
  const auto pickerNavigation =
      std::dynamic_pointer_cast<platform::NavigationController>(form->navigationController()->presentedViewController());
  ASSERT_TRUE(pickerNavigation);
  const auto picker = std::dynamic_pointer_cast<KLFilesViewController>(pickerNavigation->topViewController());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->type(), KLFilesViewController::Type::FolderPicker);
  ASSERT_EQ(picker->dirContents(), Names{"Videos"});
  ASSERT_TRUE(testsupport::tapRow(*picker->tableView(), {0, 0}));
  // Selecting Videos and then the picker's right bar button closes the picker and makes Videos the
  // destination.
  ASSERT_TRUE(testsupport::tap(*picker->navigationItem()->rightBarButtonItem()));
  EXPECT_EQ(form->navigationController()->presentedViewController(), nullptr) << "the picker closed";
  EXPECT_EQ(shownRows(*form).back(), "Videos");

  tapSave(*form);
  const auto records = downloadstest::pendingRecords();
  ASSERT_EQ(records.size(), 1U);
  const auto& record = *records[0];
  // Typed clip.avi with the address movie.mp4 gives file "clip" and extension "mp4"; the relative
  // path keeps the typed name under /Videos, while the file lands as Videos/clip.mp4, the file
  // name joined with the address's extension.
  EXPECT_EQ(record.file(), "clip");
  EXPECT_EQ(record.extension(), "mp4") << "the address's, never the typed name's";
  EXPECT_EQ(record.relativePath(), "/Videos/clip.avi");
  EXPECT_EQ(record.remotePath(), server.url("/movies/movie.mp4"));
  EXPECT_EQ(record.status(), 1);
  EXPECT_EQ(record.audioTitle(), "");
  EXPECT_EQ(record.audioDuration(), 0);

  tab.waitUntilNoneRuns();
  // Two entries: the Videos folder and the one file in it, so no copy under the typed name was
  // stored as well.
  EXPECT_EQ(testsupport::describeTree(tab.downloads).size(), 2U) << "Videos and the one file in it";
  EXPECT_TRUE(LoopbackServer::fileHoldsGeneratedBody(tab.pathOf("Videos/clip.mp4"), kBodySize));
}

TEST(DownloadFormTest, ANameOnceSetStaysAndTextStillBeingTypedIsTakenBySave) {
  LoopbackServer server;
  DownloadsTab tab;
  const auto form = tab.tapAdd();
  ASSERT_TRUE(form);
  downloadstest::type(*form->urlField(), server.url("/a/first.mp3"));
  downloadstest::pressReturn(*form->urlField());
  // A second address, confirmed with Return, leaves the name already filled from the first one.
  downloadstest::replaceText(*form->urlField(), server.url("/b/second.ogg"));
  downloadstest::pressReturn(*form->urlField());
  EXPECT_EQ(form->nameField()->text(), "first.mp3") << "the name stays with another address";

  // Replaced without a Return; Save still reads what the field shows at that moment.
  downloadstest::replaceText(*form->nameField(), "typed.mp3");
  tapSave(*form);

  const auto records = downloadstest::pendingRecords();
  ASSERT_EQ(records.size(), 1U);
  // The address is the last one confirmed, and the extension comes from it, ogg, not from the
  // typed mp3.
  EXPECT_EQ(records[0]->remotePath(), server.url("/b/second.ogg"));
  EXPECT_EQ(records[0]->relativePath(), "typed.mp3") << "what the field showed at Save";
  EXPECT_EQ(records[0]->file(), "typed");
  EXPECT_EQ(records[0]->extension(), "ogg");
}

TEST(DownloadFormTest, CancelAndSaveWithoutAnAddressStoreNothing) {
  LoopbackServer server;
  DownloadsTab tab;
  auto form = tab.tapAdd();
  ASSERT_TRUE(form);
  downloadstest::type(*form->urlField(), server.url("/file.bin"));
  downloadstest::pressReturn(*form->urlField());
  // The left bar button is Cancel, which closes the form even though an address was given.
  ASSERT_TRUE(testsupport::tap(*form->navigationItem()->leftBarButtonItem()));
  EXPECT_EQ(tab.form(), nullptr);

  form = tab.tapAdd();
  ASSERT_TRUE(form);
  downloadstest::type(*form->nameField(), "named.bin");
  // A name alone is not enough: Save closes the form, and nothing is stored or fetched.
  tapSave(*form);
  EXPECT_EQ(tab.form(), nullptr);

  EXPECT_TRUE(downloadstest::pendingRecords().empty());
  EXPECT_TRUE(tab.rowTitles().empty());
  // Neither path sent a request, so nothing started and was then dropped.
  EXPECT_TRUE(server.receivedRequests().empty());
}

TEST(DownloadFormTest, HostileNamesLandInsideTheirFolderAsOneName) {
  LoopbackServer server;
  server.route("/file.bin", {.body = "body"});
  DownloadsTab tab;
  // The parent of the downloads folder, where "../escape.bin" would land if the typed name could
  // climb out.
  const std::string documents = fs::path(tab.downloads).parent_path().string();
  // Each slash becomes an underscore, and dots are kept; "." and ".." become "download" with the
  // address's extension; an emptied name takes the address's own name; a name without an extension
  // gets the address's, as "/etc/passwd" becomes "_etc_passwd.bin"; a NUL is dropped; a long name
  // is cut to 255 bytes, 251 n's plus ".bin".
  const struct {
    std::string typed;
    std::string landed;
  } cases[] = {
      {"../escape.bin", ".._escape.bin"},
      {"a/b.bin", "a_b.bin"},
      {"..", "download.bin"},
      {".", "download.bin"},
      {"", "file.bin"},  // an emptied name comes from the address
      {"/etc/passwd", "_etc_passwd.bin"},
      {std::string("x\0y.bin", 7), "xy.bin"},  // a text field takes no control character
      {std::string(300, 'n') + ".bin", std::string(251, 'n') + ".bin"},
  };
  // Each case starts from an empty downloads folder, which the end of the loop restores, so a size
  // of 1 shows that exactly one file was stored.
  for (const auto& row : cases) {
    tab.addThroughTheForm(server.url("/file.bin"), row.typed);
    tab.waitUntilNoneRuns();
    const Tree landed = testsupport::describeTree(tab.downloads);
    EXPECT_EQ(landed.size(), 1U) << row.typed;
    EXPECT_TRUE(landed.contains(row.landed)) << row.typed << " landed as " << landed.begin()->first;
    EXPECT_EQ(testsupport::readTextFile(tab.pathOf(row.landed)), "body") << row.typed;
    EXPECT_FALSE(fs::exists(documents + "/escape.bin")) << row.typed;
    // Emptied and made again, so the next case's file is the only entry.
    fs::remove_all(tab.downloads);
    fs::create_directories(tab.downloads);
  }

  // A long name from an address whose path is no UTF-8: replaced, never cut to nothing.
  std::string invalid = "/";
  std::string replaced;
  // An address path of 300 escaped bytes that are not UTF-8 on their own.
  for (int index = 0; index < 300; ++index) invalid += "%85";
  // 85 three-byte sequences make 255 bytes, the same cap as the long typed name, so here the cut
  // keeps whole sequences and never leaves an empty name.
  for (int index = 0; index < 85; ++index) replaced += "\xEF\xBF\xBD";
  server.route(invalid, {.body = "body"});
  // No name is typed, so the name comes from the address alone.
  tab.addThroughTheForm(server.url(invalid));
  tab.waitUntilNoneRuns();
  EXPECT_EQ(testsupport::describeTree(tab.downloads), (Tree{{replaced, "file 0644 body"}}));
}

}  // namespace
