/*
 * Exercises the shared file manager against a real downloads folder inside the documents area:
 * copying, moving, renaming, creating and removing items, sizing folders, extracting ZIP archives,
 * and creating, deleting and decorating stored file records. The fixture snapshots folders as maps
 * from relative path to contents or description, so each test compares whole trees before and
 * after its calls rather than single files. Record tests write through the default object store on
 * the test thread, then spin the main loop until asynchronous work, such as invalidation or a
 * cover being stored, has landed. One test runs the application's main entry in a child process to
 * check that quitting during a cover write still exits with status 0 and keeps the cover.
 */
#include "files/KLFileManager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/KLHelper.h"
#include "files/KLFile.h"
#include "files/KLFileType.h"
#include "platform/base/Value.h"
#include "platform/media/Bitmap.h"
#include "platform/storage/ByteCountFormatter.h"
#include "platform/storage/FileManager.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/Application.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/FileTree.h"
#include "tests/support/fixtures/MediaFixtures.h"
#include "tests/support/fixtures/ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::describeTree;
using testsupport::readTextFile;
using Tree = std::map<std::string, std::string>;

// Fixture giving each test the shared manager, the two folder paths and the default store, plus
// helpers that build and snapshot trees below the downloads folder.
class KLFileManagerTest : public testing::Test {
 protected:
  // A file at `relative` below the downloads folder.
  void write(const std::string& relative, const std::string& contents = "x") {
    // Tests write nested paths such as "Photos/beach.jpg" without creating the folder first, so
    // the tests depend on this helper making the missing parent folders.
    testsupport::writeTextFile(downloads + "/" + relative, contents);
  }
  // The files of the downloads folder by path below it.
  [[nodiscard]] Tree files() const {
    // A sorted map makes comparisons independent of the order the tree is listed in.
    Tree tree;
    for (const auto& [path, description] : describeTree(downloads)) {
      // Only entries described as files are kept, with their text, so folders and links drop out
      // and a test sees just the files that ended up where.
      if (description.starts_with("file ")) tree[path] = readTextFile(downloads + "/" + path);
    }
    return tree;
  }
  // Everything in the documents area but the database, whose file SQLite may touch at will.
  [[nodiscard]] Tree documentsTree() const {
    Tree tree = describeTree(documents);
    // Every entry whose path starts with the prefix is dropped, so files next to the database that
    // share its name stem are ignored too.
    std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("default.realm"); });
    return tree;
  }
  // A stored record of the file at `relativePath`, added on this thread.
  std::shared_ptr<KLFile> storeRecord(const std::string& key, const std::string& relativePath) {
    // The same object is returned, so a test can later watch it become invalidated once the
    // manager deletes it.
    auto record = std::make_shared<KLFile>();
    record->setUniqueKey(key);
    record->setRelativePath(relativePath);
    // The inner check is that add succeeded; the outer one is that the write transaction as a
    // whole was committed.
    EXPECT_TRUE(store->write([&] { EXPECT_TRUE(store->add(record)); }));
    return record;
  }

  // The manager is one shared instance across all tests, while the paths and store handle are read
  // again for each test object.
  KLFileManager& manager = KLFileManager::sharedInstance();
  const std::string documents = KLHelper::documentsDirectory();
  const std::string downloads = KLHelper::downloadsDirectory();
  const std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::defaultStore();
};

// Traces the naming: box is empty, so the first copy keeps "notes.txt"; back in downloads the name
// is taken, giving "notes copy.txt"; then both are taken, giving "notes copy 1.txt". A folder gets
// the same suffix without an extension, and a missing source is skipped without stopping the rest
// of the list.
TEST_F(KLFileManagerTest, CopiesTakeTheFirstFreeCopyName) {
  write("notes.txt", "notes");
  write("Photos/beach.jpg", "beach");
  fs::create_directory(downloads + "/box");

  manager.copyFiles({"notes.txt"}, downloads, downloads + "/box");
  manager.copyFiles({"notes.txt"}, downloads, downloads);
  manager.copyFiles({"notes.txt", "Photos"}, downloads, downloads);
  manager.copyFiles({"Photos", "missing.txt"}, downloads, downloads);

  EXPECT_EQ(files(), (Tree{{"notes.txt", "notes"},
                           {"box/notes.txt", "notes"},
                           {"notes copy.txt", "notes"},
                           {"notes copy 1.txt", "notes"},
                           {"Photos/beach.jpg", "beach"},
                           {"Photos copy/beach.jpg", "beach"},
                           {"Photos copy 1/beach.jpg", "beach"}}));
}

