/*
 * Fills the table of a live's viewers on top of TableListVC, which is given the title, request
 * names and page size. The overrides supply the request parameter, the row type and the handling
 * of replies. A first reply replaces dataArray, a later page extends it, and the row methods read
 * from it.
 */
#include "Src/live/lists/NowWatchVC.h"

#include "Src/account/people/FocusAndFansTVCell.h"
#include "Src/core/DestinationScreens.h"

using foundation::Value;

NowWatchVC::NowWatchVC() : TableListVC({kTitle, "Live", "watchUser", kPageLimit}) {}

// Reads liverUid when the parameters are put together, so set it before the list is requested.
void NowWatchVC::addParameters(Value& params) const { params.setObject(liverUid, "live_uid"); }

// Rows share one fixed height, and the cell class must be registered before a row is dequeued by
// its identifier.
void NowWatchVC::registerRows(uikit::UITableView& table) {
  table.setRowHeight(FocusAndFansTVCell::kRowHeight);
  FocusAndFansTVCell::registerIn(table);
}

void NowWatchVC::handleDataWithRequest(const Value& reply) {
  dataArray = OtherUserObj::convertToOtherUserObjArrayWithDictArray(reply["list"]);
  reloadList();
}

void NowWatchVC::appendPage(const Value& reply) {
  for (auto& person : OtherUserObj::convertToOtherUserObjArrayWithDictArray(reply["list"])) {
    dataArray.push_back(std::move(person));
  }
  reloadList();
}

long NowWatchVC::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
  return static_cast<long>(dataArray.size());
}

uikit::UITableViewCellPtr NowWatchVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                     const uikit::NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(FocusAndFansTVCell::kIdentifier, path);
  const auto row = static_cast<std::size_t>(path.row);
  // A negative row turns into a huge unsigned number and fails the same bounds test. The cell is
  // then returned without a user.
  if (auto person = std::dynamic_pointer_cast<FocusAndFansTVCell>(cell); person && row < dataArray.size()) {
    person->configureWithUser(dataArray[row], false);
  }
  return cell;
}

void NowWatchVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  // Done before the bounds test, so the highlight goes away even if no card opens.
  table.deselectRowAtIndexPath(path, true);
  const auto row = static_cast<std::size_t>(path.row);
  if (row >= dataArray.size()) return;
  if (const auto card = travel::destination::personCenterView()) card->showWithPersonUid(dataArray[row]->uid);
}
