/*
 * Builds the base cell in the default style; filling it from a model is left to subclasses.
 */
#include "ui/KLTableViewCell.h"

KLTableViewCell::KLTableViewCell(platform::MakeKey key)
    : TableViewCell(key, platform::TableViewCellStyle::Default, std::nullopt) {}

void KLTableViewCell::configureWithModel(const std::any& /*model*/) {}