// "a.txt" stays because box already has one, "b.txt" moves, the missing name is ignored, and
// moving box into its own parent finds its name taken by itself, so nothing changes.
TEST_F(KLFileManagerTest, MovesLeaveItemsWhoseNameIsTakenWhereTheyAre) {
  write("a.txt", "outer a");
  write("b.txt", "b");
  write("box/a.txt", "inner a");

  manager.moveFiles({"a.txt", "b.txt", "missing.txt"}, downloads, downloads + "/box");
  manager.moveFiles({"box"}, downloads, downloads);

  EXPECT_EQ(files(), (Tree{{"a.txt", "outer a"}, {"box/a.txt", "inner a"}, {"box/b.txt", "b"}}));
}

// The third rename targets a name already used in the folder and the fourth a missing source; the
// expected tree shows both change nothing.
TEST_F(KLFileManagerTest, RenamingKeepsTheItemInItsFolder) {
  write("song/song.mp3", "tune");
  write("song/taken.txt", "taken");

  manager.renameFile(downloads + "/song/song.mp3", "tune.mp3");
  manager.renameFile(downloads + "/song", "music");
  manager.renameFile(downloads + "/music/tune.mp3", "taken.txt");
  manager.renameFile(downloads + "/music/missing.mp3", "found.mp3");

  EXPECT_EQ(files(), (Tree{{"music/tune.mp3", "tune"}, {"music/taken.txt", "taken"}}));
}

// Each name is empty, a dot entry, holds a slash, leaves the folder, has an embedded NUL, or is
// one byte over 255; none may change anything anywhere under documents.
TEST_F(KLFileManagerTest, NamesThatAreNotOnePathComponentChangeNothing) {
  write("notes.txt", "notes");
  write("box/inside.txt", "inside");
  // A file outside the downloads folder makes any escape through "../outside" show up in the
  // snapshot.
  testsupport::writeTextFile(documents + "/outside", "outside");
  const Tree before = documentsTree();

  const std::vector<std::string> names = {
      "",
      ".",
      "..",
      "/",
      "a/b",
      "../outside",
      "box/..",
      "../../escape",
      std::string("nul\0byte", 8),
      std::string(256, 'n'),
  };
  for (const std::string& name : names) {
    // The byte count tells apart names that print alike, such as the one with the NUL.
    SCOPED_TRACE("name \"" + name + "\" (" + std::to_string(name.size()) + " bytes)");
    manager.renameFile(downloads + "/notes.txt", name);
    manager.createDirectory(name, downloads + "/box");
    manager.moveFiles({name}, downloads, downloads + "/box");
    manager.copyFiles({name}, downloads, downloads + "/box");
    // The whole documents area is compared after each name, so a name that writes anywhere, not
    // just in downloads, fails at that name.
    EXPECT_EQ(documentsTree(), before);
  }

  // Accepting 255 bytes shows that the 256-byte refusal above comes from the length limit alone.
  manager.createDirectory(std::string(255, 'n'), downloads);
  EXPECT_TRUE(fs::is_directory(downloads + "/" + std::string(255, 'n'))) << "255 bytes make a name";
}

