#include "Src/live/lists/TableListVC.h"

#include "Src/ui/TableViewFun.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;

std::shared_ptr<TableListVC> TableListVC::self() { return std::static_pointer_cast<TableListVC>(shared_from_this()); }

void TableListVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  myTableView = std::make_shared<uikit::UITableView>(
      uikit::CGRectMake(0, kNavTopHeight, screen.size.width, screen.size.height - kNavTopHeight));
  myTableView->setBackgroundColor(uikit::UIColor::clearColor());
  myTableView->setDataSource(std::static_pointer_cast<uikit::UITableViewDataSource>(self()));
  myTableView->setDelegate(std::static_pointer_cast<uikit::UITableViewDelegate>(self()));
  registerRows(*myTableView);
  TableViewFun::setExtraCellLineHidden(*myTableView);
  view()->addSubview(myTableView);

  const std::weak_ptr<TableListVC> weak = self();
  travel::lists::TopBarContent bar = travel::lists::makeTopBarContent(listing_.title, [weak] {
    if (const auto screenSelf = weak.lock()) screenSelf->goBack();
  });
  navTopContentView = bar.view;
  backBtn = bar.backBtn;
  titleLabel = bar.titleLabel;
  drawNavTopContentView(navTopContentView, true);

  emptyView = travel::lists::addEmptyView(*view());
  emptyView->setFrame(uikit::CGRectMake(0, kNavTopHeight, screen.size.width, screen.size.height - kNavTopHeight));
  getDataAndIsNeedPlayWaitView(true);
}

void TableListVC::goBack() { goBackWithIsPop(true, true); }

void TableListVC::handleEmptyView() {
  const bool empty = isListEmpty();
  emptyView->setHidden(!empty);
  myTableView->setHidden(empty);
}

void TableListVC::reloadList() {
  myTableView->reloadData();
  myTableView->layoutIfNeeded();
}

Value TableListVC::parameters(const std::string& lastId) const {
  Value params = travel::lists::pageParameters(lastId, listing_.limit);
  addParameters(params);
  return params;
}

void TableListVC::getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView) {
  travel::lists::requestPage(*this, listing_.module, listing_.action, parameters(travel::lists::kFirstPageId),
                             isNeedPlayWaitView, [this, isNeedPlayWaitView](const Value& reply, bool success) {
                               if (pullRefreshView) pullRefreshView->hasGetOverAndRestore();
                               if (!success) {
                                 if (isNeedPlayWaitView) travel::lists::leaveAfterFailedFirstPage(*this);
                                 return;
                               }
                               handleDataWithRequest(reply);
                               handleEmptyView();
                               const std::weak_ptr<TableListVC> weak = self();
                               travel::lists::reportFirstPage(*this, myTableView, reply,
                                                              [weak](const std::string& lastId) {
                                                                if (const auto screen = weak.lock())
                                                                  screen->pullUpLoadMoreWithLastId(lastId);
                                                              });
                             });
}

void TableListVC::pullUpLoadMoreWithLastId(const std::string& lastId) {
  travel::lists::requestPage(*this, listing_.module, listing_.action, parameters(lastId), false,
                             [this](const Value& reply, bool success) {
                               if (success) appendPage(reply);
                               travel::lists::reportNextPage(*this, reply, success);
                             });
}
