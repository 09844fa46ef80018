// The people lists against the local application server's pages: fans and
// follows with the card's follow changes, the black list with its ban
// changes, paging with the server's cursor, failed pages, and the search.
#include <gtest/gtest.h>

#include <algorithm>

#include "Src/account/people/BlackListVC.h"
#include "Src/account/people/FocusAndFansTVCell.h"
#include "Src/account/people/FocusAndFansVC.h"
#include "Src/account/people/PeopleCommon.h"
#include "Src/account/people/SearchVC.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/goToVC.h"
#include "Src/ui/PagedList.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/uikit/TouchDriver.h"
#include "tests/Src/account/people/PeopleTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Gate.h"

namespace peopletest {
namespace {

// A hommePage answer: the person goes under info in the payload, with code 1 for accepted.
peers::AppReply profile(const Value& info) {
  Value payload = Value::makeDictionary();
  payload.setObject(info, "info");
  return peers::AppReply::envelope(1, "", payload);
}

// Keeps the order of the rows, so comparing with it checks where a row went as well as whether it
// is there.
std::vector<std::string> uids(const std::vector<std::shared_ptr<OtherUserObj>>& rows) {
  std::vector<std::string> result;
  for (const auto& row : rows) result.push_back(row->uid);
  return result;
}

class PeopleListsTest : public PeopleTest {
 protected:
  // Null if the dispatcher brought another screen to the top.
  std::shared_ptr<FocusAndFansVC> openFocusAndFans(std::int32_t type, const std::string& uid) {
    goToVC::sharedInstance()->goToFocusAndFansVCWithType(type, uid);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    return top<FocusAndFansVC>();
  }

  std::shared_ptr<BlackListVC> openBlackList() {
    return push<BlackListVC>(travel::destination::instantiateDestination(travel::people::kBlackListVC));
  }

  // Waits for the n-th answer of module/action to reach the screen.
  void waitForAnswers(const std::string& module, const std::string& action, std::size_t n) {
    // n counts from the start of the test, so a caller that has asked before adds one to the
    // earlier count. The server notes a request before its answer is handled, hence the settling
    // afterwards.
    servertest::waitFor([&] { return server.requestsTo(module, action).size() >= n; });
    settleRequests();
  }

  // Opens the card for a person the server describes, then runs `act` on
  // it with the server accepting; waits for the change to be posted.
  void actOnCard(const Value& info, const std::string& module, const std::string& action,
                 void (PersonCenterView::*act)()) {
    // The profile is scripted before the card asks for it. The card may have shown someone else
    // before, so it counts as ready only when it also carries this person's uid.
    server.script("User", "hommePage", profile(info));
    const auto shown = card();
    shown->showWithPersonUid(info["id"].stringValue());
    waitThenSettle([&] { return !shown->containerView->isHidden() && shown->uid == info["id"].stringValue(); });
    // Counted before the act, so that the wait ends with this change and not with an earlier one
    // to the same action.
    const std::size_t before = server.requestsTo(module, action).size();
    server.script(module, action, peers::AppReply::envelope(1, ""));
    ((*shown).*act)();
    waitForAnswers(module, action, before + 1);
    shown->close();
    harness.advance(1);
  }

  // doFocus turns the present state around: it follows, or with is_focus 1 in info it unfollows.
  void follow(const Value& info) { actOnCard(info, "User", "doFocus", &PersonCenterView::doFocus); }

  void banOrLift(const Value& info) {
    actOnCard(info, "Forbidden", "forbiddenRoomTalk", &PersonCenterView::goToSet);
  }

  // Pulls the list more than the footer's threshold past its end, lets go,
  // and waits for the n-th page request to be answered.
  void pullForPage(uikit::UITableView& table, const std::string& module, const std::string& action, std::size_t n) {
    // Starts from the very end, or from 0 when the rows don't fill the table, so the drag of 200
    // points upward goes wholly past the end.
    table.setContentOffset({0, std::max(0.0, table.contentSize().height - table.bounds().size.height)});
    table.drag({187, 500}, {187, 300}, 1.0);
    harness.advance(PullUpLoadMoreView::kInsetAnimationSeconds);
    waitForAnswers(module, action, n);
    harness.advance(1);
  }

