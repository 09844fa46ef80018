/*
 * Tests three list screens against the local server: the grid of followed lives, the system
 * messages and the viewers of a live. Each fixture builds the server's data and opens its screen,
 * and the tests then read the rows, the notices and the parameters of the recorded requests. The
 * data has to be in the book before the screen opens, because opening it sends the first request.
 * A failure is scripted for a single action and is answered in place of the book's data.
 */
#include <gtest/gtest.h>

#include "Src/live/lists/LiveEntranceCardCell.h"
#include "Src/live/lists/MyFocusVC.h"
#include "Src/live/lists/NowWatchVC.h"
#include "Src/live/lists/SysMsgVC.h"
#include "Src/live/lists/SystemMessageCell.h"
#include "Src/ui/PagedList.h"
#include "tests/Src/live/lists/ListsTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace liststest {
namespace {

using uikit::NSIndexPath;

class FollowedLivesTest : public ListsTest {
 protected:
  // Returns after the requests sent on opening have been answered and handled, so a test can read
  // dataArray straight away.
  std::shared_ptr<MyFocusVC> openFocus() {
    auto screen = push<MyFocusVC>(travel::destination::kMyFocusVC);
    settleRequests();
    return screen;
  }

  // The panel counts as shown when it sits in the grid; its hidden flag is not consulted.
  bool panelShown(MyFocusVC& screen) const {
    return screen.noFriendLivingBgView->superview().get() == screen.myCollectionView.get();
  }
};

TEST_F(FollowedLivesTest, LoggedOutAtStartAsksNothingAndInvitesToLogIn) {
  // The base fixture has already logged in, so the log-out comes before the screen opens. Clearing
  // the requests afterwards leaves just those the screen itself causes.
  session()->logout();
  harness.advance(1);
  server.clearRequests();
  auto screen = openFocus();
  EXPECT_TRUE(listRequests("Live", "focusList").empty());
  EXPECT_FALSE(screen->myCollectionView->isScrollEnabled());
  EXPECT_TRUE(panelShown(*screen));
  EXPECT_EQ(screen->noFriendLivingLabel->text(), MyFocusVC::kNoLoginText);
  EXPECT_EQ(screen->noFriendLivingBtn->titleForState(uikit::UIControlStateNormal), MyFocusVC::kNoLoginButton);
  EXPECT_FALSE(screen->loginBtn->isHidden());
  // The logged-out notice keeps the offset used for cards; the notice for an empty list, tested
  // below, uses kEmptyOffsetTop.
  EXPECT_DOUBLE_EQ(screen->offsetTop, MyFocusVC::kCardsOffsetTop);
  EXPECT_TRUE(screens::matchesReference(*rootNav()->view(), "lists-followed-logged-out"));

  ASSERT_TRUE(uikit::TouchDriver::tap(screen->loginBtn));
  harness.advance(1);
  EXPECT_NE(top<appservices::StandInLoginScreen>(), nullptr);
}

TEST_F(FollowedLivesTest, CardsFollowTheLoginNotificationsAndAnEmptyListPointsToTheHotList) {
  book.setFocusLives(lives(700, 3));
  auto screen = openFocus();
  ASSERT_EQ(listRequests("Live", "focusList").size(), 1u);
  ASSERT_EQ(screen->dataArray.size(), 3u);
  EXPECT_FALSE(panelShown(*screen));
  EXPECT_TRUE(screen->myCollectionView->isScrollEnabled());
  EXPECT_DOUBLE_EQ(screen->offsetTop, MyFocusVC::kCardsOffsetTop);
  screen->myCollectionView->layoutIfNeeded();
  EXPECT_EQ(screen->myCollectionView->visibleCells().size(), 3u);

  session()->logout();
  // The loop runs until idle with no wait for the transport, since the grid empties on the log-out
  // itself and not on an answer from the server.
  harness.runUntilIdle();
  EXPECT_TRUE(screen->dataArray.empty());
  EXPECT_EQ(screen->myCollectionView->numberOfItemsInSection(0), 0);
  EXPECT_TRUE(panelShown(*screen));
  EXPECT_EQ(screen->noFriendLivingLabel->text(), MyFocusVC::kNoLoginText);

  // After a log-in the empty notice shows until the list arrives.
  book.setFocusLives(Value::makeArray());
  server.clearRequests();
  // Puts the list back on top of the stack, where the log-in and the reference drawing below need
  // it.
  rootNav()->popToViewController(screen, false);
  harness.advance(1);
  ASSERT_TRUE(phoneLogin(loginReply(userDic(kMyUid, "我自己"))));
  EXPECT_EQ(screen->noFriendLivingLabel->text(), MyFocusVC::kNoLiveText);
  EXPECT_DOUBLE_EQ(screen->offsetTop, MyFocusVC::kEmptyOffsetTop);
  settleRequests();
  // The log-in makes the screen ask once, without being opened again.
  EXPECT_EQ(listRequests("Live", "focusList").size(), 1u);
  EXPECT_TRUE(panelShown(*screen));
  EXPECT_TRUE(screen->loginBtn->isHidden());
  EXPECT_EQ(screen->noFriendLivingBtn->titleForState(uikit::UIControlStateNormal), MyFocusVC::kNoLiveButton);
  EXPECT_DOUBLE_EQ(screen->offsetTop, MyFocusVC::kEmptyOffsetTop);
  const auto inset = screen->collectionViewLayoutInsetForSectionAtIndex(*screen->myCollectionView, *screen->myFlowLayout, 0);
  ASSERT_TRUE(inset.has_value());
  // The layout takes the section's top inset from the screen, so the inset has to agree with
  // offsetTop or the grid would not follow the notice.
  EXPECT_DOUBLE_EQ(inset->top, MyFocusVC::kEmptyOffsetTop);
  EXPECT_TRUE(screens::matchesReference(*rootNav()->view(), "lists-followed-empty"));
}

TEST_F(FollowedLivesTest, AFailedListKeepsTheCardsAndACardTapOpensTheRoom) {
  book.setFocusLives(lives(700, 2));
  auto screen = openFocus();
  ASSERT_EQ(screen->dataArray.size(), 2u);
  // Code 0 in the envelope is a failure reported by the server in a proper reply, unlike the
  // transport failure scripted for the viewers further down.
  server.script("Live", "focusList", peers::AppReply::envelope(0, "出错了"));
  screen->getDataAndIsNeedPlayWaitView(false);
  settleRequests();
  EXPECT_EQ(screen->dataArray.size(), 2u);

  screen->myCollectionView->layoutIfNeeded();
  // The hosts are numbered from 700, so item 1 is host 701. The layout pass before this gives the
  // grid a cell to tap.
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->myCollectionView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0))));
  harness.advance(1);
  const auto room = top<appservices::StandInViewerRoom>();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->liverUid, "701");
}

