/*
 * Tests the process-wide ClassRegistry, which maps class names to classes that each have a
 * superclass and a selector table. send and instanceMethod look methods up through the superclass
 * chain. addMethod and replaceMethod change a table while calls may be running, and every call is
 * checked against the signature the implementation was made with. Shapes builds a small two-class
 * hierarchy for each test, and className makes class names unique to each test because the
 * registry is shared. The death tests check that each kind of misuse ends the program with a
 * message.
 */
#include "platform/runtime/ClassRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// An object of whichever registered class a test names.
class Instance : public RuntimeObject {
 public:
  // The instance keeps only a reference, so the class must outlive it; registered classes stay in
  // the shared registry.
  explicit Instance(const RuntimeClass& runtimeClass) : runtimeClass_(runtimeClass) {}
  [[nodiscard]] const RuntimeClass& runtimeClass() const override { return runtimeClass_; }

 private:
  const RuntimeClass& runtimeClass_;
};

// A receiver with state of its own, for methods written for it.
class Counter : public Instance {
 public:
  using Instance::Instance;
  // Changed by methods written for Counter, which receive the object as a Counter&.
  int count = 0;
};

Implementation returning(int value) {
  // Ignores the receiver and always answers value.
  return Implementation::of<int()>([value](RuntimeObject&) { return value; });
}

// Class names of the running test's own, so that the tests stay apart also when a test
// program runs them all in one process, on one registry.
std::string className(const std::string& name) {
  // Appending the running test's name, for example
  // "Shape.ClassesAreFoundByNameWithTheirSuperclass", keeps one test's registrations from
  // colliding with another's.
  return name + "." + testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Shape (root): "area" 1, "sides" 0. Circle: Shape with its own "area" 2.
struct Shapes {
  ClassRegistry& registry = ClassRegistry::shared();
  const RuntimeClass& shape =
      registry.registerClass(className("Shape"), nullptr, {{"area", returning(1)}, {"sides", returning(0)}});
  const RuntimeClass& circle = registry.registerClass(className("Circle"), &shape, {{"area", returning(2)}});
  Instance aShape{shape};
  Instance aCircle{circle};

  int send(Instance& receiver, const std::string& selector) { return registry.send<int()>(receiver, selector); }
};

TEST(ClassRegistryTest, ClassesAreFoundByNameWithTheirSuperclass) {
  Shapes shapes;
  ClassRegistry& registry = shapes.registry;
  // classNamed answers a pointer to the registered class, or null when the name is unknown.
  EXPECT_EQ(registry.classNamed(className("Circle")), &shapes.circle);
  EXPECT_EQ(shapes.circle.superclass(), &shapes.shape);
  EXPECT_EQ(shapes.shape.superclass(), nullptr);
  EXPECT_EQ(shapes.circle.name(), className("Circle"));
  EXPECT_EQ(registry.classNamed(className("Square")), nullptr);

  // A second first use answers the class made by the first, its table as it was.
  const RuntimeClass& again = registry.registerClass(className("Circle"), &shapes.shape, {{"area", returning(5)}});
  // Registering a known name with the same superclass answers the existing class and ignores the
  // new table, so area stays 2, not 5.
  EXPECT_EQ(&again, &shapes.circle);
  EXPECT_EQ(shapes.send(shapes.aCircle, "area"), 2);
}

TEST(ClassRegistryTest, LookupTakesTheNearestImplementationUpTheSuperclasses) {
  Shapes shapes;
  const auto area = shapes.registry.instanceMethod(shapes.circle, "area");
  // sides is not in Circle's own table and is found in Shape's.
  const auto sides = shapes.registry.instanceMethod(shapes.circle, "sides");
  ASSERT_TRUE(area && sides);
  EXPECT_EQ(area->invoke<int()>(shapes.aCircle), 2);
  EXPECT_EQ(sides->invoke<int()>(shapes.aCircle), 0);
  EXPECT_EQ(area->typeEncoding(), TypeEncoding::of<int()>());
  EXPECT_EQ(shapes.send(shapes.aShape, "area"), 1);
  EXPECT_FALSE(shapes.registry.instanceMethod(shapes.circle, "perimeter"));
}

TEST(ClassRegistryTest, AddIsRefusedOnlyWhenTheClassItselfHasTheSelector) {
  Shapes shapes;
  // Refused because Circle's own table already has area; the existing implementation is kept.
  EXPECT_FALSE(shapes.registry.addMethod(shapes.circle, "area", returning(7)));
  EXPECT_EQ(shapes.send(shapes.aCircle, "area"), 2);

  // Inherited: the addition overrides it for the subclass only.
  EXPECT_TRUE(shapes.registry.addMethod(shapes.circle, "sides", returning(7)));
  EXPECT_EQ(shapes.send(shapes.aCircle, "sides"), 7);
  EXPECT_EQ(shapes.send(shapes.aShape, "sides"), 0);

  // Added to the superclass: the subclass inherits it at once.
  EXPECT_TRUE(shapes.registry.addMethod(shapes.shape, "corners", returning(4)));
  EXPECT_EQ(shapes.send(shapes.aCircle, "corners"), 4);
}

TEST(ClassRegistryTest, ReplaceAnswersTheOldImplementationOrAddsWhenThereWasNone) {
  Shapes shapes;
  // Circle's own area, returning 2, is handed back; Shape's area is untouched.
  const auto old = shapes.registry.replaceMethod(shapes.circle, "area", returning(3));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->invoke<int()>(shapes.aCircle), 2);
  EXPECT_EQ(shapes.send(shapes.aCircle, "area"), 3);
  EXPECT_EQ(shapes.send(shapes.aShape, "area"), 1);

  // Circle has no own sides, so nothing is handed back and the implementation is added to Circle
  // alone.
  EXPECT_FALSE(shapes.registry.replaceMethod(shapes.circle, "sides", returning(9)));
  EXPECT_EQ(shapes.send(shapes.aCircle, "sides"), 9);
  EXPECT_EQ(shapes.send(shapes.aShape, "sides"), 0);
}

