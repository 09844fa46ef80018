/*
 * Renumbers rows and sections after list changes, taking insertions one at a time in ascending
 * order and deletions as a count.
 */
#include "platform/uikit/ListSupport.h"

#include <algorithm>

namespace uikit {

NSIndexPath IndexPathShift::afterInsertion(NSIndexPath path, const std::vector<NSIndexPath>& inserted) {
  std::vector<NSIndexPath> sorted = inserted;
  // Order matters: row 2 with insertions at 3 and 2 must meet 2 first, becoming 3, then 4.
  std::sort(sorted.begin(), sorted.end());
  // Each new row at or above the (already moved) position pushes it down.
  for (const NSIndexPath& p : sorted) {
    if (p.section == path.section && p.row <= path.row) ++path.row;
  }
  return path;
}

std::optional<NSIndexPath> IndexPathShift::afterDeletion(NSIndexPath path, const std::vector<NSIndexPath>& deleted) {
  long above = 0;
  for (const NSIndexPath& p : deleted) {
    if (p == path) return std::nullopt;
    // Compared with the unchanged old row, so order is irrelevant: row 5 without 1 and 3 becomes
    // 3.
    if (p.section == path.section && p.row < path.row) ++above;
  }
  path.row -= above;
  return path;
}

NSIndexPath IndexPathShift::afterSectionInsertion(NSIndexPath path, const std::set<long>& inserted) {
  // The set iterates in ascending order, so no sort is needed.
  for (long s : inserted) {
    if (s <= path.section) ++path.section;
  }
  return path;
}

std::optional<NSIndexPath> IndexPathShift::afterSectionDeletion(NSIndexPath path, const std::set<long>& deleted) {
  if (deleted.count(path.section)) return std::nullopt;
  path.section -= static_cast<long>(std::count_if(deleted.begin(), deleted.end(), [&](long s) { return s < path.section; }));
  return path;
}

}  // namespace uikit
