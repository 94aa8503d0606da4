/*
 * Tests ObjectStore, a per-thread store of records kept in an SQLite file in the documents folder.
 * It covers opening and its errors, columns added to older tables, setting aside a damaged file,
 * reporting a lock held by another program, default values, lookups by primary key, refused adds,
 * ordered queries, deletes and cancelled writes, list properties, persistence across a restart,
 * and notifications on the registering thread's loop or queue. Python's sqlite3 module prepares
 * files the way another program would. A child process reads the file the way a restarted app
 * would.
 */
#include "platform/store/ObjectStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/storage/AppHome.h"
#include "tests/platform/store/Records.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MainLoop.h"

namespace platform {
namespace {

using storetest::makePlaylist;
using storetest::makeTrack;
using storetest::Playlist;
using storetest::Track;
using testsupport::drainMainLoop;
using testsupport::runMainLoopUntil;

// The file that defaultStore opens, needed to prepare or inspect it from outside the store.
std::string defaultStorePath() { return apphome::documentsDirectory() + "/default.realm"; }

// On failure the test is marked failed but the null pointer is still returned, so callers assert
// where it matters.
std::shared_ptr<ObjectStore> openStore() {
  Error error;
  auto store = ObjectStore::defaultStore(&error);
  EXPECT_TRUE(store) << error.localizedDescription();
  return store;
}

std::vector<std::string> keysOf(const std::vector<std::shared_ptr<Track>>& tracks) {
  std::vector<std::string> keys;
  // A track whose key is unset shows as (null), so contents and order compare as plain strings.
  for (const auto& track : tracks) keys.push_back(track->uniqueKey().value_or("(null)"));
  return keys;
}

std::vector<std::string> keysOf(const List<Track>& tracks) { return keysOf(tracks.objects()); }

// Adds the records in one write transaction that must succeed.
void addAll(ObjectStore& store, const std::vector<std::shared_ptr<StoredObject>>& records) {
  // ASSERT inside a void helper returns only from the helper, so the calling test goes on after a
  // failed step.
  ASSERT_TRUE(store.beginWrite());
  for (const auto& record : records) ASSERT_TRUE(store.add(record));
  ASSERT_TRUE(store.commitWrite());
}

// Repeated calls on one thread return the same store. A queue's thread gets a different store,
// which is released once that thread ends.
TEST(ObjectStoreTest, DefaultStoreIsOnePerThreadInTheDocumentsFolderAndClosesWithItsThread) {
  const auto store = openStore();
  EXPECT_EQ(ObjectStore::defaultStore(), store);
  EXPECT_TRUE(std::filesystem::exists(apphome::documentsDirectory() + "/default.realm"));

  std::weak_ptr<ObjectStore> queueStore;
  {
    auto queue = DispatchQueue::makeSerial("store");
    // Only a weak pointer leaves the queue, so the queue thread's own reference alone keeps that
    // store alive.
    queue->sync([&] { queueStore = ObjectStore::defaultStore(); });
    EXPECT_NE(queueStore.lock(), store);
  }
  // The queue's thread may be the one to let the queue go, and then ends on its own.
  EXPECT_TRUE(runMainLoopUntil([&] { return queueStore.expired(); })) << "the store outlived its thread";
}

TEST(ObjectStoreTest, AFileThatCannotBeOpenedGivesTheDatabaseError) {
  // A folder at the database's path cannot be opened as a database file.
  std::filesystem::create_directories(apphome::documentsDirectory() + "/default.realm");

  Error error;
  EXPECT_EQ(ObjectStore::defaultStore(&error), nullptr);
  EXPECT_EQ(error.domain, ObjectStore::errorDomain);
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ObjectStore::ErrorCode::DatabaseFailed));
  EXPECT_FALSE(error.localizedDescription().empty());
}

// Runs a Python script with sqlite3 on the default database's path, as another program would
// have left the file; the script is given the path as `path`.
void runOnDatabaseFile(const std::string& script) {
  // A prelude imports sqlite3, sys and time and binds path to the first argument. A nonzero exit
  // fails the test and prints the script's output.
  testsupport::RunningProgram python(
      "/usr/bin/python3", {"-c", "import sqlite3, sys, time\npath = sys.argv[1]\n" + script, defaultStorePath()});
  ASSERT_TRUE(python.isRunning());
  ASSERT_EQ(python.wait(), 0) << python.output();
}