  // One value for each request, in the order they were sent.
  std::vector<std::string> sent(const std::string& module, const std::string& action, const std::string& key) {
    std::vector<std::string> values;
    for (const auto& request : server.requestsTo(module, action)) values.push_back(request.param(key));
    return values;
  }
};

TEST_F(PeopleListsTest, TitlesActionsAndTheStoredCountFollowTheTypeAndTheOwner) {
  struct Case {
    std::int32_t type;
    std::string uid;
    std::string title;
    std::string action;
  };
  // Type 1 lists fans and type 2 follows; the owner decides between 我的 and TA的 in the title.
  for (const Case& c : {Case{1, kMyUid, "我的粉丝", "myFans"}, Case{1, "555", "TA的粉丝", "myFans"},
                        Case{2, kMyUid, "我的关注", "myFocus"}, Case{2, "555", "TA的关注", "myFocus"}}) {
    SCOPED_TRACE(c.title);
    server.script("User", c.action, page(people(200, 2), "201", false, R"({"count": 41})"));
    const std::size_t before = server.requestsTo("User", c.action).size();
    const auto list = openFocusAndFans(c.type, c.uid);
    ASSERT_NE(list, nullptr);
    waitForAnswers("User", c.action, before + 1);
    EXPECT_EQ(list->titleLabel->text(), c.title);
    EXPECT_EQ(list->isMy, c.uid == kMyUid);
    EXPECT_EQ(list->myTableView->numberOfRowsInSection(0), 2);
    const auto request = server.requestsTo("User", c.action).back();
    EXPECT_EQ(request.param("uid"), c.uid);
    // A first page starts from cursor 0 and asks for 30 rows.
    EXPECT_EQ(request.param("last_id"), "0");
    EXPECT_EQ(request.param("limit"), "30");
    list->goBack();
    harness.advance(1);
  }
  // Only the own lists wrote their count into the account.
  EXPECT_EQ(session()->loginUser()->fans_num, 41);
  EXPECT_EQ(session()->loginUser()->focus_num, 41);
  // The count reaches the stored account row as well, not only the user in memory.
  EXPECT_EQ(accountRows()[0]["fans_num"].longLongValue(), 41);
}

TEST_F(PeopleListsTest, FollowsMadeOnTheCardMoveRowsOfTheOwnFollowsListAndTheCounts) {
  server.script("User", "myFocus", page(people(200, 2), "201", false, R"({"count": 2})"));
  const auto list = openFocusAndFans(2, kMyUid);
  waitForAnswers("User", "myFocus", 1);
  EXPECT_EQ(uids(list->dataArray), (std::vector<std::string>{"200", "201"}));
  EXPECT_EQ(session()->loginUser()->focus_num, 2);

  follow(person("300", "Cid"));
  // The new row goes to the top without another page request, and the count of 2 goes to 3.
  EXPECT_EQ(uids(list->dataArray), (std::vector<std::string>{"300", "200", "201"}));
  EXPECT_EQ(session()->loginUser()->focus_num, 3);
  EXPECT_EQ(accountRows()[0]["focus_num"].longLongValue(), 3);
  const auto firstRow = std::dynamic_pointer_cast<FocusAndFansTVCell>(
      list->myTableView->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(0, 0)));
  ASSERT_NE(firstRow, nullptr);
  EXPECT_EQ(firstRow->nameLabel->text(), "Cid");

  // Someone listed already moves to the top: one row, not two.
  follow(person("201", "user201"));
  EXPECT_EQ(uids(list->dataArray), (std::vector<std::string>{"201", "300", "200"}));

  follow(person("300", "Cid", R"({"is_focus": 1})"));
  EXPECT_EQ(uids(list->dataArray), (std::vector<std::string>{"201", "200"}));
  // Counts go by follows made, not by rows: 2, then 3 with 300, 4 with 201 followed again, and
  // back to 3. The two unfollows below bring it to 1 although the list is then empty.
  EXPECT_EQ(session()->loginUser()->focus_num, 3);
  EXPECT_FALSE(list->myTableView->isHidden());