TEST(ClassRegistryTest, SendLooksTheImplementationUpAtEachCall) {
  Shapes shapes;
  // Assembled at run time, as the app's hooks name private methods.
  const std::string selector = std::string("ar") + "ea";
  EXPECT_EQ(shapes.send(shapes.aCircle, selector), 2);
  (void)shapes.registry.replaceMethod(shapes.circle, selector, returning(3));
  EXPECT_EQ(shapes.send(shapes.aCircle, selector), 3);
  (void)shapes.registry.replaceMethod(shapes.shape, "sides", returning(5));
  // Circle still has no own sides, so a replacement in Shape is seen through it on the next send.
  EXPECT_EQ(shapes.send(shapes.aCircle, "sides"), 5);
}

TEST(ClassRegistryTest, SendPassesArgumentsAsTheSignatureSaysAndAnswersTheResult) {
  ClassRegistry& registry = ClassRegistry::shared();
  const RuntimeClass& counterClass =
      registry.registerClass(className("Counter"), nullptr,
                             {{"add:to:", Implementation::of<std::string(int, std::vector<int>&), Counter>(
                                              [](Counter& self, int value, std::vector<int>& list) {
                                                ++self.count;
                                                list.push_back(value);
                                                return std::to_string(list.size()) + " items";
                                              })}});
  Counter counter(counterClass);
  std::vector<int> list{1};
  // The list held 1, then gets 5 pushed, so the body answers "2 items".
  EXPECT_EQ((registry.send<std::string(int, std::vector<int>&)>(counter, "add:to:", 5, list)), "2 items");
  EXPECT_EQ(list, (std::vector<int>{1, 5}));
  EXPECT_EQ(counter.count, 1);
}