std::string readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The names of the documents folder's entries that start with "default.realm.damaged-".
std::vector<std::string> setAsideNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(apphome::documentsDirectory())) {
    const std::string name = entry.path().filename().string();
    // A prefix match finds the set-aside copy whatever timestamp its name carries.
    if (name.starts_with("default.realm.damaged-")) names.push_back(name);
  }
  return names;
}

// A table made when the record had fewer properties reads the missing ones as their
// defaults, never as the text of their names; a column that cannot be added (the primary key,
// which must be unique) is an error.
TEST(ObjectStoreTest, ColumnsATableLacksAreAddedWithTheirDefaults) {
  // The old Track table lacks title and status. Playlist has no uniqueKey column at all.
  runOnDatabaseFile(R"(
db = sqlite3.connect(path)
db.execute('CREATE TABLE "Track" ("_id" INTEGER PRIMARY KEY AUTOINCREMENT, "uniqueKey" TEXT NOT NULL UNIQUE, "artist" TEXT)')
db.execute('INSERT INTO "Track" ("uniqueKey", "artist") VALUES (?, ?)', ("old", "Someone"))
db.execute('CREATE TABLE "Playlist" ("_id" INTEGER PRIMARY KEY AUTOINCREMENT, "title" TEXT)')
db.commit()
)");
  const auto store = openStore();
  const auto track = store->objectForPrimaryKey<Track>("old");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->title(), "");
  EXPECT_EQ(track->artist(), "Someone");
  EXPECT_EQ(track->status(), 0);
  addAll(*store, {makeTrack("new", "Song")});
  EXPECT_EQ(store->objectForPrimaryKey<Track>("new")->title(), "Song");

  Error error;
  ASSERT_TRUE(store->beginWrite());
  EXPECT_FALSE(store->add(makePlaylist("list"), &error));
  store->cancelWrite();
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ObjectStore::ErrorCode::DatabaseFailed));
  // Searching for the literal text uniqueKey shows the missing column was not filled with its own
  // name.
  EXPECT_EQ(store->objectForPrimaryKey<Playlist>("uniqueKey"), nullptr);
}

// A damaged file is set aside untouched under a dated name, and a new store is used.
TEST(ObjectStoreTest, DamagedDatabaseIsSetAsideForAFreshOne) {
  // Fills enough rows to span several 4096-byte blocks, then overwrites the third block with one
  // repeated byte.
  runOnDatabaseFile(R"(
db = sqlite3.connect(path)
db.execute('CREATE TABLE "Track" ("_id" INTEGER PRIMARY KEY, "uniqueKey" TEXT NOT NULL UNIQUE)')
db.executemany('INSERT INTO "Track" ("uniqueKey") VALUES (?)', [("k%d" % i + "x" * 200,) for i in range(200)])
db.commit()
db.close()
with open(path, "r+b") as file:
    file.seek(4096 * 2)
    file.write(b"\xab" * 4096)
)");
  // Kept to compare with the set-aside copy, which must match it byte for byte.
  const std::string damaged = readBytes(defaultStorePath());

  const auto store = openStore();
  ASSERT_TRUE(store);
  addAll(*store, {makeTrack("fresh")});
  EXPECT_EQ(store->objects<Track>().size(), 1u);

  const auto aside = setAsideNames();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readBytes(apphome::documentsDirectory() + "/" + aside.front()), damaged)
      << "nothing is written into the damaged file";
  const auto messages = loggedMessages();
  // Exactly one log line names the set-aside file.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [&](const std::string& message) { return message.find(aside.front()) != std::string::npos; }),
            1);
}

