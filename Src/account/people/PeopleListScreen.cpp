/*
 * Carries the common life of a list screen: build the table, top bar and notice, load a first
 * page, then add further pages as the footer asks for them. PeopleListScreen owns the views and
 * the PagedList and leaves the rows to its subclass; PersonRowsScreen keeps them as a vector of
 * users and draws, opens and moves them. A subclass calls setPaging after the base viewDidLoad and
 * before the first load. Whatever changes the rows then reloads the table, and the first page and
 * single moves also update the empty notice.
 */
#include "Src/account/people/PeopleListScreen.h"

#include <algorithm>

#include "Src/account/people/FocusAndFansTVCell.h"
#include "Src/account/people/PeopleCommon.h"
#include "Src/core/ScreenPageSender.h"
#include "Src/ui/TableViewFun.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;
using uikit::CGRectMake;

PeopleListScreen::PeopleListScreen(double rowHeight, std::string emptyText)
    : rowHeight_(rowHeight), emptyText_(std::move(emptyText)) {}

std::shared_ptr<PeopleListScreen> PeopleListScreen::self() {
  // Needs a shared_ptr that already owns the screen, so it cannot be used in a constructor.
  return std::static_pointer_cast<PeopleListScreen>(shared_from_this());
}

void PeopleListScreen::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  myTableView = std::make_shared<uikit::UITableView>(
      CGRectMake(0, kNavTopHeight, screen.size.width, screen.size.height - kNavTopHeight));
  myTableView->setRowHeight(rowHeight_);
  myTableView->setBackgroundColor(uikit::UIColor::clearColor());
  myTableView->setDataSource(std::static_pointer_cast<uikit::UITableViewDataSource>(self()));
  myTableView->setDelegate(std::static_pointer_cast<uikit::UITableViewDelegate>(self()));
  TableViewFun::setExtraCellLineHidden(*myTableView);
  view()->addSubview(myTableView);

  // whileAlive ties the callback to the screen's life, so the button cannot call into a destroyed
  // screen through the raw this.
  travel::people::TopBar top = travel::people::addTopBar(*this, whileAlive([this] { goBack(); }));
  navTopContentView = top.content;
  backBtn = top.backBtn;
  titleLabel = top.titleLabel;
  // Runs once the bar's title and back button are stored, so a subclass can place its own views
  // around them.
  buildTopBar(*navTopContentView);

  emptyView = std::make_shared<CommonEmptyView>(
      CGRectMake(0, 0, screen.size.width, screen.size.height - kNavTopHeight), emptyText_);
  emptyView->setHidden(true);
  // Goes in at the bottom of the view order, behind the table, and stays hidden until the first
  // page tells whether there are rows.
  view()->insertSubview(emptyView, 0);
}

void PeopleListScreen::viewWillAppear(bool) { view()->layoutIfNeeded(); }

void PeopleListScreen::goBack() { travel::people::leaveScreen(*this); }

void PeopleListScreen::handleEmptyView() {
  const bool empty = isListEmpty();
  emptyView->setHidden(!empty);
  myTableView->setHidden(empty);
}

void PeopleListScreen::reloadList() {
  myTableView->reloadData();
  // Lays the table out at once instead of waiting for the next layout pass.
  myTableView->layoutIfNeeded();
}

void PeopleListScreen::setPaging(Paging paging) {
  // The uid is kept as a function and read when the request parameters are filled in, so a list
  // whose uid changes sends the current one. An empty function sends an empty uid.
  auto uid = std::move(paging.uid);
  // A second call replaces the PagedList and with it the earlier listing. The new one is bound to
  // myTableView, which must exist by now.
  pages_ = std::make_unique<PagedList>(
      *this, myTableView,
      PagedList::Listing{travel::screenPageSender(*this, paging.module, paging.action), paging.limit,
                         [uid = std::move(uid)](Value& params) { params.setObject(uid ? uid() : std::string(), "uid"); }},
      [this](const Value& reply) { appendPage(reply); });
}

