#pragma once
// SysMsgVC: the logged-in user's system messages from "Index" / "getSysmsg",
// kPageLimit at a time, refreshed by pulling the table down. A tap opens the
// message's target by its "type": 2 the live room of the host whose uid is
// "id", 3 the web page at "id" (these two codes are the system list's own;
// adverts and pushes use them the other way round); any other nothing.
//
// Thread safety: main thread only.

#include <map>

#include "Src/live/lists/TableListVC.h"

class SysMsgVC : public TableListVC {
 public:
  static constexpr std::int32_t kPageLimit = 20;
  static constexpr std::int32_t kLiveRoomType = 2;
  static constexpr std::int32_t kWebPageType = 3;
  static constexpr const char* kTitle = "系统消息";

  SysMsgVC();
  void viewWillAppear(bool animated) override;

  long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  double tableViewHeightForRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath& path) override;

  foundation::Value dataArray = foundation::Value::makeArray();

 protected:
  void registerRows(uikit::UITableView& table) override;
  bool isListEmpty() const override { return dataArray.arrayValue().empty(); }
  void handleDataWithRequest(const foundation::Value& reply) override;
  void appendPage(const foundation::Value& reply) override;

 private:
  foundation::Value messageAt(long row) const;
  // Row heights by row, measured once per list.
  std::map<long, double> heights_;
};
