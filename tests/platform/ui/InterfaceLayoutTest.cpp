/*
 * Tests named layouts. registerLayout stores a builder that makes a fresh view tree each time
 * loadNamed runs it. The builder wires outlets through the Outlets object it is handed, and after
 * building, the owner's outlets are connected and then every built view gets awakeFromNib. Waking
 * and Owner log into one shared list, so the test can check that order.
 */
#include "platform/ui/InterfaceLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace {

using Events = std::vector<std::string>;

// A view that writes down when it wakes, and whether its owner had its outlet by then.
class Waking : public platform::Label {
 public:
  Waking(platform::MakeKey key, Events& events) : Label(key), events_(events) {}
  void awakeFromNib() override { events_.push_back("awake " + text()); }

 private:
  Events& events_;
};

class Owner : public platform::InterfaceLayoutOwner {
 public:
  explicit Owner(Events& events) : events_(events) {}
  void connectOutlet(std::string_view name, const std::shared_ptr<platform::View>& object) override {
    events_.push_back("outlet " + std::string(name) + " " + object->contentDescription());
  }

 private:
  Events& events_;
};

TEST(InterfaceLayoutTest, LoadingBuildsAfreshConnectsOutletsThenWakesEveryView) {
  Events events;
  platform::InterfaceLayout::registerLayout("TestLayout", [&events](platform::InterfaceLayout::Outlets& outlets) {
    auto top = platform::make<Waking>(events);
    top->setText("top");
    auto inner = platform::make<Waking>(events);
    inner->setText("inner");
    top->addSubview(inner);
    outlets.connect("title", inner);
    return std::vector<std::shared_ptr<platform::View>>{top};
  });
  Owner owner(events);

  // The second load has no owner, so no outlet event is expected, yet its views still wake.
  const auto first = platform::InterfaceLayout::loadNamed("TestLayout", &owner);
  const auto second = platform::InterfaceLayout::loadNamed("TestLayout", nullptr);

  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0], second[0]);
  // The outlet comes before any wake, and in each load the top view wakes before its subview.
  EXPECT_EQ(events, (Events{"outlet title inner", "awake top", "awake inner", "awake top", "awake inner"}));
}

TEST(InterfaceLayoutTest, UnknownNameLoadsNothing) {
  platform::clearLoggedMessages();
  EXPECT_TRUE(platform::InterfaceLayout::loadNamed("Missing", nullptr).empty());
  EXPECT_EQ(platform::loggedMessages(), std::vector<std::string>{"no interface layout named Missing"});
}

}  // namespace
