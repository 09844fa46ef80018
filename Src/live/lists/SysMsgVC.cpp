/*
 * Lists system messages on top of TableListVC, keeping them as raw values in dataArray. Rows,
 * heights and taps fetch their message through messageAt, which does the bounds check. Heights are
 * cached by row number, so replacing the list must also clear the cache.
 */
#include "Src/live/lists/SysMsgVC.h"

#include "Src/core/goToVC.h"
#include "Src/live/lists/SystemMessageCell.h"

using foundation::Value;

SysMsgVC::SysMsgVC() : TableListVC({kTitle, "Index", "getSysmsg", kPageLimit}) {}

void SysMsgVC::registerRows(uikit::UITableView& table) { SystemMessageCell::registerIn(table); }

// Creates the pull view at the first appearance, after a layout pass; later appearances find it
// and stop.
void SysMsgVC::viewWillAppear(bool animated) {
  TableListVC::viewWillAppear(animated);
  view()->layoutIfNeeded();
  if (pullRefreshView) return;
  pullRefreshView =
      PullRefreshView::initWithParentView(myTableView, whileAlive([this] { getDataAndIsNeedPlayWaitView(false); }));
}

void SysMsgVC::handleDataWithRequest(const Value& reply) {
  // Anything but an array counts as an empty list, so dataArray stays an array for the methods
  // that read it.
  dataArray = reply["list"].isArray() ? reply["list"] : Value::makeArray();
  heights_.clear();
  reloadList();
}

// Keeps the cached heights: new messages go to the end, so rows 0 to 19 stay valid when row 20
// arrives. A reply without an array adds nothing.
void SysMsgVC::appendPage(const Value& reply) {
  if (reply["list"].isArray()) {
    for (const Value& message : reply["list"].arrayValue()) dataArray.addObject(message);
  }
  reloadList();
}

// Gives an empty Value for a row outside the list, so callers need no check of their own.
Value SysMsgVC::messageAt(long row) const {
  const auto& messages = dataArray.arrayValue();
  if (row < 0 || static_cast<std::size_t>(row) >= messages.size()) return Value();
  return messages[static_cast<std::size_t>(row)];
}

long SysMsgVC::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
  return static_cast<long>(dataArray.arrayValue().size());
}

uikit::UITableViewCellPtr SysMsgVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                   const uikit::NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(SystemMessageCell::kIdentifier, path);
  if (auto row = std::dynamic_pointer_cast<SystemMessageCell>(cell)) row->configureWithDic(messageAt(path.row));
  return cell;
}

// Measures a row's text the first time its height is asked for and answers from the cache
// afterwards.
double SysMsgVC::tableViewHeightForRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  const auto cached = heights_.find(path.row);
  if (cached != heights_.end()) return cached->second;
  const double height = SystemMessageCell::heightForDic(messageAt(path.row), table.bounds().size.width);
  heights_[path.row] = height;
  return height;
}

void SysMsgVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath& path) {
  const Value message = messageAt(path.row);
  const std::string target = message["id"].stringValue();
  switch (message["type"].intValue()) {
    case kLiveRoomType:
      goToVC::sharedInstance()->goToWatchLiveWithLiverUid(target, nullptr);
      break;
    case kWebPageType:
      goToVC::sharedInstance()->goToActivityViewWithURL(target, std::nullopt);
      break;
    default:
      break;
  }
}
