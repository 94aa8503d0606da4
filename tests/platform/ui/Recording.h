#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ViewController.h"

namespace uitest {

// The calls view controllers received, in order, as "<name> <call>" ("Files willAppear").
class Journal {
 public:
  void record(std::string entry) { entries_.push_back(std::move(entry)); }
  // What was recorded since the last take.
  [[nodiscard]] std::vector<std::string> take() { return std::exchange(entries_, {}); }

 private:
  std::vector<std::string> entries_;
};

// A view controller of kind `Base` that records its loading and appearance calls.
template <class Base = platform::ViewController>
class Recording : public Base {
 public:
  Recording(platform::MakeKey key, std::string name, std::shared_ptr<Journal> journal)
      : Base(key), name_(std::move(name)), journal_(std::move(journal)) {}

  void loadView() override {
    record("loadView");
    Base::loadView();
  }
  void viewDidLoad() override { record("viewDidLoad"); }
  void viewWillAppear(bool /*animated*/) override { record("willAppear"); }
  void viewDidAppear(bool /*animated*/) override { record("didAppear"); }
  void viewWillDisappear(bool /*animated*/) override { record("willDisappear"); }
  void viewDidDisappear(bool /*animated*/) override { record("didDisappear"); }

 private:
  void record(const char* call) { journal_->record(name_ + " " + call); }

  std::string name_;
  std::shared_ptr<Journal> journal_;
};

}  // namespace uitest
