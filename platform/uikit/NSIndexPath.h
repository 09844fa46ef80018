#pragma once
// The position of a row (tables) or item (collections) in a section.
//
// Thread safety: a plain value.

#include <compare>

namespace uikit {

struct NSIndexPath {
  long section = 0;
  long row = 0;

  long item() const { return row; }
  static NSIndexPath indexPathForRow(long row, long section) { return {section, row}; }
  static NSIndexPath indexPathForItem(long item, long section) { return {section, item}; }
  auto operator<=>(const NSIndexPath&) const = default;
};

}  // namespace uikit
