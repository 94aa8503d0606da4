#pragma once

#include <string>

#include "platform/base/URL.h"

// One page of the browser's own back and forward lists: its address and its title. A plain
// value.
class KLBackForwardListItem {
 public:
  [[nodiscard]] static KLBackForwardListItem itemWithURL(platform::URL url, std::string title) {
    return KLBackForwardListItem(std::move(url), std::move(title));
  }

  [[nodiscard]] const platform::URL& URL() const { return URL_; }
  [[nodiscard]] const std::string& title() const { return title_; }

  bool operator==(const KLBackForwardListItem&) const = default;

 private:
  KLBackForwardListItem(platform::URL url, std::string title) : URL_(std::move(url)), title_(std::move(title)) {}

  platform::URL URL_;
  std::string title_;
};
