#pragma once
// TableListVC: a list screen pushed over the home (the system messages, a
// live's viewers): the top bar with a back button and the title, one table
// below it, the empty notice "这里空荡荡的" shown instead of the table while
// the list is empty, and the server paging of module/action kLimit rows at a
// time. A first page that fails with the wait view (the opening load) makes
// the screen leave 0.7 s later; a failed refresh or next page keeps the rows.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/live/lists/ListScreenSupport.h"
#include "Src/ui/BaseViewController.h"
#include "Src/ui/PagedList.h"
#include "platform/uikit/UITableView.h"

class TableListVC : public BaseViewController, public uikit::UITableViewDataSource, public uikit::UITableViewDelegate {
 public:
  void viewDidLoad() override;

  // First page, with or without the wait view; nothing before the view has
  // loaded.
  void getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView);
  void pullUpLoadMoreWithLastId(const std::string& lastId);
  void handleEmptyView();
  void goBack();

  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UIButton> backBtn;
  std::shared_ptr<uikit::UILabel> titleLabel;
  std::shared_ptr<uikit::UITableView> myTableView;
  std::shared_ptr<CommonEmptyView> emptyView;

 protected:
  struct Listing {
    std::string title;
    std::string module;
    std::string action;
    std::int32_t limit = 0;
  };
  explicit TableListVC(Listing listing) : listing_(std::move(listing)) {}

  // The page's parameters besides "last_id" and "limit".
  virtual void addParameters(foundation::Value&) const {}
  virtual void registerRows(uikit::UITableView& table) = 0;
  virtual bool isListEmpty() const = 0;
  // Replace the rows with a first page / append a next page.
  virtual void handleDataWithRequest(const foundation::Value& reply) = 0;
  virtual void appendPage(const foundation::Value& reply) = 0;
  void reloadList();

 private:
  std::shared_ptr<TableListVC> self();

  const Listing listing_;
  std::unique_ptr<PagedList> pages_;
};