  follow(person("201", "user201", R"({"is_focus": 1})"));
  follow(person("200", "user200", R"({"is_focus": 1})"));
  EXPECT_TRUE(list->dataArray.empty());
  EXPECT_FALSE(list->emptyView->isHidden()) << "unfollowing the last one shows the empty notice";
  EXPECT_TRUE(list->myTableView->isHidden());
  EXPECT_EQ(session()->loginUser()->focus_num, 1);
  ASSERT_EQ(server.requestsTo("User", "myFocus").size(), 1u) << "the list never asked the server again";
}

TEST_F(PeopleListsTest, AnotherUsersFollowsListIgnoresTheCardsFollows) {
  server.script("User", "myFocus", page(people(200, 1), "200", false));
  const auto list = openFocusAndFans(2, "555");
  waitForAnswers("User", "myFocus", 1);
  // Follows made on the card are the logged in user's, so they have no place in the list of what
  // 555 follows.
  follow(person("300", "Cid"));
  EXPECT_EQ(uids(list->dataArray), (std::vector<std::string>{"200"}));
}

TEST_F(PeopleListsTest, AFansListShowsTheUserFollowingItsOwnerOnTheCard) {
  server.script("User", "myFans", page(people(200, 2), "201", false));
  const auto fans = openFocusAndFans(FocusAndFansVC::kFansType, "555");
  waitForAnswers("User", "myFans", 1);

  follow(person("300", "Cid"));
  EXPECT_EQ(uids(fans->dataArray), (std::vector<std::string>{"200", "201"})) << "someone else was followed";

  // The list belongs to 555, so following 555 adds a row for the logged in user, not for 555.
  // Following 300 above changed nothing, since 300 isn't the owner.
  follow(person("555", "Eve"));
  EXPECT_EQ(uids(fans->dataArray), (std::vector<std::string>{kMyUid, "200", "201"}));
  const auto firstRow = std::dynamic_pointer_cast<FocusAndFansTVCell>(
      fans->myTableView->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(0, 0)));
  ASSERT_NE(firstRow, nullptr);
  EXPECT_EQ(firstRow->nameLabel->text(), "我自己");

  follow(person("555", "Eve", R"({"is_focus": 1})"));
  EXPECT_EQ(uids(fans->dataArray), (std::vector<std::string>{"200", "201"}));
  ASSERT_EQ(server.requestsTo("User", "myFans").size(), 1u) << "the list never asked the server again";
}

// A follow made without the card (in a room, on an end card) moves the
// rows of the own follows list and of the followed one's fans list alike.
TEST_F(PeopleListsTest, FollowsMadeAnywhereMoveTheFollowsAndFansLists) {
  server.script("User", "myFocus", page(people(200, 1), "200", false, R"({"count": 1})"));
  const auto follows = openFocusAndFans(2, kMyUid);
  waitForAnswers("User", "myFocus", 1);
  server.script("User", "myFans", page(people(201, 1), "201", false));
  const auto fans = openFocusAndFans(FocusAndFansVC::kFansType, "555");
  waitForAnswers("User", "myFans", 1);
  // A handler answers as often as it is asked, where a scripted reply serves once; both steps
  // below need an answer.
  server.setHandler("User", "doFocus", [](const peers::AppRequest&) { return peers::AppReply::envelope(1, ""); });
  const auto host = OtherUserObj::convertToOtherUserObjWithDict(person("555", "Eve"));
  struct Step {
    std::vector<std::string> follows;
    std::vector<std::string> fans;
  };
  // The same call runs twice on the same object: the first follows 555, the second finds it
  // followed and unfollows.
  for (const Step& step : {Step{{"555", "200"}, {kMyUid, "201"}}, Step{{"200"}, {"201"}}}) {
    UserManager::sharedInstance()->doFocusWithObj(host, nullptr, nullptr, RequestOwner::app());
    servertest::waitFor([&] { return uids(follows->dataArray) == step.follows; });
    // Checked without a wait of its own: one change moves both lists, so the fans list has to be
    // right as soon as the follows list is.
    EXPECT_EQ(uids(fans->dataArray), step.fans);
  }
  EXPECT_EQ(server.requestsTo("User", "myFocus").size(), 1u) << "the lists never asked the server again";
}