void PeopleListScreen::getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView) {
  // pages_ must have been set by setPaging. On success the rows are stored first, because
  // handleEmptyView asks isListEmpty about the new list; on failure the screen leaves after a
  // delay.
  pages_->loadFirstPage(isNeedPlayWaitView, {[this](const Value& reply) {
                                               handleDataWithRequest(reply);
                                               handleEmptyView();
                                             },
                                             [this] { pages_->leaveLater(); }});
}

void PeopleListScreen::pullUpLoadMoreWithLastId(const std::string& lastId) { pages_->loadNextPage(lastId); }

PersonRowsScreen::PersonRowsScreen(std::string emptyText)
    : PeopleListScreen(FocusAndFansTVCell::kRowHeight, std::move(emptyText)) {}

void PersonRowsScreen::viewDidLoad() {
  PeopleListScreen::viewDidLoad();
  // Has to follow the base call, which creates myTableView.
  FocusAndFansTVCell::registerIn(*myTableView);
}

long PersonRowsScreen::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
  return static_cast<long>(dataArray.size());
}

uikit::UITableViewCellPtr PersonRowsScreen::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                           const uikit::NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(FocusAndFansTVCell::kIdentifier, path);
  if (auto row = std::dynamic_pointer_cast<FocusAndFansTVCell>(cell)) {
    row->configureWithUser(dataArray.at(static_cast<std::size_t>(path.row)), false);
  }
  return cell;
}

double PersonRowsScreen::tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) {
  return FocusAndFansTVCell::kRowHeight;
}

void PersonRowsScreen::tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  // An index outside the current list opens nothing.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= dataArray.size()) return;
  didOpenCard();
  travel::people::showPersonCard(dataArray[static_cast<std::size_t>(path.row)]->uid);
}

void PersonRowsScreen::movePerson(const std::shared_ptr<OtherUserObj>& person, bool onTop) {
  // People are matched by uid and not by pointer, because a notification's person is a freshly
  // converted object. The person must not be null.
  const auto found = std::find_if(dataArray.begin(), dataArray.end(),
                                  [&](const auto& row) { return row->uid == person->uid; });
  if (found != dataArray.end()) dataArray.erase(found);
  // With rows A, B, C, moving B on top gives B, A, C, and moving it out gives A, C. A person who
  // was not listed is simply added when onTop is set.
  if (onTop) dataArray.insert(dataArray.begin(), person);
  reloadList();
  handleEmptyView();
}

void PersonRowsScreen::observePersonNotices(const std::string& name, PersonChange change) {
  foundation::NotificationCenter::defaultCenter().addObserver(
      shared_from_this(), name, whileAlive([this, change = std::move(change)](const foundation::Notification& note) {
        const auto person = travel::people::personFromNotice(note);
        // The view check matters because a change such as movePerson uses the table and the
        // notice, which do not exist before viewDidLoad. A notice without a person is dropped.
        if (person && isViewLoaded()) change(*this, person);
      }));
}

void PersonRowsScreen::observePersonChanges(const std::string& name, bool (*isIn)(const OtherUserObj&)) {
  // isIn is a plain function pointer, so it can be a lambda without captures; whatever it needs
  // must come from the person.
  observePersonNotices(name, [isIn](PersonRowsScreen& screen, const std::shared_ptr<OtherUserObj>& person) {
    screen.movePerson(person, isIn(*person));
  });
}

void PersonRowsScreen::handleDataWithRequest(const Value& reply) {
  // A first page replaces the rows, including any that movePerson had put in before the reply
  // came.
  dataArray = OtherUserObj::convertToOtherUserObjArrayWithDictArray(reply["list"]);
  reloadList();
}

void PersonRowsScreen::appendPage(const Value& reply) {
  for (auto& person : OtherUserObj::convertToOtherUserObjArrayWithDictArray(reply["list"])) {
    // New rows go at the end, in the reply's order.
    dataArray.push_back(std::move(person));
  }
  reloadList();
}