TEST_F(FollowedLivesTest, ALiveARoomFindsOverLeavesTheGridAndTheLastShowsTheNotice) {
  book.setFocusLives(lives(700, 1));
  auto screen = openFocus();
  ASSERT_EQ(screen->dataArray.size(), 1u);
  ASSERT_FALSE(panelShown(*screen));
  // The checks follow at once, with no run of the loop, so the card has to be gone by the time the
  // post returns. The notification carries the host's uid as its value.
  foundation::NotificationCenter::defaultCenter().postNotificationName(LiveObj::kEndedNotification, Value("700"));
  EXPECT_TRUE(screen->dataArray.empty());
  EXPECT_TRUE(panelShown(*screen));
}

TEST_F(FollowedLivesTest, DrawsTheFollowedLives) {
  book.setFocusLives(lives(700, 3));
  auto screen = openFocus();
  waitForCardPictures(*screen->myCollectionView);
  EXPECT_TRUE(screens::matchesReference(*rootNav()->view(), "lists-followed"));
}

class SystemMessagesTest : public ListsTest {
 protected:
  static Value message(int index, int type, const std::string& id) {
    Value dict = Value::makeDictionary();
    // Messages 0, 3, 6 and so on get the long text, so row 0 is tall and row 1 is short.
    dict.setObject("系统消息 " + std::to_string(index) + (index % 3 ? "" : "：这是一条很长的消息，它会占用好几行，行高要随文字变化。"),
                   "text");
    // The remainder keeps the day at two digits: index 1 gives 2026-12-11, and index 12 gives
    // 2026-12-12.
    dict.setObject("2026-12-1" + std::to_string(index % 10), "time");
    dict.setObject(type, "type");
    // An empty id leaves the key out altogether, which is a different case from a key with blank
    // text.
    if (!id.empty()) dict.setObject(id, "id");
    return dict;
  }