// Builds a link inside downloads that leads outside, then checks that every removal, rename,
// creation, move, copy and extraction aimed at the folder itself, at outside paths or through the
// link changes nothing.
TEST_F(KLFileManagerTest, NothingOutsideTheDownloadsFolderNorTheFolderItselfIsChanged) {
  write("notes.txt", "notes");
  testsupport::writeTextFile(documents + "/outside/secret.txt", "secret");
  fs::create_directory_symlink(documents + "/outside", downloads + "/link");
  ASSERT_TRUE(testsupport::makeZipFixture(downloads + "/Song.zip", R"([{"name": "song.txt", "text": "la"}])"));
  KLFileType::loadAllFileTypes();
  const Tree before = documentsTree();

  // The downloads folder in three spellings, a direct outside path, a ".." escape, and a path
  // through the link.
  for (const std::string& path : {downloads, downloads + "/", downloads + "/.", documents + "/outside/secret.txt",
                                  downloads + "/../outside/secret.txt", downloads + "/link/secret.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(manager.removeFile(path));
    manager.renameFile(path, "renamed");
  }
  manager.createDirectory("made", documents);
  manager.createDirectory("made", downloads + "/link");
  for (const auto& [name, from, to] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"notes.txt", downloads, documents + "/outside"},
           {"notes.txt", downloads, downloads + "/link"},
           {"secret.txt", documents + "/outside", downloads},
           {"secret.txt", downloads + "/link", downloads},
           {"Downloads", documents, downloads + "/link"},
       }) {
    SCOPED_TRACE(name + " from " + from + " to " + to);
    manager.moveFiles({name}, from, to);
    manager.copyFiles({name}, from, to);
  }
  int answers = 0;
  // Extracting into the link must refuse, and the counter checks that the callback runs exactly
  // once, not zero or twice.
  manager.unzipFileAtPath(downloads + "/Song.zip", downloads + "/link", KLFileType::fileTypeForExtension("zip"),
                          [&](bool extracted) {
                            ++answers;
                            EXPECT_FALSE(extracted);
                          });
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(documentsTree(), before);

  // Removing the link itself succeeds, and the next line shows that the file it led to is left
  // alone.
  EXPECT_TRUE(manager.removeFile(downloads + "/link")) << "a link inside is removed, not what it points to";
  EXPECT_EQ(readTextFile(documents + "/outside/secret.txt"), "secret");
}

// Records with relative path "" and "/" both name the downloads folder itself; deleting them with
// their local path must drop only the records.
TEST_F(KLFileManagerTest, ARecordOfTheDownloadsFolderItselfLosesOnlyTheRecord) {
  write("notes.txt", "notes");
  const std::vector<std::shared_ptr<KLFile>> records = {storeRecord("empty", ""), storeRecord("slash", "/")};

  for (const auto& record : records) manager.deleteFile(*record, KLFileManager::DeleteLocalPath::Yes);

  // Record deletion finishes asynchronously, so the main loop runs until both records report
  // invalidation.
  ASSERT_TRUE(testsupport::runMainLoopUntil(
      [&] { return std::ranges::all_of(records, [](const auto& record) { return record->isInvalidated(); }); }));
  EXPECT_EQ(files(), (Tree{{"notes.txt", "notes"}}));
}

// Each target lies inside Photos, directly, one level down, or through a link to its subfolder, so
// copying or moving Photos there would nest it inside itself.
TEST_F(KLFileManagerTest, FoldersAreNeverCopiedOrMovedIntoThemselves) {
  write("Photos/sub/beach.jpg", "beach");
  fs::create_directory_symlink(downloads + "/Photos/sub", downloads + "/shortcut");
  const Tree before = describeTree(downloads);

  for (const std::string& target : {downloads + "/Photos", downloads + "/Photos/sub", downloads + "/shortcut"}) {
    SCOPED_TRACE(target);
    manager.copyFiles({"Photos"}, downloads, target);
    manager.moveFiles({"Photos"}, downloads, target);
    // The full description, links included, must be unchanged after both calls for each target.
    EXPECT_EQ(describeTree(downloads), before);
  }
}

// A folder with contents and a dangling link both count as removed, since the link exists even
// though its target does not; a missing path answers false.
TEST_F(KLFileManagerTest, RemovingAnswersWhetherAnItemWasRemoved) {
  write("Photos/sub/beach.jpg", "beach");
  fs::create_symlink(downloads + "/gone.txt", downloads + "/dangling");

  EXPECT_TRUE(manager.removeFile(downloads + "/Photos"));
  EXPECT_TRUE(manager.removeFile(downloads + "/dangling"));
  EXPECT_FALSE(manager.removeFile(downloads + "/missing.txt"));

  EXPECT_TRUE(describeTree(downloads).empty());
}

// "New" is made with mode 0755; "Taken" already exists and keeps its contents; "Missing" does not
// exist, and neither it nor "Deeper" is created.
TEST_F(KLFileManagerTest, CreatingAFolderNeedsAFreeNameInAnExistingFolder) {
  write("Taken/inside.txt", "inside");

  manager.createDirectory("New", downloads);
  manager.createDirectory("Taken", downloads);
  manager.createDirectory("Deeper", downloads + "/Missing");

  EXPECT_EQ(describeTree(downloads),
            (Tree{{"New", "folder 0755"}, {"Taken", "folder 0755"}, {"Taken/inside.txt", "file 0644 inside"}}));
}