TEST_F(PeopleListsTest, RowsShowHeadPicturesFromThePictureServerThenFromTheCache) {
  const std::string shared = picture("shared", 0.3, 0.6, 0.3);
  const std::string broken = picture("broken", 0.6, 0.3, 0.3);
  // The picture server still answers for this one, but with bytes that are no image.
  pictures.setBadBytes("broken.png", true);
  Value list = Value::makeArray();
  list.addObject(person("200", "Ann", R"({"head_pic": ")" + shared + R"("})"));
  list.addObject(person("201", "Bob", R"({"head_pic": ")" + shared + R"("})"));
  list.addObject(person("202", "Cid", R"({"head_pic": ")" + broken + R"("})"));
  server.script("User", "myFocus", page(list, "202", false));
  const auto screen = openFocusAndFans(2, kMyUid);
  waitForAnswers("User", "myFocus", 1);
  // Looks the cell up anew each time, because a reload can put another cell in the row. Null when
  // the row has no cell.
  const auto headAt = [&](long row) {
    const auto cell = std::dynamic_pointer_cast<FocusAndFansTVCell>(
        screen->myTableView->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(row, 0)));
    return cell ? cell->personHeaderView->headImageView : nullptr;
  };
  ASSERT_NE(headAt(0), nullptr);
  waitForImage(headAt(0));
  waitForImage(headAt(1));
  // A failed picture leaves nothing on the screen to wait for, so the wait is for the request to
  // arrive and then for its answer to be handled.
  servertest::waitFor([&] { return pictures.requestCount("broken.png") >= 1; });
  settleRequests();
  harness.advance(1);
  EXPECT_EQ(headAt(2)->image(), nullptr) << "bytes that are no image leave the head empty";
  // Taken before the reload: the same number afterwards shows that the heads came from the cache.
  const int downloads = pictures.requestCount("shared.png");
  screen->myTableView->reloadData();
  screen->myTableView->layoutIfNeeded();
  EXPECT_NE(headAt(0)->image(), nullptr) << "shown again at once from the cache";
  EXPECT_EQ(pictures.requestCount("shared.png"), downloads);
}

TEST_F(PeopleListsTest, GoingBackCancelsOnlyTheListsOwnRequests) {
  peers::AppReply slowPage = page(people(200, 2), "201", false);
  // The delay keeps both requests running until goBack, so there is something to cancel and
  // something to spare.
  slowPage.delayMs = 300;
  server.script("User", "myFans", slowPage);
  peers::AppReply slowOther = peers::AppReply::envelope(1, "");
  slowOther.delayMs = 300;
  server.script("Live", "gifts", slowOther);
  bool otherSucceeded = false;
  AuthorizeURL::sharedInstance().startWithM(
      "Live", "gifts", Value(), false, false, false, true,
      [&](const auto&, const Value&, bool success, const auto&) { otherSucceeded = success; }, RequestOwner::app());
  const auto fans = openFocusAndFans(FocusAndFansVC::kFansType, kMyUid);
  // The page belongs to the screen and the gifts request to the app, so the screen's count is 1
  // while two are running.
  ASSERT_EQ(fans->screenRequests()->count(), 1u);
  fans->goBack();
  EXPECT_EQ(fans->screenRequests()->count(), 0u);
  settleRequests();
  // Longer than a failed first page would take to close its screen: a cancelled page must not
  // count as failed and pop something later.
  harness.advance(PagedList::kFailedFirstPageLeaveDelay + 1);
  EXPECT_TRUE(otherSucceeded) << "another screen's request keeps running";
  EXPECT_TRUE(fans->dataArray.empty()) << "the cancelled page changes nothing";
  EXPECT_EQ(rootNav()->viewControllers().size(), 1u);
}

