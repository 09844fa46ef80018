#pragma once
// PeopleListScreen: what the people list screens share, on the base screen.
// The base screen's top bar with a back button and a title, a table below
// it, the empty notice behind the table, and the server paging of the
// lists (PagedList, with the "uid" of the list): a failed first page makes
// the screen leave PagedList::kFailedFirstPageLeaveDelay later, only while
// it is still on top.
//
// PersonRowsScreen adds the person rows: one FocusAndFansTVCell per user,
// a tap opening the user card, and the moves a follow or ban change makes.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/data/OtherUserObj.h"
#include "Src/ui/BaseViewController.h"
#include "Src/ui/CommonEmptyView.h"
#include "Src/ui/PagedList.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class PeopleListScreen : public BaseViewController,
                         public uikit::UITableViewDataSource,
                         public uikit::UITableViewDelegate {
 public:
  static constexpr const char* kEmptyText = "这里空荡荡的";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The back button: cancels the screen's requests, gives its loading sign back and
  // pops the screen, animated, when it is on top.
  void goBack();
  // The notice shows exactly while the list has nothing to show.
  void handleEmptyView();

  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UIButton> backBtn;
  std::shared_ptr<uikit::UILabel> titleLabel;
  std::shared_ptr<uikit::UITableView> myTableView;
  std::shared_ptr<CommonEmptyView> emptyView;

 protected:
  PeopleListScreen(double rowHeight, std::string emptyText);
  virtual bool isListEmpty() const = 0;
  // The top bar's extra views (the search field).
  virtual void buildTopBar(uikit::UIView&) {}

  // The paging request: module, action, page size and the uid sent.
  struct Paging {
    std::string module;
    std::string action;
    std::int32_t limit = 0;
    std::function<std::string()> uid;
  };
  // Called once the table exists (from viewDidLoad on).
  void setPaging(Paging paging);
  // First page: handleDataWithRequest gets an accepted reply, then the
  // empty notice is updated and the footer learns the cursor.
  void getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView);
  // Next page, asked for by the footer: appendPage gets an accepted reply.
  void pullUpLoadMoreWithLastId(const std::string& lastId);
  virtual void handleDataWithRequest(const foundation::Value& reply) = 0;
  virtual void appendPage(const foundation::Value& reply) = 0;
  void reloadList();

 private:
  std::shared_ptr<PeopleListScreen> self();

  const double rowHeight_;
  const std::string emptyText_;
  std::unique_ptr<PagedList> pages_;
};

class PersonRowsScreen : public PeopleListScreen {
 public:
  long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  double tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;

  std::vector<std::shared_ptr<OtherUserObj>> dataArray;

 protected:
  PersonRowsScreen(std::string emptyText);
  bool isListEmpty() const override { return dataArray.empty(); }
  void viewDidLoad() override;
  // The first row of the person goes; with `onTop` the person becomes the
  // first row. The list and the empty notice follow.
  void movePerson(const std::shared_ptr<OtherUserObj>& person, bool onTop);
  // Observes `name` for as long as the screen lives; `change` gets each
  // notification's person while the screen's view is loaded.
  using PersonChange = std::function<void(PersonRowsScreen& screen, const std::shared_ptr<OtherUserObj>& person)>;
  void observePersonNotices(const std::string& name, PersonChange change);
  // The same where each notification's person goes on top when `isIn`
  // holds for it, else out of the list.
  void observePersonChanges(const std::string& name, bool (*isIn)(const OtherUserObj&));
  // The rows are the reply's "list", or grow by it.
  void handleDataWithRequest(const foundation::Value& reply) override;
  void appendPage(const foundation::Value& reply) override;
  // Called on a tapped row after the card opened.
  virtual void didOpenCard() {}
};