// Traces the sizing: a 3,000,000,000-byte sparse file shows as "3 GB" for its own folder, but its
// parent counts only its direct entry, the subfolder, at that entry's own size.
TEST_F(KLFileManagerTest, FolderSizeCountsTheDirectEntriesOnly) {
  const std::string big = downloads + "/big";
  fs::create_directories(big + "/sub");
  testsupport::writeTextFile(big + "/sub/huge.bin", "");
  fs::resize_file(big + "/sub/huge.bin", 3'000'000'000);  // sparse: no disk space used

  EXPECT_EQ(manager.folderSize(big + "/sub"), "3 GB");
  const auto subfolder = platform::files::attributesOfItemAtPath(big + "/sub");
  ASSERT_TRUE(subfolder);
  EXPECT_EQ(manager.folderSize(big), platform::ByteCountFormatter::stringFromByteCount(subfolder->size))
      << "the subfolder counts as its own entry, not with its contents";
  // A missing folder gives the zero string rather than an error.
  EXPECT_EQ(manager.folderSize(downloads + "/missing"), "Zero KB");

  // A link counts as itself, also when it is the folder asked about, never as what it leads to.
  const std::string away = documents + "/away";
  fs::create_directories(away + "/sub");
  testsupport::writeTextFile(away + "/sub/huge.bin", "");
  fs::resize_file(away + "/sub/huge.bin", 3'000'000'000);
  fs::create_directory_symlink(away, big + "/away");
  const auto link = platform::files::attributesOfItemAtPath(big + "/away");
  ASSERT_TRUE(link);
  // The link is sized as the link entry's own size, taken from the same attribute call the manager
  // is compared against.
  EXPECT_EQ(manager.folderSize(big + "/away"), platform::ByteCountFormatter::stringFromByteCount(link->size));
  // A path through the link is refused and shows as zero, although the real folder behind it holds
  // 3 GB.
  EXPECT_EQ(manager.folderSize(big + "/away/sub"), "Zero KB");
}

// "Song" and "Song (2)" are taken, so the archive goes into "Song (3)"; were "Song (1)" tried, it
// would be free and chosen, so numbering after the bare name starts at 2.
TEST_F(KLFileManagerTest, ExtractionGoesIntoTheFirstFreeNumberedFolder) {
  KLFileType::loadAllFileTypes();
  ASSERT_TRUE(testsupport::makeZipFixture(downloads + "/Song.zip", R"([{"name": "song.txt", "text": "la"}])"));
  write("Song/old.txt", "old");
  fs::create_directory(downloads + "/Song (2)");

  std::vector<bool> answers;
  manager.unzipFileAtPath(downloads + "/Song.zip", downloads, KLFileType::fileTypeForExtension("zip"),
                          [&](bool extracted) { answers.push_back(extracted); });

  // The callback runs once, with true.
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(readTextFile(downloads + "/Song (3)/song.txt"), "la");
  // The folder that was already named "Song" keeps its old contents.
  EXPECT_EQ(readTextFile(downloads + "/Song/old.txt"), "old");
}

TEST_F(KLFileManagerTest, ExtractionRefusalsAnswerNoOnce) {
  KLFileType::loadAllFileTypes();
  ASSERT_TRUE(testsupport::makeZipFixture(downloads + "/Song.zip", R"([{"name": "song.txt", "text": "la"}])"));
  ASSERT_TRUE(testsupport::makeZipFixture(downloads + "/Full.zip", R"([{"name": "song.txt", "text": "new"}])"));
  ASSERT_TRUE(testsupport::makeZipFixture(downloads + "/Evil.zip", R"([{"name": "../evil.txt", "text": "evil"}])"));
  write("Full/song.txt", "old");
  // With "Full" and "Full (2)" to "Full (99)" all taken, the "Full.zip" case finds no name to use
  // and must refuse without creating anything.
  for (int number = 2; number <= 99; ++number) write("Full (" + std::to_string(number) + ")/song.txt", "old");

  struct Case {
    const char* archive;
    std::shared_ptr<KLFileType> type;
    Tree madeFolders;
  };
  // Refusals: a non-ZIP type, no type at all, no free folder name, and an entry path that climbs
  // out with "..", which may leave only its empty target folder behind.
  const std::vector<Case> cases = {
      {"Song.zip", KLFileType::fileTypeForExtension("rar"), {}},
      {"Song.zip", nullptr, {}},
      {"Full.zip", KLFileType::fileTypeForExtension("zip"), {}},
      {"Evil.zip", KLFileType::fileTypeForExtension("zip"), {{"Evil", "folder 0755"}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.archive) + " as " + (row.type ? row.type->name() : "no type"));
    // The expected tree is read again per row, so each row is checked only for what it adds
    // itself.
    Tree expected = describeTree(downloads);
    expected.insert(row.madeFolders.begin(), row.madeFolders.end());

    std::vector<bool> answers;
    manager.unzipFileAtPath(downloads + "/" + row.archive, downloads, row.type,
                            [&](bool extracted) { answers.push_back(extracted); });

    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(describeTree(downloads), expected);
  }
  // The climbing entry would land in documents, next to the downloads folder.
  EXPECT_FALSE(fs::exists(documents + "/evil.txt"));

  // Opening a pipe would wait for a writer that never comes.
  ASSERT_EQ(::mkfifo((downloads + "/Pipe.zip").c_str(), 0644), 0);
  std::vector<bool> answers;
  manager.unzipFileAtPath(downloads + "/Pipe.zip", downloads, KLFileType::fileTypeForExtension("zip"),
                          [&](bool extracted) { answers.push_back(extracted); });
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(fs::exists(downloads + "/Pipe"));
}

// What an archive makes, the app can remove again: a folder of mode 000 and a tree deeper
// than the descriptors a process may hold, by an ordinary user, who unlike root is kept out
// by modes.
TEST_F(KLFileManagerTest, ExtractedFoldersCanBeRemovedByTheApp) {
  KLFileType::loadAllFileTypes();
  const auto zipType = KLFileType::fileTypeForExtension("zip");
  const std::string playground = downloads + "/playground";
  std::string deepName;
  // Each level adds "d/", giving a path 3000 folders deep, well above the descriptor limit set
  // below.
  for (int level = 0; level < 3000; ++level) deepName += "d/";
  fs::create_directories(playground);
  ASSERT_TRUE(testsupport::makeZipFixture(playground + "/Hostile.zip", R"([
      {"name": "sealed/", "folder": true, "mode": 0},
      {"name": "sealed/inside.txt", "text": "in"},
      {"name": ")" + deepName + R"(leaf.txt", "text": "leaf"}
  ])"));
  // With at most 1024 open descriptors, a removal that keeps one open per level of the 3000-level
  // tree would run out.
  const rlimit fewDescriptors{1024, 1024};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &fewDescriptors), 0);

  EXPECT_TRUE(testsupport::runUnprivileged(playground, [&] {
    bool extracted = false;
    manager.unzipFileAtPath(playground + "/Hostile.zip", playground, zipType, [&](bool answer) { extracted = answer; });
    // Short-circuiting stops at the first failure: the extraction answer, then the removal answer,
    // then that nothing is left.
    return extracted && manager.removeFile(playground + "/Hostile") && !fs::exists(playground + "/Hostile");
  }));
}

