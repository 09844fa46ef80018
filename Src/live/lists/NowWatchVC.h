#pragma once
// NowWatchVC: the people watching a live now, from "Live" / "watchUser" for
// the host's uid, kPageLimit at a time, one person row each; a tap opens the
// person's card. No pull-to-refresh: the list is loaded on opening and grows
// by the load-more footer.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Src/core/data/OtherUserObj.h"
#include "Src/live/lists/TableListVC.h"

class NowWatchVC : public TableListVC {
 public:
  static constexpr std::int32_t kPageLimit = 30;
  static constexpr const char* kInterfaceFile = "NowWatchVC";
  static constexpr const char* kTitle = "在线观众";

  NowWatchVC();

  long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;

  std::string liverUid;
  std::vector<std::shared_ptr<OtherUserObj>> dataArray;

 protected:
  void addParameters(foundation::Value& params) const override;
  void registerRows(uikit::UITableView& table) override;
  bool isListEmpty() const override { return dataArray.empty(); }
  void handleDataWithRequest(const foundation::Value& reply) override;
  void appendPage(const foundation::Value& reply) override;
};