TEST_F(PeopleListsTest, PagesFollowTheServersCursorAndAFailedPageIsAskedAgain) {
  // The replies are used in this order, one for each request: 30 rows, a failure, 30 more, then
  // the last 5.
  server.script("Forbidden", "blackList", page(people(200, 30), "a30", true));
  server.script("Forbidden", "blackList", peers::AppReply::raw(500, "busy"));
  server.script("Forbidden", "blackList", page(people(230, 30), "a60", true));
  server.script("Forbidden", "blackList", page(people(260, 5), "a65", false));
  const auto list = openBlackList();
  waitForAnswers("Forbidden", "blackList", 1);
  EXPECT_EQ(list->dataArray.size(), 30u);
  ASSERT_NE(list->pullUpView, nullptr);
  EXPECT_FALSE(list->pullUpView->isHidden());

  pullForPage(*list->myTableView, "Forbidden", "blackList", 2);
  EXPECT_EQ(list->dataArray.size(), 30u) << "the failed page changes no row";
  // The cursor stays at the last good page, so the next pull asks for the same page again and
  // skips no rows.
  EXPECT_EQ(list->pullUpView->lastItemId, "a30");
  EXPECT_EQ(top<BlackListVC>(), list) << "a failed next page keeps the screen";

  pullForPage(*list->myTableView, "Forbidden", "blackList", 3);
  EXPECT_EQ(list->dataArray.size(), 60u);
  pullForPage(*list->myTableView, "Forbidden", "blackList", 4);
  EXPECT_EQ(list->dataArray.size(), 65u);
  // 200 to 229, 230 to 259 and 260 to 264 make 65 rows. The last page says that no more follow,
  // which hides the footer, and its cursor a65 is not sent.
  EXPECT_EQ(list->dataArray.back()->uid, "264");
  EXPECT_TRUE(list->pullUpView->isHidden());

  EXPECT_EQ(sent("Forbidden", "blackList", "last_id"), (std::vector<std::string>{"0", "a30", "a30", "a60"}));
  EXPECT_EQ(sent("Forbidden", "blackList", "limit"), std::vector<std::string>(4, "30"));
  EXPECT_EQ(sent("Forbidden", "blackList", "uid"), std::vector<std::string>(4, kMyUid));
}

TEST_F(PeopleListsTest, AnEmptyListShowsOnlyTheEmptyNotice) {
  server.script("User", "myFans", page(Value::makeArray(), "0", false));
  const auto list = openFocusAndFans(1, kMyUid);
  waitForAnswers("User", "myFans", 1);
  EXPECT_FALSE(list->emptyView->isHidden());
  EXPECT_EQ(list->emptyView->noticeLabel.lock()->text(), "这里空荡荡的");
  EXPECT_TRUE(list->myTableView->isHidden());
  EXPECT_TRUE(list->pullUpView->isHidden());
  // The notice sits in the middle of the screen's width.
  const auto notice = list->emptyView->noticeLabel.lock();
  // Carried over to the screen's coordinates, because the label's frame is measured in its own
  // parent.
  const uikit::CGPoint middle =
      notice->convertPointToView({notice->bounds().size.width / 2, 0}, list->view().get());
  EXPECT_DOUBLE_EQ(middle.x, list->view()->bounds().size.width / 2);
  harness.advance(1);
  EXPECT_TRUE(screens::keyWindowMatchesReference("people-empty-list"));
}