// Only the loaded zip type counts; a custom type named "ZIP archive" does not, so the check is not
// by name alone, and null answers false.
TEST_F(KLFileManagerTest, OnlyTheZIPArchiveTypeIsCompressed) {
  KLFileType::loadAllFileTypes();
  const auto typeNamed = [](const char* name, const char* category) {
    return std::make_shared<KLFileType>(name, platform::Dictionary{{"Category", category}});
  };
  EXPECT_TRUE(manager.isCompressedFileForType(KLFileType::fileTypeForExtension("zip")));
  EXPECT_FALSE(manager.isCompressedFileForType(KLFileType::fileTypeForExtension("rar")));
  EXPECT_FALSE(manager.isCompressedFileForType(typeNamed("ZIP archive", "Custom File Types")));
  EXPECT_FALSE(manager.isCompressedFileForType(nullptr));
}

// A fresh record carries a 36-character key, is in the store at once, has its path relative to
// downloads with a leading slash, status 0 and the audio tags; the cover follows later.
TEST_F(KLFileManagerTest, NewRecordCarriesTheMetadataAndThenTheFirstCover) {
  fs::create_directory(downloads + "/music");
  const std::string song =
      testsupport::makeMediaFixture(testsupport::MediaFixture::MP3WithTwoCovers, downloads + "/music");

  const auto record = manager.createFileAtPath(song);

  ASSERT_TRUE(record);
  const std::string key = record->uniqueKey().value_or("");
  EXPECT_EQ(key.size(), 36u);
  EXPECT_TRUE(store->objectForPrimaryKey<KLFile>(key));
  EXPECT_EQ(record->remotePath(), "");
  EXPECT_EQ(record->file(), "two-covers");
  EXPECT_EQ(record->extension(), "mp3");
  EXPECT_EQ(record->relativePath(), "/music/two-covers.mp3");
  EXPECT_EQ(record->status(), 0);
  EXPECT_EQ(record->audioTitle(), testsupport::fixtureTitle);
  EXPECT_EQ(record->audioArtist(), testsupport::fixtureArtist);
  EXPECT_EQ(record->audioAlbum(), testsupport::fixtureAlbum);
  EXPECT_EQ(record->audioDuration(), static_cast<std::int64_t>(testsupport::taggedDuration));

  // The cover is stored asynchronously, named after the record's key, so the main loop runs until
  // the record points at it.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return record->audioArtworkRelativePath() == key + ".png"; }));
  const std::string cover = readTextFile(KLHelper::artworkDirectory() + "/" + key + ".png");
  const auto image =
      platform::decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(cover.data()), cover.size()));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 16u);
  // The first four bytes are the first pixel's channels; a red pixel marks the first of the two
  // covers.
  EXPECT_EQ(std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}))
      << "the first cover is red";
}