// Another program holding the database locked is reported at once, not waited out, and the
// file is not taken for damaged.
TEST(ObjectStoreTest, DatabaseLockedByAnotherProgramIsReportedAtOnce) {
  // isolation_level None stops Python from opening transactions itself, so the explicit BEGIN
  // EXCLUSIVE holds the lock until the sleep ends or the process is killed. The holder prints
  // locked once it has the lock.
  testsupport::RunningProgram holder("/usr/bin/python3", {"-c", R"(
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute('CREATE TABLE "Other" ("x")')
db.execute("BEGIN EXCLUSIVE")
print("locked", flush=True)
time.sleep(60)
)", defaultStorePath()});
  // Waits for the holder's locked line before timing the open.
  ASSERT_TRUE(holder.readUntil("locked", 30));

  const auto start = std::chrono::steady_clock::now();
  Error error;
  EXPECT_EQ(ObjectStore::defaultStore(&error), nullptr);
  // A two-second bound means the store must neither retry for long nor wait out the lock.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ObjectStore::ErrorCode::Busy));
  EXPECT_TRUE(setAsideNames().empty());
  // SIGKILL ends the holder at once instead of leaving it asleep with the lock.
  holder.sendSignal(SIGKILL);
}

TEST(ObjectStoreTest, NewRecordStartsWithTheDeclaredDefaultsAndKeepsThemWhenStored) {
  const auto store = openStore();
  auto track = std::make_shared<Track>();

  // Both the unmanaged record and the stored one must read the same declared defaults.
  const auto expectDefaults = [](const Track& track) {
    EXPECT_EQ(track.title(), "");
    EXPECT_EQ(track.artist(), std::nullopt) << "a string without a default starts null";
    EXPECT_EQ(track.status(), 0);
    EXPECT_EQ(track.duration(), 0);
  };
  EXPECT_EQ(track->uniqueKey(), std::nullopt);
  expectDefaults(*track);

  track->setUniqueKey("k1");
  addAll(*store, {track});
  const auto stored = store->objectForPrimaryKey<Track>("k1");
  ASSERT_TRUE(stored);
  expectDefaults(*stored);
}

TEST(ObjectStoreTest, RecordsAreFoundByPrimaryKeyWithTheirValues) {
  const auto store = openStore();
  auto first = makeTrack("k1", "One");
  first->setStatus(1);
  first->setArtist("Someone");
  addAll(*store, {first, makeTrack("k2", "Two")});

  const auto found = store->objectForPrimaryKey<Track>("k1");
  ASSERT_TRUE(found);
  // found and first are separate handles to one stored row, so a change made through one is read
  // through the other.
  EXPECT_TRUE(found->isSameObject(*first));
  EXPECT_EQ(found->title(), "One");
  EXPECT_EQ(found->artist(), "Someone");
  EXPECT_EQ(found->status(), 1);
  EXPECT_EQ(store->objectForPrimaryKey<Track>("k2")->title(), "Two");
  EXPECT_EQ(store->objectForPrimaryKey<Track>("K1"), nullptr) << "keys compare exactly";
  EXPECT_EQ(store->objectForPrimaryKey<Playlist>("k1"), nullptr) << "each class has its own keys";

  ASSERT_TRUE(store->write([&] { found->setTitle("Changed"); }));
  EXPECT_EQ(first->title(), "Changed") << "every handle of a record reads the stored values";
}

TEST(ObjectStoreTest, RefusedAddChangesNothingAndReportsTheDatabaseMessage) {
  // Each refused add reports the database's own constraint message. A taken key maps to
  // DuplicatePrimaryKey, and a null key maps to plain DatabaseFailed.
  struct Case {
    const char* name;
    std::optional<std::string> key;
    ObjectStore::ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"taken key", "k1", ObjectStore::ErrorCode::DuplicatePrimaryKey, "UNIQUE constraint failed: Track.uniqueKey"},
      {"null key", std::nullopt, ObjectStore::ErrorCode::DatabaseFailed, "NOT NULL constraint failed: Track.uniqueKey"},
  };
  const auto store = openStore();
  addAll(*store, {makeTrack("k1", "Original")});

  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto refused = makeTrack("unused", "Refused");
    // Replaces the unused key given to makeTrack, with nullopt for the null-key case.
    refused->setUniqueKey(testCase.key);
    ASSERT_TRUE(store->beginWrite());
    Error error;
    EXPECT_FALSE(store->add(refused, &error));
    EXPECT_EQ(error.domain, ObjectStore::errorDomain);
    EXPECT_EQ(error.code, static_cast<std::int64_t>(testCase.code));
    EXPECT_EQ(error.localizedDescription(), testCase.message);
    // The transaction goes on: the next add and the commit succeed.
    EXPECT_TRUE(store->add(makeTrack(std::string("after ") + testCase.name)));
    EXPECT_TRUE(store->commitWrite());
    EXPECT_FALSE(refused->isInvalidated());
    EXPECT_EQ(refused->title(), "Refused") << "the refused record stays unmanaged";
  }
  // Only the original record and the two later adds were stored, in the order they were added.
  EXPECT_EQ(keysOf(store->objects<Track>()), (std::vector<std::string>{"k1", "after taken key", "after null key"}));
  EXPECT_EQ(store->objectForPrimaryKey<Track>("k1")->title(), "Original");
}

