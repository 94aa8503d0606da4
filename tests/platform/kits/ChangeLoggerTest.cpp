/*
 * Checks that the changelogger helpers add, change and delete objects inside the caller's open
 * write transaction instead of writing on their own, and that they log one line for each update or
 * delete. Cancelling that transaction must undo both changes while the log lines stay, and
 * committing the same calls must keep them.
 */
#include "platform/kits/ChangeLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "tests/platform/store/Records.h"

namespace platform {
namespace {

using storetest::makeTrack;
using storetest::Track;

TEST(ChangeLoggerTest, ChangesGoIntoTheCallersTransactionAndEachIsLogged) {
  const auto store = ObjectStore::defaultStore();
  ASSERT_TRUE(store);
  auto kept = makeTrack("kept", "Before");
  auto dropped = makeTrack("dropped");
  ASSERT_TRUE(store->write([&] {
    ASSERT_TRUE(changelogger::addObject(*store, kept));
    ASSERT_TRUE(changelogger::addObject(*store, dropped));
  }));
  // Clears what the setup writes logged, so that only the lines from the cancelled transaction are
  // compared.
  clearLoggedMessages();

  ASSERT_TRUE(store->beginWrite());
  changelogger::changeObject(*kept, [&] { kept->setTitle("After"); });
  changelogger::deleteObject(*store, *dropped);
  // Adding a second track with an existing key returns false and must leave the caller's
  // transaction open.
  EXPECT_FALSE(changelogger::addObject(*store, makeTrack("kept"))) << "a taken key was added";
  EXPECT_TRUE(store->isInWriteTransaction());
  // Rolling back must also undo the logged update and delete; the failed add logs nothing, since
  // the expected list has two lines.
  store->cancelWrite();

  EXPECT_EQ(kept->title(), "Before") << "the logger wrote outside the caller's transaction";
  EXPECT_FALSE(dropped->isInvalidated());
  EXPECT_EQ(loggedMessages(), (std::vector<std::string>{"Change logger: update Track \"kept\"",
                                                         "Change logger: delete Track \"dropped\""}));

  // This time the transaction commits, so the same two calls now last.
  ASSERT_TRUE(store->write([&] {
    changelogger::changeObject(*kept, [&] { kept->setTitle("After"); });
    changelogger::deleteObject(*store, *dropped);
  }));
  EXPECT_EQ(store->objectForPrimaryKey<Track>("kept")->title(), "After");
  EXPECT_EQ(store->objectForPrimaryKey<Track>("dropped"), nullptr);
}

}  // namespace
}  // namespace platform