TEST_F(PeopleListsTest, AFailedFirstPageLeavesAfterTheDelayAndPopsNoOtherScreen) {
  // Type and owner are set before the push, since the screen asks for its first page when it
  // opens.
  const auto fansList = [] {
    auto screen = std::dynamic_pointer_cast<FocusAndFansVC>(
        travel::destination::instantiateDestination(travel::destination::kFocusAndFansVC));
    screen->type = FocusAndFansVC::kFansType;
    screen->uid = kMyUid;
    return screen;
  };
  server.script("User", "myFans", refusal());
  auto list = pushNow<FocusAndFansVC>(fansList());
  waitForAnswers("User", "myFans", 1);
  // Stops 0.05 seconds short of the delay, then steps over it and through the transition, to show
  // that the screen stays until the delay is up and not beyond.
  harness.advance(PagedList::kFailedFirstPageLeaveDelay - 0.05);
  EXPECT_EQ(top<FocusAndFansVC>(), list);
  harness.advance(0.05 + uikit::UIViewController::kTransitionDuration);
  EXPECT_EQ(top<FocusAndFansVC>(), nullptr);
  EXPECT_EQ(rootNav()->viewControllers().size(), 1u);

  // A server error counts as a failed first page just as a refusal does.
  server.script("User", "myFans", peers::AppReply::raw(500, "busy"));
  list = pushNow<FocusAndFansVC>(fansList());
  waitForAnswers("User", "myFans", 2);
  const auto other = pushNow<appservices::StandInScreen>(std::make_shared<appservices::StandInScreen>());
  harness.advance(PagedList::kFailedFirstPageLeaveDelay + 1);
  EXPECT_EQ(rootNav()->topViewController(), other) << "the screen on top stays";
  // The failed list leaves from beneath it.
  EXPECT_EQ(rootNav()->viewControllers().size(), 2u);
  const auto& stack = rootNav()->viewControllers();
  EXPECT_EQ(std::count(stack.begin(), stack.end(), list), 0);
}

TEST_F(PeopleListsTest, BansAndLiftsMadeOnTheCardMoveRowsOfTheBlackList) {
  server.script("Forbidden", "blackList", page(people(200, 2), "201", false));
  const auto list = openBlackList();
  waitForAnswers("Forbidden", "blackList", 1);

  // The sheet's first button after "举报" bans or lifts the ban.
  const auto answerBan = [&](const std::string& title) {
    // The main queue runs first so that the sheet is up; only then can its button be answered by
    // title.
    harness.runUntilIdle();
    ASSERT_TRUE(uikit::ButtonAlert::answer(title));
  };
  server.script("User", "hommePage", profile(person("300", "Cid")));
  auto shown = card();
  shown->showWithPersonUid("300");
  waitThenSettle([&] { return !shown->containerView->isHidden(); });
  server.script("Forbidden", "forbiddenRoomTalk", peers::AppReply::envelope(1, ""));
  shown->goToSet();
  answerBan("屏蔽他的发言");
  waitForAnswers("Forbidden", "forbiddenRoomTalk", 1);
  // 300, just banned on the card, goes to the top of the list without a new page request.
  EXPECT_EQ(uids(list->dataArray), (std::vector<std::string>{"300", "200", "201"}));

  // Lifting the bans of everyone listed empties the list.
  int lifted = 1;
  for (const std::string uid : {"300", "200", "201"}) {
    // is_black 1 makes the sheet offer the lift in place of the ban.
    server.script("User", "hommePage", profile(person(uid, "u" + uid, R"({"is_black": 1})")));
    shown->showWithPersonUid(uid);
    // The card may still be up from the person before, so its being shown says nothing; the uid
    // tells when the new profile has arrived.
    waitThenSettle([&] { return !shown->containerView->isHidden() && shown->userObj && shown->userObj->uid == uid; });
    server.script("Forbidden", "forbiddenRoomTalk", peers::AppReply::envelope(1, ""));
    shown->goToSet();
    answerBan("取消屏蔽他的发言");
    // The count starts from the one ban above, so the three lifts wait for the second, third and
    // fourth request.
    waitForAnswers("Forbidden", "forbiddenRoomTalk", static_cast<std::size_t>(++lifted));
  }
  EXPECT_TRUE(list->dataArray.empty());
  EXPECT_FALSE(list->emptyView->isHidden());
  EXPECT_EQ(server.requestsTo("Forbidden", "blackList").size(), 1u);
}

