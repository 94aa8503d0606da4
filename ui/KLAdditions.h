#pragma once

namespace platform {
class TableViewCell;
}

// Reloads the row that shows `cell`, with the automatic row animation; nothing when the cell
// is in no table or out of view.
void kl_realoadCellInTableView(platform::TableViewCell& cell);
