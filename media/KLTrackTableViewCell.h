#pragma once

#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

// The row of a track or a playlist on the three playlist screens (and, with more, of the
// audio player's queue): a clear background, the
// picture kept in proportion at the left ("noAtwork.png" until its user sets one), and the
// texts beside it. Made in the subtitle style by all its users. Main thread only.
class KLTrackTableViewCell : public platform::TableViewCell {
 public:
  using TableViewCell::TableViewCell;

  // A cell in the subtitle style, set up as above.
  [[nodiscard]] static std::shared_ptr<KLTrackTableViewCell> makeCell(std::string reuseIdentifier);

  // Empties both texts; the picture stays until the next row sets its own.
  void prepareForReuse() override;
  // The standard layout, then the picture at 5, 1 (47.5 × 48) and the texts from x 64.
  void layoutSubviews() override;

 protected:
  // The clear background and the picture's placeholder, once the cell is made.
  void setUp();
};