TEST_F(PeopleListsTest, ATappedRowOpensTheCardForItsPerson) {
  server.script("User", "myFans", page(people(200, 3), "202", false));
  const auto list = openFocusAndFans(1, kMyUid);
  waitForAnswers("User", "myFans", 1);
  server.script("User", "hommePage", profile(person("201", "user201")));
  const auto row = list->myTableView->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(1, 0));
  ASSERT_TRUE(uikit::TouchDriver::tap(row));
  const auto shown = card();
  waitThenSettle([&] { return !shown->containerView->isHidden(); });
  EXPECT_EQ(shown->nameLabel->text(), "user201");
  EXPECT_FALSE(list->myTableView->indexPathForSelectedRow().has_value());
  // The card is laid over the list's own view, not over the window.
  EXPECT_EQ(shown->superview(), list->view());
}

TEST_F(PeopleListsTest, SearchSendsTheTrimmedWordAndShowsMatchesOrTheNotice) {
  const auto search = push<SearchVC>(travel::destination::instantiateDestination(travel::people::kSearchVC));
  ASSERT_NE(search, nullptr);
  EXPECT_FALSE(search->searchTextField->isFirstResponder());
  harness.advance(SearchVC::kFocusDelay);
  EXPECT_TRUE(search->searchTextField->isFirstResponder());
  EXPECT_TRUE(search->emptyView->isHidden()) << "no notice before the first search";

  // Nothing and spaces alone are both refused before a request is made; the warning shows and the
  // method answers false.
  for (const std::string blank : {"", "   "}) {
    search->searchTextField->setText(blank);
    EXPECT_FALSE(search->textFieldShouldReturn(*search->searchTextField));
    EXPECT_NE(harness.findViewWithText(SearchVC::kEmptyWordMessage), nullptr);
  }
  settleRequests();
  EXPECT_TRUE(server.requestsTo("User", "search").empty());

  server.script("User", "search", page(Value::makeArray(), "0", false));
  search->searchTextField->setText("  Ann Lee \n");
  EXPECT_TRUE(search->textFieldShouldReturn(*search->searchTextField));
  EXPECT_FALSE(search->searchTextField->isFirstResponder());
  waitForAnswers("User", "search", 1);
  EXPECT_EQ(server.requestsTo("User", "search").back().param("word"), "Ann Lee \n");
  EXPECT_FALSE(search->emptyView->isHidden());
  EXPECT_EQ(search->emptyView->noticeLabel.lock()->text(), SearchVC::kNoMatchText);
  EXPECT_TRUE(search->myTableView->isHidden());

  server.script("User", "search", page(people(200, 3), "0", false));
  search->searchTextField->setText("user");
  search->textFieldShouldReturn(*search->searchTextField);
  waitForAnswers("User", "search", 2);
  EXPECT_TRUE(search->emptyView->isHidden());
  EXPECT_EQ(search->dataArray.size(), 3u);

  server.script("User", "search", refusal());
  search->searchTextField->setText("x");
  search->textFieldShouldReturn(*search->searchTextField);
  waitForAnswers("User", "search", 3);
  EXPECT_EQ(search->dataArray.size(), 3u) << "a failed search keeps the matches";
  EXPECT_TRUE(screens::keyWindowMatchesReference("people-search"));

  // The keyboard has to be up first, or the check after the scroll would hold without proving
  // anything.
  ASSERT_TRUE(search->searchTextField->becomeFirstResponder());
  search->myTableView->setContentOffset({0, 10});
  EXPECT_FALSE(search->searchTextField->isFirstResponder()) << "scrolling hides the keyboard";
}

