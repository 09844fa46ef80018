/*
 * Builds a list screen and moves server pages into it. Loading the view creates the table, the
 * pager, the top bar and the empty notice, then requests the first page. A first-page reply goes
 * to the subclass's handleDataWithRequest and then to handleEmptyView, which picks table or
 * notice; a later page goes to appendPage. The pager doubles as the mark that the view has loaded.
 */
#include "Src/live/lists/TableListVC.h"

#include "Src/core/ScreenPageSender.h"
#include "Src/ui/TableViewFun.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;

std::shared_ptr<TableListVC> TableListVC::self() { return std::static_pointer_cast<TableListVC>(shared_from_this()); }

void TableListVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  // The table fills the screen below the bar. emptyView gets the same frame later, so
  // handleEmptyView can swap one for the other in place.
  myTableView = std::make_shared<uikit::UITableView>(
      uikit::CGRectMake(0, kNavTopHeight, screen.size.width, screen.size.height - kNavTopHeight));
  myTableView->setBackgroundColor(uikit::UIColor::clearColor());
  myTableView->setDataSource(std::static_pointer_cast<uikit::UITableViewDataSource>(self()));
  myTableView->setDelegate(std::static_pointer_cast<uikit::UITableViewDelegate>(self()));
  registerRows(*myTableView);
  TableViewFun::setExtraCellLineHidden(*myTableView);
  view()->addSubview(myTableView);
  // The pager takes the table, so the table must exist by now.
  pages_ = std::make_unique<PagedList>(
      *this, myTableView,
      PagedList::Listing{travel::screenPageSender(*this, listing_.module, listing_.action), listing_.limit,
                         [this](Value& params) { addParameters(params); }},
      [this](const Value& reply) { appendPage(reply); });

  travel::lists::TopBarContent bar = travel::lists::makeTopBarContent(listing_.title, whileAlive([this] { goBack(); }));
  navTopContentView = bar.view;
  backBtn = bar.backBtn;
  titleLabel = bar.titleLabel;
  drawNavTopContentView(navTopContentView, true);

  emptyView = travel::lists::addEmptyView(*view());
  emptyView->setFrame(uikit::CGRectMake(0, kNavTopHeight, screen.size.width, screen.size.height - kNavTopHeight));
  // Comes last because the reply handlers use emptyView and the table, both created above.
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

void TableListVC::getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView) {
  // Before the view has loaded there is no list yet: loading it asks for
  // the first page.
  if (!pages_) return;
  pages_->loadFirstPage(isNeedPlayWaitView, {[this](const Value& reply) {
                                               // The pull-to-refresh header is restored on success
                                               // and on failure alike; otherwise it would stay open
                                               // after a failed refresh.
                                               if (pullRefreshView) pullRefreshView->hasGetOverAndRestore();
                                               handleDataWithRequest(reply);
                                               handleEmptyView();
                                             },
                                             [this, isNeedPlayWaitView] {
                                               if (pullRefreshView) pullRefreshView->hasGetOverAndRestore();
                                               if (isNeedPlayWaitView) pages_->leaveLater();
                                             }});
}

// Needs a loaded view, since pages_ is created in viewDidLoad.
void TableListVC::pullUpLoadMoreWithLastId(const std::string& lastId) { pages_->loadNextPage(lastId); }