// Without tags, the title falls back to the full file name with its extension, the artist stays
// empty, and the artwork request answers once with no image.
TEST_F(KLFileManagerTest, TaglessFileGetsItsNameAsTitleAndNoCover) {
  const std::string wav = testsupport::makeMediaFixture(testsupport::MediaFixture::TaglessWAV, downloads);

  const auto record = manager.createFileAtPath(wav);

  ASSERT_TRUE(record);
  EXPECT_EQ(record->relativePath(), "/tagless.wav");
  EXPECT_EQ(record->audioTitle(), "tagless.wav");
  EXPECT_EQ(record->audioArtist(), "");
  EXPECT_EQ(record->audioDuration(), static_cast<std::int64_t>(testsupport::taglessDuration));
  // Atomics let the callback write from whatever thread it runs on while the main loop reads them.
  std::atomic<int> answers = 0;
  std::atomic<bool> gotImage = false;
  manager.fetchArtworkOfFile(wav, [&](std::optional<platform::Bitmap> image) {
    gotImage = image.has_value();
    ++answers;
  });
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return answers == 1; }));
  EXPECT_FALSE(gotImage);
}

// Paths outside downloads, a ".." escape, the folder itself, a folder with an audio extension and
// a missing file each give null, and afterwards no record exists at all.
TEST_F(KLFileManagerTest, NoRecordForAFileOutsideTheDownloadsFolderNorForWhatIsNotAFile) {
  testsupport::writeTextFile(documents + "/outside.mp3", "x");
  write("inside.mp3");
  std::filesystem::create_directory(downloads + "/Album.mp3");

  for (const std::string& path : {documents + "/outside.mp3", downloads + "/../outside.mp3", downloads,
                                  downloads + "/Album.mp3", downloads + "/missing.mp3"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(manager.createFileAtPath(path), nullptr);
  }
  // The store holds no file records afterwards, so none of the refused paths left a partial record
  // behind.
  EXPECT_TRUE(store->objects<KLFile>().empty());
}

// One record's path lacks the leading slash and the other has it; deleting with No keeps the file,
// with Yes removes it synchronously, and the store's notification reports the record changes.
TEST_F(KLFileManagerTest, ARecordDeletedInTheBackgroundIsSeenByTheMainThread) {
  write("finished.bin", "done");
  write("partial.bin", "half");
  const auto finished = storeRecord("finished", "finished.bin");
  const auto partial = storeRecord("partial", "/partial.bin");
  int notifications = 0;
  const auto subscription = store->addNotificationBlock([&] { ++notifications; });

  manager.deleteFile(*finished, KLFileManager::DeleteLocalPath::No);
  manager.deleteFile(*partial, KLFileManager::DeleteLocalPath::Yes);
  EXPECT_FALSE(fs::exists(downloads + "/partial.bin")) << "the file goes at once";

  ASSERT_TRUE(testsupport::runMainLoopUntil(
      [&] { return notifications > 0 && finished->isInvalidated() && partial->isInvalidated(); }));
  EXPECT_EQ(files(), (Tree{{"finished.bin", "done"}}));
  // The record is invalidated by now, so deleting it again with Yes must not reach "finished.bin".
  manager.deleteFile(*finished, KLFileManager::DeleteLocalPath::Yes);
  EXPECT_EQ(files(), (Tree{{"finished.bin", "done"}})) << "a deleted record names no file";
}

// A record deleted before its cover is decoded must not get a cover file; a second record of the
// same song waits until its own cover is set.
TEST_F(KLFileManagerTest, ACoverThatArrivesAfterItsRecordWasDeletedWritesNothing) {
  const std::string song = testsupport::makeMediaFixture(testsupport::MediaFixture::TaggedMP3, downloads);
  const auto deleted = manager.createFileAtPath(song);
  ASSERT_TRUE(deleted);
  const std::string deletedKey = deleted->uniqueKey().value_or("");
  // Deleted long before the cover can have been read and decoded.
  ASSERT_TRUE(store->write([&] { store->deleteObject(*deleted); }));

  const auto kept = manager.createFileAtPath(song);
  ASSERT_TRUE(kept);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return kept->audioArtworkRelativePath() != ""; }));
  EXPECT_FALSE(fs::exists(KLHelper::artworkDirectory() + "/" + deletedKey + ".png"));
}