TEST(ObjectStoreTest, QueriesMatchInTheOrderRecordsWereAdded) {
  const auto store = openStore();
  // Builds a track with a key, an optional title and a status, in one call.
  const auto track = [](const char* key, std::optional<std::string> title, std::int64_t status) {
    auto made = makeTrack(key, std::move(title));
    made->setStatus(status);
    return made;
  };
  // Deleting d and then adding b puts b last, so results follow the order of adding, not the key.
  auto doomed = track("d", "x", 0);
  addAll(*store, {track("c", "b", 1), doomed, track("a", std::nullopt, 0), track("e", "b", 2)});
  ASSERT_TRUE(store->write([&] { store->deleteObject(*doomed); }));
  addAll(*store, {track("b", "y", 1)});

  struct Case {
    std::optional<Predicate> predicate;
    std::vector<std::string> keys;
  };
  // Text compares are case sensitive. Equal to nullptr matches only the null title, and NotEqual
  // "b" also matches the null title of a.
  const Case cases[] = {
      {std::nullopt, {"c", "a", "e", "b"}},
      {Predicate{"status", Comparison::NotEqual, 0}, {"c", "e", "b"}},
      {Predicate{"status", Comparison::Equal, 0}, {"a"}},
      {Predicate{"title", Comparison::Equal, "b"}, {"c", "e"}},
      {Predicate{"title", Comparison::NotEqual, "b"}, {"a", "b"}},
      {Predicate{"title", Comparison::Equal, nullptr}, {"a"}},
      {Predicate{"title", Comparison::Equal, "B"}, {}},
      {Predicate{"uniqueKey", Comparison::Equal, "e"}, {"e"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.predicate ? testCase.predicate->property + " " + testCase.predicate->value.description()
                                    : "all");
    EXPECT_EQ(keysOf(store->objects<Track>(testCase.predicate)), testCase.keys);
  }
}

TEST(ObjectStoreTest, DeletedRecordIsInvalidatedInEveryHandle) {
  // Deleting through one handle invalidates every handle to that row. An invalidated handle reads
  // a null title and zero status.
  const auto store = openStore();
  auto track = makeTrack("k1", "Gone");
  track->setStatus(1);
  EXPECT_FALSE(track->isInvalidated()) << "an unmanaged record is never invalidated";
  addAll(*store, {track, makeTrack("k2")});
  const auto other = store->objectForPrimaryKey<Track>("k1");

  ASSERT_TRUE(store->write([&] { store->deleteObject(*track); }));

  EXPECT_TRUE(track->isInvalidated());
  EXPECT_TRUE(other->isInvalidated());
  EXPECT_EQ(other->title(), std::nullopt);
  EXPECT_EQ(other->status(), 0);
  EXPECT_EQ(store->objectForPrimaryKey<Track>("k1"), nullptr);
  EXPECT_EQ(keysOf(store->objects<Track>()), std::vector<std::string>{"k2"});

  // A second delete through an already invalidated handle succeeds and leaves the other record
  // alone.
  ASSERT_TRUE(store->write([&] { store->deleteObject(*other); })) << "deleting a deleted record does nothing";
  EXPECT_FALSE(store->objectForPrimaryKey<Track>("k2")->isInvalidated());
}

TEST(ObjectStoreTest, CancelledWriteUndoesItsChangesAndInvalidatesWhatItAdded) {
  // cancelWrite rolls back a change to a stored record and invalidates any record added during the
  // transaction.
  const auto store = openStore();
  auto kept = makeTrack("kept", "Before");
  addAll(*store, {kept});

  auto cancelled = makeTrack("cancelled");
  ASSERT_TRUE(store->beginWrite());
  kept->setTitle("During");
  ASSERT_TRUE(store->add(cancelled));
  store->cancelWrite();

  EXPECT_FALSE(store->isInWriteTransaction());
  EXPECT_EQ(kept->title(), "Before");
  EXPECT_TRUE(cancelled->isInvalidated());
  EXPECT_EQ(store->objectForPrimaryKey<Track>("cancelled"), nullptr);

  // The row the cancelled add had is free again; the cancelled handle must not take it over.
  addAll(*store, {makeTrack("next")});
  EXPECT_TRUE(cancelled->isInvalidated());
  EXPECT_EQ(cancelled->uniqueKey(), std::nullopt);
}

TEST(ObjectStoreTest, ChangingAStoredRecordOutsideAWriteTransactionIsRefusedAtTheCause) {
  const auto store = openStore();
  auto track = makeTrack("k1", "Stored");
  addAll(*store, {track});

  // In debug builds the setter dies with this message. In other builds EXPECT_DEBUG_DEATH just
  // runs the statement. Either way the stored title stays unchanged.
  EXPECT_DEBUG_DEATH(track->setTitle("Outside"), "only inside a write transaction");
  EXPECT_EQ(store->objectForPrimaryKey<Track>("k1")->title(), "Stored");
}

// Run in a fresh process, it prints every stored track and the track keys of playlist p in list
// order. The parent compares this output as a whole.
VEXMO_CHILD_STEP(PrintStoredTracksAndPlaylist) {
  const auto store = ObjectStore::defaultStore();
  for (const auto& track : store->objects<Track>()) {
    // uniqueKey is dereferenced unchecked because the key column is NOT NULL for stored tracks.
    std::printf("%s %s %lld\n", track->uniqueKey()->c_str(), track->title().value_or("(null)").c_str(),
                static_cast<long long>(track->status()));
  }
  if (const auto playlist = store->objectForPrimaryKey<Playlist>("p")) {
    std::printf("playlist:");
    for (const auto& key : keysOf(playlist->tracks())) std::printf(" %s", key.c_str());
    std::printf("\n");
  }
  return 0;
}

TEST(ObjectStoreTest, CommittedRecordsAndListOrderSurviveARestart) {
  // Committed tracks, their status and the list order b a c are visible to a new process. The add
  // in the still-open transaction is not.
  const auto store = openStore();
  auto playlist = makePlaylist("p");
  auto a = makeTrack("a", "A");
  auto b = makeTrack("b", "B");
  b->setStatus(1);
  auto c = makeTrack("c", "C");
  addAll(*store, {a, b, c, playlist});
  ASSERT_TRUE(store->write([&] {
    auto tracks = playlist->tracks();
    tracks.addObject(b);
    tracks.addObject(c);
    tracks.insertObject(a, 1);  // b a c
  }));
  ASSERT_TRUE(store->beginWrite());
  ASSERT_TRUE(store->add(makeTrack("uncommitted")));
  // The process ends with the transaction open.

  const auto restarted = testsupport::runChildStep("PrintStoredTracksAndPlaylist");

  EXPECT_EQ(restarted.exitStatus, 0);
  EXPECT_EQ(restarted.output, "a A 0\nb B 1\nc C 0\nplaylist: b a c\n");
  // Cancelled only after the child has read, so the transaction was open for the whole restart.
  store->cancelWrite();
}

TEST(ObjectStoreTest, ListEditsKeepTheirOrderInMemoryAndInTheStore) {
  const auto store = openStore();
  const auto unlisted = makeTrack("z");
  addAll(*store, {unlisted});
  auto playlist = makePlaylist("p");
  auto tracks = playlist->tracks();
  std::vector<std::shared_ptr<Track>> made;
  for (const char* key : {"a", "b", "c", "d"}) made.push_back(makeTrack(key));

  // The same edits on the unmanaged list and, once added, on the stored one.
  const auto editAndCheck = [&](const std::vector<std::string>& start, const std::vector<std::string>& end) {
    EXPECT_EQ(keysOf(tracks), start);
    // Inserting d at 0, moving index 0 to 2, then removing index 0 turns a b c into d a b c, then
    // a b d c, then b d c. The second pass turns b d c into d b d c, then b d d c, then d d c.
    tracks.insertObject(made[3], 0);  // "d", start...
    tracks.moveObjectAtIndex(0, 2);
    tracks.removeObjectAtIndex(0);
    EXPECT_EQ(keysOf(tracks), end);
    EXPECT_EQ(tracks.count(), end.size());
    EXPECT_EQ(tracks.objectAtIndex(1)->uniqueKey(), end[1]);
    // indexOfObject gives the first position of d, the same as std::find over the expected keys.
    EXPECT_EQ(tracks.indexOfObject(*made[3]), std::find(end.begin(), end.end(), "d") - end.begin());
    EXPECT_EQ(tracks.indexOfObject(*unlisted), std::nullopt);
  };
  tracks.addObject(made[0]);
  tracks.addObject(made[1]);
  tracks.addObject(made[2]);
  editAndCheck({"a", "b", "c"}, {"b", "d", "c"});

  // Adding the playlist also stores its listed tracks, after z, which was added first.
  addAll(*store, {playlist});
  EXPECT_EQ(keysOf(store->objectForPrimaryKey<Playlist>("p")->tracks()), (std::vector<std::string>{"b", "d", "c"}))
      << "adding the playlist added its listed tracks";
  EXPECT_EQ(keysOf(store->objects<Track>()), (std::vector<std::string>{"z", "b", "d", "c"}));

  // The same edits on the stored list. d is inserted again though already listed, so it appears
  // twice.
  ASSERT_TRUE(store->write([&] { editAndCheck({"b", "d", "c"}, {"d", "d", "c"}); }));
  EXPECT_EQ(keysOf(store->objectForPrimaryKey<Playlist>("p")->tracks()), (std::vector<std::string>{"d", "d", "c"}));
}

TEST(ObjectStoreTest, DeletingAListedRecordTakesItOutOfEveryListAndDeletingTheOwnerKeepsItsRecords) {
  // Deleting a removes both of its entries from each list. Deleting a playlist leaves its tracks
  // stored.
  const auto store = openStore();
  auto first = makePlaylist("first");
  auto second = makePlaylist("second");
  auto a = makeTrack("a");
  auto b = makeTrack("b");
  for (const auto& playlist : {first, second}) {
    playlist->tracks().addObject(a);
    playlist->tracks().addObject(b);
    playlist->tracks().addObject(a);
  }
  addAll(*store, {first, second});
  EXPECT_EQ(keysOf(store->objects<Track>()), (std::vector<std::string>{"a", "b"})) << "a track listed twice is stored once";

  ASSERT_TRUE(store->write([&] { store->deleteObject(*a); }));
  EXPECT_EQ(keysOf(first->tracks()), std::vector<std::string>{"b"});
  EXPECT_EQ(keysOf(second->tracks()), std::vector<std::string>{"b"});

  ASSERT_TRUE(store->write([&] { store->deleteObject(*first); }));
  EXPECT_EQ(keysOf(second->tracks()), std::vector<std::string>{"b"});
  EXPECT_EQ(keysOf(store->objects<Track>()), std::vector<std::string>{"b"});
}

TEST(ObjectStoreTest, ListQueriesMatchWithinTheListInListOrder) {
  const auto store = openStore();
  auto playlist = makePlaylist("p");
  auto elsewhere = makePlaylist("elsewhere");
  elsewhere->tracks().addObject(makeTrack("x", "/Music/a.mp3"));
  // Queries on a list keep list order c then b, ignore x in the other playlist, and compare titles
  // case sensitively, both before and after the lists are stored.
  for (const auto& [key, title] : {std::pair{"c", "/Music/a.mp3"}, {"a", "/b.mp3"}, {"b", "/Music/a.mp3"}}) {
    playlist->tracks().addObject(makeTrack(key, title));
  }
  const auto expectMatches = [&] {
    EXPECT_EQ(keysOf(playlist->tracks().objects(Predicate{"title", Comparison::Equal, "/Music/a.mp3"})),
              (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(keysOf(playlist->tracks().objects(Predicate{"title", Comparison::NotEqual, "/Music/a.mp3"})),
              std::vector<std::string>{"a"});
    EXPECT_TRUE(playlist->tracks().objects(Predicate{"title", Comparison::Equal, "/music/a.mp3"}).empty());
  };
  expectMatches();
  addAll(*store, {elsewhere, playlist});
  expectMatches();
}

TEST(ObjectStoreTest, AddRefusedForAListedRecordStoresNoneOfThem) {
  // A taken key among the listed tracks refuses the whole playlist add. Neither the playlist nor
  // fresh is stored. Once the duplicate is removed, the same fresh handle becomes the stored
  // record.
  const auto store = openStore();
  addAll(*store, {makeTrack("taken")});
  auto playlist = makePlaylist("p");
  auto fresh = makeTrack("fresh");
  playlist->tracks().addObject(fresh);
  playlist->tracks().addObject(makeTrack("taken"));

  ASSERT_TRUE(store->beginWrite());
  Error error;
  EXPECT_FALSE(store->add(playlist, &error));
  EXPECT_EQ(error.code, static_cast<std::int64_t>(ObjectStore::ErrorCode::DuplicatePrimaryKey));
  // The refused add leaves the transaction usable, and the commit stores nothing from it.
  ASSERT_TRUE(store->commitWrite());

  EXPECT_EQ(store->objectForPrimaryKey<Playlist>("p"), nullptr);
  EXPECT_EQ(store->objectForPrimaryKey<Track>("fresh"), nullptr);
  EXPECT_EQ(keysOf(playlist->tracks()), (std::vector<std::string>{"fresh", "taken"})) << "the unmanaged list is kept";

  // Mended, the same records go in.
  playlist->tracks().removeObjectAtIndex(1);
  addAll(*store, {playlist});
  EXPECT_EQ(keysOf(store->objectForPrimaryKey<Playlist>("p")->tracks()), std::vector<std::string>{"fresh"});
  EXPECT_TRUE(fresh->isSameObject(*store->objectForPrimaryKey<Track>("fresh")));
}

TEST(ObjectStoreTest, NotificationBlocksRunOnTheMainLoopOnceForTheCommitsBeforeThem) {
  // Blocks run only from the main loop, once for both commits made before the drain. A cancelled
  // write causes no call, and a cancelled subscription gets none.
  const auto store = openStore();
  int first = 0;
  int second = 0;
  const auto firstSubscription = store->addNotificationBlock([&] { ++first; });
  auto secondSubscription = store->addNotificationBlock([&] { ++second; });

  addAll(*store, {makeTrack("a")});
  addAll(*store, {makeTrack("b")});
  EXPECT_EQ(first, 0) << "a block ran inside the commit";
  drainMainLoop();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  ASSERT_TRUE(store->beginWrite());
  ASSERT_TRUE(store->add(makeTrack("c")));
  store->cancelWrite();
  secondSubscription.cancel();
  addAll(*store, {makeTrack("d")});
  drainMainLoop();
  EXPECT_EQ(first, 2) << "a cancelled write notified";
  EXPECT_EQ(second, 1) << "a cancelled subscription was called";
}

TEST(ObjectStoreTest, RecordDeletedOnABackgroundQueueIsSeenByTheMainThreadsNotification) {
  // The delete runs on a global queue's thread with that thread's own store. The main thread's
  // block must find the track already invalidated.
  const auto store = openStore();
  auto track = makeTrack("k1");
  addAll(*store, {track});
  bool notified = false;
  bool invalidatedWhenNotified = false;
  bool onMainThread = false;
  const auto subscription = store->addNotificationBlock([&] {
    notified = true;
    invalidatedWhenNotified = track->isInvalidated();
    onMainThread = RunLoop::isMainThread();
  });

  // Captures nothing, so the background work uses only its own store and handles.
  DispatchQueue::global().async([] {
    const auto backgroundStore = ObjectStore::defaultStore();
    const auto found = backgroundStore->objectForPrimaryKey<Track>("k1");
    (void)backgroundStore->write([&] { backgroundStore->deleteObject(*found); });
  });

  ASSERT_TRUE(runMainLoopUntil([&] { return notified; }));
  EXPECT_TRUE(invalidatedWhenNotified);
  EXPECT_TRUE(onMainThread);
}

TEST(ObjectStoreTest, NotificationRegisteredOnASerialQueueRunsThere) {
  // A block registered from a serial queue must run on that queue, which isCurrent checks from
  // inside the block.
  const auto store = openStore();
  auto queue = DispatchQueue::makeSerial("listener");
  std::atomic<bool> notifiedOnQueue = false;
  Subscription subscription;
  queue->sync([&] {
    // Inside sync, defaultStore returns the store of the queue's thread, so the registration
    // belongs to that thread.
    subscription = ObjectStore::defaultStore()->addNotificationBlock([&] { notifiedOnQueue = queue->isCurrent(); });
  });

  addAll(*store, {makeTrack("k1")});

  ASSERT_TRUE(runMainLoopUntil([&] { return notifiedOnQueue.load(); }));
  // Cancelled on the queue it was registered from.
  queue->sync([&] { subscription.cancel(); });
}

TEST(ObjectStoreTest, WritersOnTwoThreadsAndAReaderDoNotFailEachOther) {
  // First the queue holds a write open while the main thread reads, and the read must see only
  // committed records. Then both threads run 100 write transactions each, and every one must
  // succeed by waiting for the other's transaction.
  const auto store = openStore();
  addAll(*store, {makeTrack("first")});
  auto queue = DispatchQueue::makeSerial("writer");

  // The queue holds a write transaction open while the main thread reads.
  std::mutex mutex;
  std::condition_variable changed;
  bool queueInWrite = false;
  bool mainHasRead = false;
  queue->async([&] {
    const auto queueStore = ObjectStore::defaultStore();
    ASSERT_TRUE(queueStore->beginWrite());
    ASSERT_TRUE(queueStore->add(makeTrack("queued")));
    // The queue signals that it is inside the write, then waits for the main thread's read before
    // committing.
    std::unique_lock lock(mutex);
    queueInWrite = true;
    changed.notify_all();
    changed.wait(lock, [&] { return mainHasRead; });
    ASSERT_TRUE(queueStore->commitWrite());
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return queueInWrite; });
  }
  EXPECT_EQ(keysOf(store->objects<Track>()), std::vector<std::string>{"first"}) << "an uncommitted add was seen";
  EXPECT_EQ(store->objectForPrimaryKey<Track>("queued"), nullptr);
  {
    const std::lock_guard lock(mutex);
    mainHasRead = true;
  }
  changed.notify_all();

  // Both threads write at once, each waiting for the other's transaction.
  constexpr int writesPerThread = 100;
  // Failures on the queue are counted in an atomic and checked on the main thread after the queue
  // has drained.
  std::atomic<int> queueFailures = 0;
  queue->async([&] {
    const auto queueStore = ObjectStore::defaultStore();
    for (int index = 0; index < writesPerThread; ++index) {
      if (!queueStore->write([&] { (void)queueStore->add(makeTrack("q" + std::to_string(index))); })) ++queueFailures;
    }
  });
  int mainFailures = 0;
  for (int index = 0; index < writesPerThread; ++index) {
    Error error;
    if (!store->write([&] { (void)store->add(makeTrack("m" + std::to_string(index))); }, &error)) {
      ADD_FAILURE() << error.localizedDescription();
      ++mainFailures;
    }
    (void)store->objects<Track>(Predicate{"status", Comparison::Equal, 0});
  }
  // An empty sync on the serial queue returns only after every task queued before it has finished.
  queue->sync([] {});

  EXPECT_EQ(mainFailures, 0);
  EXPECT_EQ(queueFailures.load(), 0);
  // first, queued, and 100 writes from each thread make 202 records.
  EXPECT_EQ(store->objects<Track>().size(), 2U + 2 * writesPerThread);
  EXPECT_TRUE(store->objectForPrimaryKey<Track>("queued"));
}

}  // namespace
}  // namespace platform