  // These messages have type 1 and no id, so they suit tests of paging and drawing; tapping them
  // would open nothing.
  Value messages(int count) const {
    Value list = Value::makeArray();
    for (int i = 0; i < count; ++i) {
      Value one = message(i, 1, "");
      one.setObject(pictures.url("red.png"), "pic");
      list.addObject(one);
    }
    return list;
  }

  std::shared_ptr<SysMsgVC> openMessages() {
    auto screen = push<SysMsgVC>(travel::destination::kSysMsgVC);
    settleRequests();
    return screen;
  }

  // Lays the table out first, so that the cells of the rows in view exist when one is asked for.
  uikit::UITableViewCellPtr row(SysMsgVC& screen, long index) {
    screen.myTableView->layoutIfNeeded();
    return screen.myTableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0));
  }
};

TEST_F(SystemMessagesTest, PagesOfTwentyGrowByTheCursorAndARefreshStartsAgain) {
  // With 20 messages to a page, 25 of them make one full page and a second page of 5.
  book.setSystemMessages(messages(25));
  auto screen = openMessages();
  const auto first = listRequests("Index", "getSysmsg");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].param("last_id"), "0");
  EXPECT_EQ(first[0].param("limit"), "20");
  EXPECT_EQ(screen->myTableView->numberOfRowsInSection(0), 20);
  EXPECT_TRUE(screen->emptyView->isHidden());
  EXPECT_EQ(screen->titleLabel->text(), SysMsgVC::kTitle);
  ASSERT_NE(screen->pullRefreshView, nullptr);

  screen->pullUpView->handleStateStartLoad();
  harness.advance(1);
  settleRequests();
  // The cursor is the position reached so far: 0 asks for the first page and 20 for what follows
  // the twentieth message.
  EXPECT_EQ(listRequests("Index", "getSysmsg").back().param("last_id"), "20");
  EXPECT_EQ(screen->dataArray.arrayValue().size(), 25u);

  screen->pullRefreshView->pullToRefreshActionSelector();
  settleRequests();
  EXPECT_EQ(listRequests("Index", "getSysmsg").back().param("last_id"), "0");
  // A refresh replaces the rows instead of adding to them, so the count falls from 25 to 20.
  EXPECT_EQ(screen->dataArray.arrayValue().size(), 20u);

  // A failed refresh keeps the rows and the screen.
  server.script("Index", "getSysmsg", peers::AppReply::envelope(0, "出错了"));
  screen->pullRefreshView->pullToRefreshActionSelector();
  settleRequests();
  // One second outlasts the delay after which a failed opening load leaves, so a leave wrongly
  // started by the refresh would show in the check of the top screen.
  harness.advance(1);
  EXPECT_EQ(screen->dataArray.arrayValue().size(), 20u);
  EXPECT_EQ(rootNav()->topViewController(), screen);
}

TEST_F(SystemMessagesTest, RowsShowTheirMessageAndGrowWithTheText) {
  book.setSystemMessages(messages(4));
  auto screen = openMessages();
  const auto cell = std::dynamic_pointer_cast<SystemMessageCell>(row(*screen, 1));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->contentLabel->text(), "系统消息 1");
  EXPECT_EQ(cell->timeLabel->text(), "2026-12-11");
  // The picture comes from the picture server separately from the list, so the row can be there
  // before its image is.
  servertest::waitFor([&] { return cell->systemImageView->image() != nullptr; });
  // Heights are asked of the screen directly: row 1 has the short text and row 0 the long one.
  const double shortRow = screen->tableViewHeightForRowAtIndexPath(*screen->myTableView, NSIndexPath::indexPathForRow(1, 0));
  const double longRow = screen->tableViewHeightForRowAtIndexPath(*screen->myTableView, NSIndexPath::indexPathForRow(0, 0));
  EXPECT_GE(shortRow, SystemMessageCell::kMinimumHeight);
  EXPECT_GT(longRow, shortRow);
  EXPECT_DOUBLE_EQ(cell->labelBgView->layer()->cornerRadius(), 5);
  // A radius of half the side turns the square picture into a circle.
  EXPECT_DOUBLE_EQ(cell->systemImageView->layer()->cornerRadius(), SystemMessageCell::kPictureSide / 2);
  // The reference drawing needs the pictures of all rows in view, not just that of row 1 awaited
  // above.
  servertest::waitFor([&] {
    for (const auto& visible : screen->myTableView->visibleCells()) {
      const auto shown = std::dynamic_pointer_cast<SystemMessageCell>(visible);
      if (shown && !shown->systemImageView->image()) return false;
    }
    return true;
  });
  harness.advance(1);
  EXPECT_TRUE(screens::matchesReference(*rootNav()->view(), "lists-system-messages"));
}

