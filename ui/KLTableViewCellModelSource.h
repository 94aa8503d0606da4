#pragma once

#include <any>

#include "platform/ui/IndexPath.h"

// What a table screen gives its cells to fill themselves from: the model object of a row
// (for a file row, its absolute path).
class KLTableViewCellModelSource {
 public:
  virtual ~KLTableViewCellModelSource() = default;
  [[nodiscard]] virtual std::any modelForIndexPath(const platform::IndexPath& indexPath) = 0;
};