TEST(ClassRegistryTest, BodyMayReplaceItsOwnMethodWhileItRuns) {
  ClassRegistry& registry = ClassRegistry::shared();
  const RuntimeClass& once = registry.registerClass(className("Once"), nullptr);
  // Neither held under the lock (which would deadlock here) nor freed while it runs (which
  // would lose the text it reads after replacing itself).
  (void)registry.replaceMethod(
      once, "next",
      Implementation::of<std::string()>(
          [text = std::string("first, and long enough to be on the heap")](RuntimeObject& self) {
            (void)ClassRegistry::shared().replaceMethod(
                self.runtimeClass(), "next",
                Implementation::of<std::string()>([](RuntimeObject&) { return std::string("second"); }));
            return text;
          }));
  Instance receiver(once);
  EXPECT_EQ(registry.send<std::string()>(receiver, "next"), "first, and long enough to be on the heap");
  // The first call installed a replacement, which this call finds.
  EXPECT_EQ(registry.send<std::string()>(receiver, "next"), "second");
}

TEST(ClassRegistryTest, SendsFromManyThreadsMeetReplacementsSafely) {
  Shapes shapes;
  std::atomic<bool> wrongAnswer = false;
  std::vector<std::thread> senders;
  for (int thread = 0; thread < 4; ++thread) {
    senders.emplace_back([&] {
      Instance circle(shapes.circle);
      for (int time = 0; time < 2000; ++time) {
        const int area = shapes.registry.send<int()>(circle, "area");
        // Only 2 or 3 are ever installed, so any other value means a send saw a torn or freed
        // implementation.
        if (area != 2 && area != 3) wrongAnswer = true;
      }
    });
  }
  for (int time = 0; time < 2000; ++time) {
    (void)shapes.registry.replaceMethod(shapes.circle, "area", returning(time % 2 ? 2 : 3));
    (void)shapes.registry.classNamed(className("Circle"));
  }
  for (auto& sender : senders) sender.join();
  EXPECT_FALSE(wrongAnswer);
}

TEST(ClassRegistryDeathTest, MisuseStopsTheProgramWithAMessage) {
  // The threadsafe style runs each death statement in a freshly started copy of the test program,
  // which is needed because the registry may be used from several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    std::function<void()> misuse;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"unknown selector",
       [] {
         Shapes shapes;
         (void)shapes.send(shapes.aCircle, "perimeter");
       },
       "\"perimeter\" sent to class Circle.*, which has no such method"},
      {"send as another signature",
       [] {
         Shapes shapes;
         (void)shapes.registry.send<long(int)>(shapes.aCircle, "area", 1);
       },
       "\"area\" of class Circle.* of type int \\(\\) was called as long \\(int\\)"},
      {"invoke as another signature",
       [] {
         Shapes shapes;
         shapes.registry.instanceMethod(shapes.circle, "area")->invoke<void()>(shapes.aCircle);
       },
       "an implementation of type int \\(\\) was called as void \\(\\)"},
      {"receiver of another C++ type",
       [] {
         ClassRegistry& registry = ClassRegistry::shared();
         // The method is written for Counter, but the receiver is a plain Instance, so the call is
         // stopped.
         const RuntimeClass& counterClass = registry.registerClass(
             className("Counter"), nullptr,
             {{"count", Implementation::of<int(), Counter>([](Counter& self) { return self.count; })}});
         Instance notACounter(counterClass);
         (void)registry.send<int()>(notACounter, "count");
       },
       "a method written for platform::.*Counter was called on a platform::.*Instance of class Counter"},
      {"known name under another superclass",
       [] {
         // Circle already exists under Shape, so registering it as a root class is fatal.
         Shapes shapes;
         (void)shapes.registry.registerClass(className("Circle"), nullptr);
       },
       "class \"Circle.*\" registered again with another superclass"},
      {"selector defined twice",
       [] {
         (void)ClassRegistry::shared().registerClass(className("Twice"), nullptr,
                                                     {{"a", returning(1)}, {"a", returning(2)}});
       },
       "class \"Twice.*\" defines \"a\" twice"},
  };
  for (const auto& row : rows) {
    // Each misuse runs in a child process, so classes registered by the rows never reach this
    // process's registry.
    EXPECT_DEATH(row.misuse(), row.message) << row.name;
  }
}

}  // namespace
}  // namespace platform