TEST_F(SystemMessagesTest, TapsOpenTheRoomOrThePageByTheListsOwnCodes) {
  // Type 2 opens the room of the host in id, and type 3 opens the page whose address is in id.
  // These codes differ from the carousel's, where 1 is the room and 2 the page, so the two
  // mappings cannot be shared.
  Value list = Value::makeArray();
  list.addObject(message(0, 2, "808"));
  list.addObject(message(1, 3, "https://pages.test/news"));
  list.addObject(message(2, 1, "808"));
  list.addObject(message(3, 2, ""));
  Value untyped = message(4, 0, "808");
  // The builder always writes a type, so the key is taken out again to get a message without one.
  untyped.removeObjectForKey("type");
  list.addObject(untyped);
  book.setSystemMessages(list);
  auto screen = openMessages();

  ASSERT_TRUE(uikit::TouchDriver::tap(row(*screen, 0)));
  harness.advance(1);
  auto room = top<appservices::StandInViewerRoom>();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->liverUid, "808");
  // A message carries a host's id but no live object, so the room is opened with the uid alone.
  EXPECT_EQ(room->outerLiveObj, nullptr);
  rootNav()->popToViewController(screen, false);
  harness.advance(1);

  ASSERT_TRUE(uikit::TouchDriver::tap(row(*screen, 1)));
  harness.advance(1);
  auto page = top<appservices::StandInActivityPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url, "https://pages.test/news");
  EXPECT_EQ(page->titleStr, std::nullopt);
  rootNav()->popToViewController(screen, false);
  harness.advance(1);

  // Row 2 has a type that opens nothing, row 3 has a room type without an id, and row 4 has an id
  // without a type.
  for (long index : {2, 3, 4}) {
    ASSERT_TRUE(uikit::TouchDriver::tap(row(*screen, index)));
    harness.advance(1);
    EXPECT_EQ(rootNav()->topViewController(), screen) << index;
  }
}

TEST_F(SystemMessagesTest, NoMessageShowsTheEmptyNotice) {
  // Nothing was put in the book, so the first page arrives successfully but empty. That shows the
  // notice, whereas a failed first page leaves the screen.
  auto screen = openMessages();
  EXPECT_FALSE(screen->emptyView->isHidden());
  EXPECT_TRUE(screen->myTableView->isHidden());
  EXPECT_TRUE(screens::matchesReference(*rootNav()->view(), "lists-system-messages-empty"));
}

TEST_F(SystemMessagesTest, AFailedOpeningLoadLeavesTheScreenAfterSevenTenths) {
  server.script("Index", "getSysmsg", peers::AppReply::envelope(0, "出错了"));
  // Pushed without moving the clock, so the delay counts from the reply.
  auto screen = travel::destination::instantiateDestination(travel::destination::kSysMsgVC);
  rootNav()->pushViewController(screen, false);
  servertest::waitUntilTransportIdle(*transport);
  // Stops a tenth of a second short of the delay, when the list must still be there. The next step
  // completes the delay and adds the time of the transition, so that the pop has finished.
  harness.advance(PagedList::kFailedFirstPageLeaveDelay - 0.1);
  EXPECT_EQ(rootNav()->topViewController(), screen);
  harness.advance(0.1 + uikit::UIViewController::kTransitionDuration);
  EXPECT_NE(rootNav()->topViewController(), screen);
}