// A search left while it runs ends with its screen, however the screen goes:
// no wait view stays over the home, none comes back later, nothing is told.
TEST_F(PeopleListsTest, ASearchLeftWhileItRunsTakesItsWaitViewAlong) {
  const char* ways[] = {"back", "a pop"};
  // One gate for each way, kept outside the loop because the handler holds it by reference. A
  // shared gate, once opened for the first way, would no longer hold the second search.
  supporttest::Gate gates[std::size(ways)];
  for (std::size_t i = 0; i < std::size(ways); ++i) {
    SCOPED_TRACE(ways[i]);
    supporttest::Gate& held = gates[i];
    server.setHandler("User", "search", [&held](const peers::AppRequest&) {
      // The answer waits here until the gate opens, so the search is surely still running when its
      // screen goes.
      held.wait();
      return page(Value::makeArray(), "0", false);
    });
    const auto search = push<SearchVC>(travel::destination::instantiateDestination(travel::people::kSearchVC));
    ASSERT_NE(search, nullptr);
    search->searchTextField->setText("Ann");
    search->textFieldShouldReturn(*search->searchTextField);
    harness.advance(1);
    ASSERT_TRUE(PopManager::sharedInstance().isShow);

    if (i == 0) {
      search->goBack();
    } else {
      // Leaves without goBack, so the cleaning up can't rest on that method alone.
      rootNav()->popViewControllerAnimated(true);
    }
    harness.advance(1);
    // The gate is still shut, so the transport can become idle only if leaving the screen
    // cancelled the request.
    servertest::waitUntilTransportIdle(*transport);
    harness.runUntilIdle();
    EXPECT_EQ(rootNav()->viewControllers().size(), 1u);
    EXPECT_FALSE(PopManager::sharedInstance().isShow) << "the search's wait view went with it";
    EXPECT_EQ(harness.findViewWithText(AuthorizeURL::kNoNetworkMessage), nullptr);
    // Moves the clock well on, so that a wait view still scheduled would have come up by now.
    harness.advance(12);
    EXPECT_FALSE(PopManager::sharedInstance().isShow);
    // Opened only after the checks; it lets the held handler finish before the next round.
    held.open();
    settleRequests();
    // Later searches get their answer without the gate.
    server.setHandler("User", "search", [](const peers::AppRequest&) { return page(Value::makeArray(), "0", false); });
  }
}

// After a search without matches, the warning about a blank word and the
// no-match notice both show, one clear of the other.
TEST_F(PeopleListsTest, TheBlankWordWarningStaysClearOfTheNoMatchNotice) {
  const auto search = push<SearchVC>(travel::destination::instantiateDestination(travel::people::kSearchVC));
  ASSERT_NE(search, nullptr);
  server.script("User", "search", page(Value::makeArray(), "0", false));
  search->searchTextField->setText("Ann");
  ASSERT_TRUE(search->textFieldShouldReturn(*search->searchTextField));
  waitForAnswers("User", "search", 1);
  ASSERT_FALSE(search->emptyView->isHidden());

  search->searchTextField->setText("   ");
  EXPECT_FALSE(search->textFieldShouldReturn(*search->searchTextField));
  // Measured after the toast has popped in, when its size and place are final.
  harness.advance(PopNewView::kPopInDuration);
  const auto toast = PopNewView::sharedInstance();
  // With the screen's view as its parent, the toast's centre and the converted notice are in the
  // same coordinates.
  ASSERT_EQ(toast->superview(), search->view());
  const auto notice = search->emptyView->noticeLabel.lock();
  const double middle =
      notice->convertPointToView({0, notice->bounds().size.height / 2}, search->view().get()).y;
  // The height of the text itself, as the label can be taller than what is written in it.
  const double halfText = notice->sizeThatFits(notice->bounds().size).height / 2;
  const double toastTop = toast->center().y - toast->bounds().size.height / 2;
  const double toastBottom = toast->center().y + toast->bounds().size.height / 2;
  // Clear means wholly above or wholly below: with the text's middle at 300 and half its height
  // 10, the toast must end by 290 or begin at 310 or later.
  EXPECT_TRUE(toastBottom <= middle - halfText || toastTop >= middle + halfText)
      << "toast " << toastTop << ".." << toastBottom << ", notice " << middle - halfText << ".." << middle + halfText;
  EXPECT_TRUE(screens::keyWindowMatchesReference("people-search-blank-word"));
}

TEST_F(PeopleListsTest, TheFollowsListDrawsItsRows) {
  Value list = people(200, 6);
  server.script("User", "myFocus", page(list, "205", true));
  const auto screen = openFocusAndFans(2, kMyUid);
  waitForAnswers("User", "myFocus", 1);
  harness.advance(1);
  EXPECT_TRUE(screens::keyWindowMatchesReference("people-follows"));
  EXPECT_EQ(screen->myTableView->visibleCells().size(), 6u);
}

}  // namespace
}  // namespace peopletest
