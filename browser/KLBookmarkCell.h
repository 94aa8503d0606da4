#pragma once

#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

// A bookmark's row: the subtitle cell with a 20-point icon at y 7.5 and both labels from x
// 47. It carries the key of the bookmark it shows, so that an icon fetched for one bookmark
// lands only while the cell still shows that one. Main thread only.
class KLBookmarkCell final : public platform::TableViewCell {
 public:
  KLBookmarkCell(platform::MakeKey key, std::optional<std::string> reuseIdentifier);

  // The key of the bookmark shown; none before the first.
  [[nodiscard]] const std::optional<std::string>& bookmarkKey() const { return bookmarkKey_; }
  void setBookmarkKey(std::optional<std::string> key) { bookmarkKey_ = std::move(key); }

  void layoutSubviews() override;

 private:
  std::optional<std::string> bookmarkKey_;
};