// An app that stores a record of the tagged track as it launches and quits at once, while the
// cover is still being read; it leaves through the end of main, as the program does.
class StoreTrackAndQuit : public platform::ApplicationDelegate {
 public:
  // Prints the key, or "none", and flushes so the parent reads it before the child exits; the
  // terminate call is queued on the main queue so it runs after launching returns.
  bool didFinishLaunchingWithOptions(platform::Application&, const platform::Dictionary&) override {
    const auto record = KLFileManager::sharedInstance().createFileAtPath(KLHelper::downloadsDirectory() + "/tagged.mp3");
    std::printf("%s\n", record ? record->uniqueKey().value_or("").c_str() : "none");
    std::fflush(stdout);
    platform::DispatchQueue::main().async([] { platform::Application::sharedApplication().terminate(); });
    return true;
  }
};

// The child exits with whatever the application's main entry returns.
VEXMO_CHILD_STEP(StoreTrackAndQuit) {
  std::exit(platform::applicationMain(0, nullptr, [] { return std::make_shared<StoreTrackAndQuit>(); }));
}

// Runs that child and checks a zero exit, one printed key, and that the stored record and its
// cover file survived the quit.
TEST_F(KLFileManagerTest, AnAppQuittingWhileACoverIsWrittenExitsCleanlyWithTheCoverStored) {
  (void)testsupport::makeMediaFixture(testsupport::MediaFixture::TaggedMP3, downloads);

  const auto quit = testsupport::runChildStep("StoreTrackAndQuit");

  EXPECT_EQ(quit.exitStatus, 0);
  // Thirty-six characters of key plus the newline from the print; "none" would be 5 bytes and fail
  // here.
  ASSERT_EQ(quit.output.size(), 37u) << quit.output;
  const std::string key = quit.output.substr(0, 36);
  const auto record = store->objectForPrimaryKey<KLFile>(key);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->audioArtworkRelativePath(), key + ".png");
  EXPECT_TRUE(fs::is_regular_file(KLHelper::artworkDirectory() + "/" + key + ".png"));
}

// Records whose artwork path is empty, "..", an escape into downloads or a real cover name; only
// the real cover may be removed, leaving the folder, the other cover and the downloaded file.
TEST_F(KLFileManagerTest, RemovingACoverLeavesTheOtherCoversAndTheFolder) {
  const std::string artwork = KLHelper::artworkDirectory();
  testsupport::writeTextFile(artwork + "/mine.png", "mine");
  testsupport::writeTextFile(artwork + "/other.png", "other");
  write("notes.txt", "notes");

  for (const char* name : {"", "..", "../Downloads/notes.txt", "mine.png"}) {
    auto record = std::make_shared<KLFile>();
    record->setAudioArtworkRelativePath(name);
    manager.removeArtworkOfFile(*record);
  }

  EXPECT_EQ(describeTree(artwork), (Tree{{"other.png", "file 0644 other"}}));
  EXPECT_EQ(files(), (Tree{{"notes.txt", "notes"}}));
}

}  // namespace
