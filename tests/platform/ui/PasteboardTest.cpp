/*
 * Checks the pasteboard registry and what a pasteboard holds. There is one pasteboard per name,
 * created only on request, and each holds a single item that every set replaces. Only sets raise
 * the change count, and every set posts a change notification addressed to that pasteboard.
 */
#include "platform/ui/Pasteboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/runtime/NotificationCenter.h"

namespace {

using platform::Data;
using platform::Pasteboard;

TEST(Pasteboard, SameNameGivesTheSamePasteboardAndOnlyCreateMakesOne) {
  // Without Create::Yes, a name nobody has made yet gives nullptr.
  EXPECT_EQ(Pasteboard::withName("VexmoPasteboard", Pasteboard::Create::No), nullptr);

  const auto created = Pasteboard::withName("VexmoPasteboard", Pasteboard::Create::Yes);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->name(), "VexmoPasteboard");
  EXPECT_EQ(Pasteboard::withName("VexmoPasteboard", Pasteboard::Create::No), created);
  EXPECT_EQ(Pasteboard::withName("VexmoPasteboard", Pasteboard::Create::Yes), created);

  const auto other = Pasteboard::withName("Other", Pasteboard::Create::Yes);
  const auto general = Pasteboard::generalPasteboard();
  EXPECT_NE(other, created);
  EXPECT_EQ(Pasteboard::generalPasteboard(), general);
  EXPECT_NE(general, created);

  created->setString("named");
  // Setting the named pasteboard's string leaves the general one's item untouched.
  EXPECT_EQ(general->string(), std::nullopt) << "each pasteboard has its own item";
}

TEST(Pasteboard, EverySetReplacesTheItemAndRaisesTheChangeCount) {
  const auto pasteboard = Pasteboard::generalPasteboard();
  const std::string taskType = "com.kavlinapps.vexmo.files-pasteboard-type";
  EXPECT_EQ(pasteboard->changeCount(), 0);

  const std::string text = "Size: 1 KB";
  pasteboard->setString(text);
  EXPECT_EQ(pasteboard->string(), text);
  // Setting a string also offers it as raw bytes under the string type.
  EXPECT_EQ(pasteboard->dataForPasteboardType(Pasteboard::stringType), Data(text.begin(), text.end()));
  EXPECT_EQ(pasteboard->url(), std::nullopt);
  EXPECT_EQ(pasteboard->changeCount(), 1);

  pasteboard->setURL(*platform::URL::fromString("https://example.com/a.zip"));
  ASSERT_TRUE(pasteboard->url());
  EXPECT_EQ(pasteboard->url()->absoluteString(), "https://example.com/a.zip");
  EXPECT_EQ(pasteboard->string(), std::nullopt);

  pasteboard->setData(Data{0, 1, 0xff}, taskType);
  EXPECT_EQ(pasteboard->dataForPasteboardType(taskType), (Data{0, 1, 0xff}));
  EXPECT_EQ(pasteboard->url(), std::nullopt);
  EXPECT_EQ(pasteboard->dataForPasteboardType("public.png"), std::nullopt);
  // Three sets so far (string, URL, data); the reads in between left the count alone.
  EXPECT_EQ(pasteboard->changeCount(), 3) << "reading changes nothing";
}

TEST(Pasteboard, TellsOfEverySetWithThePasteboardAsObject) {
  const auto general = Pasteboard::generalPasteboard();
  const auto named = Pasteboard::withName("VexmoPasteboard", Pasteboard::Create::Yes);
  int told = 0;
  auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      Pasteboard::changedNotification, general.get(), [&](const platform::Notification&) { ++told; });

  general->setString("a");
  general->setString("a");
  named->setString("b");

  // Setting the same string twice still posts twice, and the named pasteboard's set is filtered
  // out by the observer's object, so 2.
  EXPECT_EQ(told, 2);
}

}  // namespace