// The delayed leave closes only the failed list: a screen pushed over it
// meanwhile stays on top, and the list is taken out from beneath it.
TEST_F(SystemMessagesTest, AScreenPushedBeforeTheDelayedLeaveStaysOnTop) {
  server.script("Index", "getSysmsg", peers::AppReply::envelope(0, "出错了"));
  auto screen = push<SysMsgVC>(travel::destination::kSysMsgVC);
  servertest::waitUntilTransportIdle(*transport);
  auto other = std::make_shared<appservices::StandInScreen>();
  rootNav()->pushViewController(other, false);
  harness.advance(1);
  EXPECT_EQ(rootNav()->topViewController(), other);
  const auto& stack = rootNav()->viewControllers();
  // Another screen on top does not prove that the list is gone, so the whole stack is searched for
  // it.
  EXPECT_EQ(std::find(stack.begin(), stack.end(), screen), stack.end());
}

class ViewersListTest : public ListsTest {
 protected:
  // Ids run upwards from firstId, so viewers(1, 31) gives ids 1 to 31 and row n holds id n + 1.
  static Value viewers(int firstId, int count) {
    Value list = Value::makeArray();
    for (int i = 0; i < count; ++i) {
      Value person = Value::makeDictionary();
      person.setObject(std::to_string(firstId + i), "id");
      person.setObject("观众" + std::to_string(firstId + i), "username");
      list.addObject(person);
    }
    return list;
  }

  std::shared_ptr<NowWatchVC> openViewers(const std::string& liverUid) {
    auto screen =
        std::dynamic_pointer_cast<NowWatchVC>(travel::destination::instantiateDestination(NowWatchVC::kInterfaceFile));
    // The uid is set between making and pushing the screen, because the push loads the view and so
    // sends the first request, which carries live_uid. The shared push() does both steps in one
    // and leaves no room for this.
    screen->liverUid = liverUid;
    rootNav()->pushViewController(screen, true);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    settleRequests();
    return screen;
  }
};

TEST_F(ViewersListTest, PagesOfThirtyByTheLiveAndATapOpensTheCard) {
  // One viewer more than a page of 30, so the second page brings a single row.
  book.setViewers("55", viewers(1, 31));
  auto screen = openViewers("55");
  const auto first = listRequests("Live", "watchUser");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].param("live_uid"), "55");
  EXPECT_EQ(first[0].param("limit"), "30");
  EXPECT_EQ(first[0].param("last_id"), "0");
  EXPECT_EQ(screen->dataArray.size(), 30u);
  EXPECT_FALSE(screen->pullUpView->isHidden());
  // This list has no pull-down header, unlike the system messages; it grows by the footer alone.
  EXPECT_EQ(screen->pullRefreshView, nullptr);

  screen->pullUpView->handleStateStartLoad();
  harness.advance(1);
  settleRequests();
  EXPECT_EQ(listRequests("Live", "watchUser").back().param("last_id"), "30");
  EXPECT_EQ(screen->dataArray.size(), 31u);

  screen->myTableView->layoutIfNeeded();
  ASSERT_TRUE(uikit::TouchDriver::tap(screen->myTableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))));
  harness.advance(1);
  EXPECT_EQ(trace.back(), "person card shows 3");
}

TEST_F(ViewersListTest, NoViewerShowsTheEmptyNoticeAndNoNetworkLeaves) {
  auto screen = openViewers("56");
  EXPECT_FALSE(screen->emptyView->isHidden());
  EXPECT_TRUE(screen->myTableView->isHidden());
  // The first screen is taken off the stack, so that the next opening starts with a new screen and
  // a first page of its own.
  rootNav()->popToRootViewControllerAnimated(false);
  harness.advance(1);

  // A transport failure, as without network.
  server.script("Live", "watchUser", peers::AppReply::raw(500, ""));
  auto offline = openViewers("56");
  harness.advance(PagedList::kFailedFirstPageLeaveDelay + uikit::UIViewController::kTransitionDuration);
  EXPECT_NE(rootNav()->topViewController(), offline);
}

}  // namespace
}  // namespace liststest
