// The user card against the local application server: opening, filling,
// closing, failures, the own card, report and talk ban, and the head view.
#include <gtest/gtest.h>

#include <memory>

#include "Src/account/people/CountryFlagsCVCell.h"
#include "Src/account/people/PeopleCommon.h"
#include "Src/core/goToVC.h"
#include "Src/ui/PopManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Watched.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIScreen.h"
#include "tests/Src/account/people/PeopleTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/Gate.h"

namespace peopletest {
namespace {

// A success reply with the person under "info". An empty dictionary still gives a reply with code
// 1, just with nobody in it, and the failure test uses that as its third case.
peers::AppReply profile(const Value& info) {
  Value payload = Value::makeDictionary();
  payload.setObject(info, "info");
  return peers::AppReply::envelope(1, "", payload);
}

class PersonCenterViewTest : public PeopleTest {
 protected:
  void SetUp() override {
    // The app's own pictures, so the card made at launch shows the praise heart.
    foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
    // The launch happens in here, so the resource directory must be replaced before this call. The
    // info dictionary is passed back unchanged.
    PeopleTest::SetUp();
  }

  // Opens the card for `uid` with the server answering `info` and waits
  // until the person is shown.
  std::shared_ptr<PersonCenterView> open(const std::string& uid, const Value& info) {
    // The answer is scripted before the card is shown, because showing it sends the request at
    // once.
    server.script("User", "hommePage", profile(info));
    auto shown = card();
    shown->showWithPersonUid(uid);
    // The container stays hidden until the person has arrived, so its appearance marks the end of
    // loading. The second that follows lets the opening animation finish, so callers can check
    // resting positions.
    waitThenSettle([&] { return !shown->containerView->isHidden(); });
    return shown;
  }

  // Finding a view with the text is not enough: it must also be in a window, so one that has been
  // taken off the screen counts as not showing.
  bool toastShows(const std::string& text) {
    const auto view = harness.findViewWithText(text);
    return view && view->window();
  }

  double screenHeight() const { return uikit::UIScreen::mainScreen().bounds().size.height; }
};

// Follows one card through its whole life: attached at once but empty, filled by the reply, grown
// by the countries row, and finally taken off the screen. The pictures are registered first
// because their addresses go into the reply.
TEST_F(PersonCenterViewTest, OpensOverTheTopScreenFillsWithThePersonAndClosesBelowTheScreen) {
  const std::string flag = picture("flag", 0.9, 0.1, 0.1);
  const std::string head = picture("ann", 0.2, 0.5, 0.9);
  server.script("User", "hommePage",
                profile(person("200", "Ann",
                               R"({"head_pic": ")" + head + R"(", "received_prasie_num": "12", "focus_num": 7, "fans_num": 9, "live_all_dur": "3小时",
                                   "is_live": 1, "has_live_country": [{"name": "日本", "pic": ")" +
                                   flag + R"("}]})")));
  const auto shown = card();
  shown->showWithPersonUid("200");
  // Checked before the main queue is served again, so the card must attach itself while the call
  // runs and not when the reply lands.
  EXPECT_EQ(shown->superview(), rootNav()->topViewController()->view());
  EXPECT_TRUE(shown->containerView->isHidden()) << "nothing shows until the person has arrived";
  waitThenSettle([&] { return !shown->containerView->isHidden(); });

  const auto request = server.requestsTo("User", "hommePage").back();
  EXPECT_EQ(request.param("uid"), "200");
  EXPECT_EQ(shown->nameLabel->text(), "Ann");
  EXPECT_EQ(uikit::withoutIsolates(shown->praiseNumLabel->text()), "      12");
  // The heart sits in the spaces before the count.
  ASSERT_NE(shown->praiseIconView->image(), nullptr);
  const uikit::CGRect heart = shown->praiseIconView->frame();
  const uikit::CGRect count = shown->praiseNumLabel->frame();
  // Works out where the digits begin. The text is centred in its label, so half of the unused
  // width lies to its left: in a label 100 wide, text 40 wide starts 30 in and ends at 70. If "12"
  // alone is 16 wide, the digits start at 54, and the heart has to fit between 30 and 54.
  const double textWidth = shown->praiseNumLabel->sizeThatFits(count.size).width;
  const double countLeft = count.minX() + (count.size.width - textWidth) / 2;
  // A separate label with the same font measures the digits without the leading spaces.
  uikit::UILabel digits(count);
  digits.setFont(shown->praiseNumLabel->font());
  digits.setText("12");
  const double digitsLeft = countLeft + textWidth - digits.sizeThatFits(count.size).width;
  // The heart starts exactly where the centred text starts, so a longer count, which widens the
  // text, has to move the heart to the left as well.
  EXPECT_EQ(heart.minX(), countLeft);
  EXPECT_GT(heart.size.width, 0);
  EXPECT_LE(heart.maxX(), digitsLeft) << "clear of the number";
  EXPECT_GE(heart.minY(), count.minY());
  EXPECT_LE(heart.maxY(), count.maxY());
  EXPECT_EQ(uikit::withoutIsolates(shown->passportLabel->text()), "护照号: 200");
  EXPECT_EQ(shown->liverIntroLabel->text(), "签名 Ann");
  EXPECT_EQ(shown->focusNumLabel->text(), "7");
  EXPECT_EQ(shown->fansNumLabel->text(), "9");
  EXPECT_EQ(shown->liveDurationLabel->text(), "3小时");
  EXPECT_FALSE(shown->setBtn->isHidden());
  EXPECT_FALSE(shown->focusBtn->isSelected());
  EXPECT_FALSE(shown->isLivingBtn->isHidden());

  EXPECT_EQ(shown->customView->frame().size.height, PersonCenterView::kCardHeightWithCountries);
  EXPECT_EQ(shown->countryBgViewHeight, PersonCenterView::kCountriesRowHeight);
  EXPECT_FALSE(shown->fourthBgView->isHidden());
  // The card rose to the middle with the height it had when it opened; the
  // taller card is not moved again.
  EXPECT_EQ(shown->customView->frame().origin.y, (screenHeight() - PersonCenterView::kCardHeightWithoutCountries) / 2);
  ASSERT_EQ(shown->countryCollectionView->numberOfItemsInSection(0), 1);
  const auto flagCell = std::dynamic_pointer_cast<CountryFlagsCVCell>(
      shown->countryCollectionView->cellForItemAtIndexPath(uikit::NSIndexPath::indexPathForItem(0, 0)));
  ASSERT_NE(flagCell, nullptr);
  // Both pictures arrive from the picture server after the card is filled. Without these waits the
  // comparison with the reference image could run while one is still missing.
  waitForImage(flagCell->flagImageView);
  waitForImage(shown->personHeaderView->headImageView);
  harness.advance(1);
  EXPECT_EQ(shown->backgroundView->backgroundColor()->alpha(), PersonCenterView::kDimAlpha);
  EXPECT_TRUE(screens::keyWindowMatchesReference("people-card"));

  shown->close();
  harness.advance(PersonCenterView::kCloseDuration);
  EXPECT_EQ(shown->superview(), nullptr);
  // The closed card is left with its top at the bottom edge of the screen, which is where the next
  // opening can raise it from.
  EXPECT_EQ(shown->customView->frame().origin.y, screenHeight());
}

// The uid is that of the logged-in account. The reply says nothing about following, so the
// selected follow button comes from the card being one's own.
TEST_F(PersonCenterViewTest, TheOwnCardHidesMoreActionsShowsFollowedAndFollowsNobody) {
  const auto shown = open(kMyUid, person(kMyUid, "我自己"));
  EXPECT_TRUE(shown->isMyself);
  EXPECT_TRUE(shown->setBtn->isHidden());
  EXPECT_TRUE(shown->focusBtn->isSelected());
  EXPECT_EQ(shown->customView->frame().size.height, PersonCenterView::kCardHeightWithoutCountries);
  EXPECT_EQ(shown->countryBgViewHeight, 0);
  EXPECT_TRUE(shown->fourthBgView->isHidden());

  // Both actions are called directly, since the button for more actions is hidden here. The
  // refusal therefore has to come from the methods themselves.
  shown->doFocus();
  shown->goToSet();
  // Served before looking at the server's list, so that a request sent by mistake would have
  // arrived and be counted.
  settleRequests();
  EXPECT_TRUE(server.requestsTo("User", "doFocus").empty());
  EXPECT_TRUE(uikit::ButtonAlert::visibleAlerts().empty());
  EXPECT_TRUE(toastShows(PersonCenterView::kSelfMessage));
}

// A refusal with code 0, an HTTP 500 with a body that is no envelope, and a success without a
// person must all end the same way: one message, then a close after the delay.
TEST_F(PersonCenterViewTest, AFailedLoadToastsAndClosesTheCardAfterTheDelay) {
  const std::vector<std::pair<std::string, peers::AppReply>> failures{
      {"refused", refusal()},
      {"transport", peers::AppReply::raw(500, "busy")},
      {"no person in the reply", profile(Value::makeDictionary())},
  };
  for (const auto& [name, reply] : failures) {
    SCOPED_TRACE(name);
    server.script("User", "hommePage", reply);
    const auto shown = card();
    shown->showWithPersonUid("200");
    servertest::waitFor([&] { return toastShows(PersonCenterView::kLoadFailedMessage); });
    // Stops 0.01 seconds short of the delay, where the card must still be attached. The next step
    // covers that remainder and the closing animation. Waiting for the toast does not move the
    // clock, so the delay is measured from the failure.
    harness.advance(PersonCenterView::kFailedLoadCloseDelay - 0.01);
    EXPECT_NE(shown->superview(), nullptr);
    harness.advance(0.01 + PersonCenterView::kCloseDuration);
    EXPECT_EQ(shown->superview(), nullptr);
    EXPECT_TRUE(shown->containerView->isHidden());
    // The toast must be gone before the next round, or the wait for the same message would be met
    // by the old one.
    harness.advance(5);  // the toast leaves
  }
}

// An empty uid is turned away before anything else happens: the card is not attached and no
// request leaves.
TEST_F(PersonCenterViewTest, AnEmptyUidOnlyToasts) {
  const auto shown = card();
  shown->showWithPersonUid("");
  EXPECT_EQ(shown->superview(), nullptr);
  EXPECT_TRUE(toastShows(PersonCenterView::kIllegalUserMessage));
  settleRequests();
  EXPECT_TRUE(server.requestsTo("User", "hommePage").empty());
}

// Both requests are answered after 200 ms, so both are still running when the card closes. They
// differ in their owner: the gifts request belongs to the app, and closing the card must end only
// what the card itself asked for.
TEST_F(PersonCenterViewTest, ClosingDropsOnlyTheCardsOwnRequest) {
  peers::AppReply slowProfile = profile(person("200", "Ann"));
  slowProfile.delayMs = 200;
  server.script("User", "hommePage", slowProfile);
  peers::AppReply slowOther = peers::AppReply::envelope(1, "");
  slowOther.delayMs = 200;
  server.script("Live", "gifts", slowOther);

  bool otherSucceeded = false;
  // The completion writes to a local of this test, so the requests have to be settled before the
  // test returns.
  AuthorizeURL::sharedInstance().startWithM(
      "Live", "gifts", Value(), false, false, false, true,
      [&](const auto&, const Value&, bool success, const auto&) { otherSucceeded = success; }, RequestOwner::app());
  const auto shown = card();
  shown->showWithPersonUid("200");
  shown->close();
  harness.advance(PersonCenterView::kCloseDuration);
  settleRequests();

  EXPECT_TRUE(otherSucceeded) << "a request of another screen keeps running";
  EXPECT_EQ(shown->superview(), nullptr);
  EXPECT_TRUE(shown->containerView->isHidden()) << "the card's late reply changes nothing";
  // The card was closed before any person arrived, so the name is still empty. "Ann" here would
  // mean the dropped reply had filled it.
  EXPECT_EQ(shown->nameLabel->text(), "");
}

// A card closed while its loading is held ends the request silently: no
// "no network" and no failure toast while one would still be showing, no
// wait view left over the screen beneath.
TEST_F(PersonCenterViewTest, ACardClosedWhileItsLoadingIsHeldSaysNothing) {
  // The handler shares the gate: the request it holds is cancelled, so the
  // server may take it up only after the test has ended.
  const auto held = std::make_shared<supporttest::Gate>();
  server.setHandler("User", "hommePage", [held](const peers::AppRequest&) {
    held->wait();
    return profile(person("200", "Ann"));
  });
  const auto shown = card();
  shown->showWithPersonUid("200");
  harness.advance(1);
  ASSERT_TRUE(PopManager::sharedInstance().isShow) << "the request shows the wait view while it runs";

  shown->close();
  // The gate is still shut at this point, so the server cannot have answered. The transport
  // becomes idle only because closing the card ended the request.
  servertest::waitUntilTransportIdle(*transport);
  harness.advance(1);
  EXPECT_FALSE(toastShows(AuthorizeURL::kNoNetworkMessage));
  EXPECT_FALSE(toastShows(PersonCenterView::kLoadFailedMessage));
  EXPECT_FALSE(PopManager::sharedInstance().isShow) << "the wait view went with the card";
  // Lets the handler go if the server has already taken the request up; otherwise it would keep
  // waiting. The checks for silence have been made by then.
  held->open();
  harness.advance(PersonCenterView::kCloseDuration);
  settleRequests();
}

// The world unfollows at once but its answer is held; the card is closed
// meanwhile. The answer is the world's word: it is taken when it lands, so
// every screen (a room, the card opened again) shows the host unfollowed.
TEST_F(PersonCenterViewTest, AFollowAnsweredAfterTheCardClosedIsTaken) {
  const auto shown = open("200", person("200", "Ann", R"({"is_focus": 1, "fans_num": 3})"));
  ASSERT_TRUE(shown->focusBtn->isSelected());
  // Loading the card is enough for the shared user manager to know about the follow. The later
  // check reads the same place, which other screens can read too.
  ASSERT_EQ(UserManager::sharedInstance()->follows("200"), true);
  supporttest::Gate held;
  foundation::Watched<bool> asked{false};
  // The handler takes the gate and the flag by reference, so it must have finished before the test
  // returns. Type "2" is what the app sends to unfollow.
  server.setHandler("User", "doFocus", [&](const peers::AppRequest& request) {
    EXPECT_EQ(request.param("type"), "2");
    asked.set(true);
    held.wait();
    return peers::AppReply::envelope(1, "已取消关注");
  });
  uikit::TouchDriver::tap(shown->focusBtn);
  // Waits until the server holds the request. Closing earlier could end it before it was ever
  // sent, and the test would then not be about a late answer.
  servertest::waitFor([&] { return asked.get(); });
  ASSERT_TRUE(PopManager::sharedInstance().isShow);
  shown->close();
  EXPECT_FALSE(PopManager::sharedInstance().isShow) << "the wait view went with the card";

  // Unlike the load, a follow request outlives the card: its answer changes the manager's record
  // although the card that asked is closing.
  held.open();
  servertest::waitFor([&] { return UserManager::sharedInstance()->follows("200") == false; });
  settleRequests();
  harness.advance(PersonCenterView::kCloseDuration);
  // The logged-in user's own count has to follow the answer as well, and the button must be usable
  // again for the next opening.
  EXPECT_EQ(session()->loginUser()->focus_num, 2);
  EXPECT_TRUE(shown->focusBtn->isEnabled());
}

// The person shown is followed and unfollowed elsewhere (in her room):
// the open card shows her follow and fans each time.
TEST_F(PersonCenterViewTest, AFollowMadeElsewhereShowsOnTheOpenCard) {
  // The reply has no "is_focus", so the card starts unfollowed with 3 fans. The first call makes
  // it followed with 4, the second unfollowed with 3 again.
  const auto shown = open("200", person("200", "Ann", R"({"fans_num": 3})"));
  server.setHandler("User", "doFocus", [](const peers::AppRequest&) { return peers::AppReply::envelope(1, ""); });
  const auto hers = OtherUserObj::convertToOtherUserObjWithDict(person("200", "Ann"));
  for (const bool followed : {true, false}) {
    SCOPED_TRACE(followed ? "followed" : "unfollowed");
    // Goes through the shared manager with the app as owner and without callbacks, so the card can
    // learn of the change only by watching for it.
    UserManager::sharedInstance()->doFocusWithObj(hers, nullptr, nullptr, RequestOwner::app());
    servertest::waitFor([&] { return shown->focusBtn->isSelected() == followed; });
    EXPECT_EQ(shown->fansNumLabel->text(), followed ? "4" : "3");
  }
}

// The first person's reply takes 200 ms while the second's comes without delay, so Bob is shown
// first and Ann's reply lands afterwards. The card must keep to the uid it was last opened with.
TEST_F(PersonCenterViewTest, AReplyForAnEarlierOpeningIsDropped) {
  peers::AppReply slow = profile(person("200", "Ann"));
  slow.delayMs = 200;
  // One handler serves both openings and chooses by uid, so the outcome does not depend on the
  // order in which the server takes up the requests.
  server.setHandler("User", "hommePage", [slow](const peers::AppRequest& request) {
    return request.param("uid") == "200" ? slow : profile(person("300", "Bob"));
  });
  const auto shown = card();
  shown->showWithPersonUid("200");
  shown->showWithPersonUid("300");
  settleRequests();
  EXPECT_EQ(shown->nameLabel->text(), "Bob");
  EXPECT_EQ(shown->uid, "300");
}

// Reporting takes two steps: the sheet, then a confirmation. Nothing is sent until the
// confirmation is answered with "确定".
TEST_F(PersonCenterViewTest, ReportAsksForConfirmationAndSendsTheReport) {
  const auto shown = open("200", person("200", "Ann"));
  shown->goToSet();
  EXPECT_EQ(topAlertButtons(), (std::vector<std::string>{"举报", "屏蔽他的发言", "取消"}));
  ASSERT_TRUE(uikit::ButtonAlert::answer("举报"));
  // Exactly one alert is left, so the sheet has gone and the one on top is the confirmation.
  ASSERT_EQ(uikit::ButtonAlert::visibleAlerts().size(), 1u);
  EXPECT_EQ(uikit::ButtonAlert::visibleAlerts().back()->title(), PersonCenterView::kReportConfirmTitle);
  EXPECT_EQ(topAlertButtons(), (std::vector<std::string>{"取消", "确定"}));

  server.script("Index", "report", peers::AppReply::envelope(1, "举报成功"));
  ASSERT_TRUE(uikit::ButtonAlert::answer("确定"));
  servertest::waitFor([&] { return toastShows("举报成功"); });
  const auto request = server.requestsTo("Index", "report").back();
  EXPECT_EQ(request.param("object_type"), "1");
  EXPECT_EQ(request.param("object_id"), "200");
  EXPECT_EQ(request.param("content"), "1");
  EXPECT_EQ(request.param("type"), "举报一下");

  shown->goToSet();
  ASSERT_TRUE(uikit::ButtonAlert::answer("举报"));
  ASSERT_TRUE(uikit::ButtonAlert::answer("取消"));
  settleRequests();
  // The count still includes the confirmed report from the first round; a second entry would mean
  // that cancelling had sent one.
  EXPECT_EQ(server.requestsTo("Index", "report").size(), 1u) << "cancelling sends nothing";
}

// Covers a lifted ban and a refused one. The wording on the sheet follows the ban state held by
// the card, so the sheet is opened again after the change to see that the state was updated.
TEST_F(PersonCenterViewTest, LiftingATalkBanPostsTheChangeAndTheSheetThenOffersTheBan) {
  std::vector<Value> notices;
  // The observer keeps a reference to the local list and must be removed before the test ends, or
  // a later notification would write to a list that is gone.
  const auto observer = foundation::NotificationCenter::defaultCenter().addObserverForName(
      travel::people::kBlackSomeoneChangeNotification, nullptr, nullptr,
      [&](const foundation::Notification& note) { notices.push_back(note.object); });

  const auto shown = open("200", person("200", "Ann", R"({"is_black": 1})"));
  shown->goToSet();
  EXPECT_EQ(topAlertButtons(), (std::vector<std::string>{"举报", "取消屏蔽他的发言", "取消"}));
  server.script("Forbidden", "forbiddenRoomTalk", peers::AppReply::envelope(1, "已取消屏蔽"));
  ASSERT_TRUE(uikit::ButtonAlert::answer("取消屏蔽他的发言"));
  servertest::waitFor([&] { return !notices.empty(); });
  const auto request = server.requestsTo("Forbidden", "forbiddenRoomTalk").back();
  EXPECT_EQ(request.param("uid"), "200");
  // The ban applies to the logged-in user's own room, so the account's uid goes out beside that of
  // the person shown.
  EXPECT_EQ(request.param("live_uid"), kMyUid);
  EXPECT_EQ(notices.back()["id"].stringValue(), "200");
  EXPECT_FALSE(notices.back()["is_black"].boolValue());

  shown->goToSet();
  EXPECT_EQ(topAlertButtons(), (std::vector<std::string>{"举报", "屏蔽他的发言", "取消"}));
  ASSERT_TRUE(uikit::ButtonAlert::answer("取消"));

  // The server's own words are shown when it refuses. The count of notices stays at the one from
  // the lifted ban, so other screens are not told of a change that did not happen.
  server.script("Forbidden", "forbiddenRoomTalk", refusal("不行"));
  shown->goToSet();
  ASSERT_TRUE(uikit::ButtonAlert::answer("屏蔽他的发言"));
  servertest::waitFor([&] { return toastShows("不行"); });
  EXPECT_EQ(notices.size(), 1u) << "a refused ban posts nothing";
  foundation::NotificationCenter::defaultCenter().removeObserver(observer);
}

// The button needs both conditions: the person is live and the user is not broadcasting. The
// second case has a live person but a broadcasting user, so it stays hidden.
TEST_F(PersonCenterViewTest, TheWatchButtonShowsForALivePersonUnlessTheUserBroadcasts) {
  struct Case {
    bool isLive;
    bool meLiving;
    bool shown;
  };
  for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    // Set before the card is opened, so that the value is in place when the reply fills the card.
    session()->loginUser()->isMyselfInLiving = c.meLiving;
    const auto shown = open("200", person("200", "Ann", c.isLive ? R"({"is_live": 1})" : "{}"));
    EXPECT_EQ(!shown->isLivingBtn->isHidden(), c.shown) << c.isLive << c.meLiving;
  }
  session()->loginUser()->isMyselfInLiving = false;
}

TEST_F(PersonCenterViewTest, WatchClosesTheCardAndOpensThePersonsRoom) {
  const auto shown = open("200", person("200", "Ann", R"({"is_live": 1})"));
  shown->doWatch();
  // One second is enough for both the card's closing and the change to the room.
  harness.advance(1);
  EXPECT_EQ(shown->superview(), nullptr);
  const auto room = top<appservices::StandInViewerRoom>();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->liverUid, "200");
}

TEST_F(PersonCenterViewTest, ATapOnTheDimmedBackgroundCloses) {
  const auto shown = open("200", person("200", "Ann"));
  // Taps near the corner of the background, away from the card in the middle.
  ASSERT_TRUE(uikit::TouchDriver::tap(shown->backgroundView, {10, 10}));
  harness.advance(PersonCenterView::kCloseDuration);
  EXPECT_EQ(shown->superview(), nullptr);
}

// The widths sit on both sides of the limit: 43 must not show the badge, 44 must. The badge's
// frame is checked at each width, even where no picture is set.
TEST_F(PersonCenterViewTest, TheHeadViewShowsTheBadgeOnlyWhenWiderThan43Points) {
  const std::string head = picture("head", 0.2, 0.5, 0.9);
  const std::string badge = picture("badge", 1, 0.8, 0);
  auto user = std::make_shared<UserObj>();
  user->uid = "200";
  user->head_pic = head;
  user->superscript = badge;
  for (const double width : {43.0, 44.0, 90.0}) {
    SCOPED_TRACE(width);
    auto view = std::make_shared<PersonHeadView>(uikit::CGRectMake(0, 0, width, width));
    view->setUpWithUserObj(user, nullptr);
    waitForImage(view->headImageView);
    // At 43 no badge picture is expected, so waiting for one would be waiting for something that
    // never comes.
    if (width > 43) waitForImage(view->superscriptImageView);
    EXPECT_EQ(view->superscriptImageView->image() != nullptr, width > 43);
    // The side is a third of the width up to a maximum: at 44 that is about 14.67, unless the
    // maximum is smaller. The badge sits on the bottom edge, a fixed inset from the right.
    const double side = std::min(width / 3, PersonHeadView::kBadgeMaxSide);
    const uikit::CGRect badgeFrame = view->superscriptImageView->frame();
    EXPECT_NEAR(badgeFrame.size.width, side, 1e-9);
    EXPECT_NEAR(badgeFrame.size.height, side, 1e-9);
    EXPECT_NEAR(badgeFrame.origin.x + side, width - PersonHeadView::kBadgeRightInset, 1e-9);
    EXPECT_NEAR(badgeFrame.origin.y + side, width, 1e-9);
    // Half the width as radius turns the square picture into a circle.
    EXPECT_EQ(view->headImageView->layer()->cornerRadius(), width / 2);
    EXPECT_FALSE(view->isUserInteractionEnabled()) << "no tap block: touches pass through";
  }
  EXPECT_EQ(pictures.requestCount("head.png"), 1) << "later views take the picture from the cache";
  EXPECT_EQ(pictures.requestCount("badge.png"), 1);
}

// A good picture is shown first, so the empty view at the end proves that the old picture was
// removed and not merely that none was ever set.
TEST_F(PersonCenterViewTest, AHeadPictureThatIsNoImageLeavesTheHeadEmpty) {
  const std::string good = picture("good", 0.2, 0.5, 0.9);
  const std::string bad = picture("bad", 0.9, 0.5, 0.2);
  pictures.setBadBytes("bad.png", true);
  auto user = std::make_shared<UserObj>();
  user->uid = "200";
  user->head_pic = good;
  auto view = std::make_shared<PersonHeadView>(uikit::CGRectMake(0, 0, 60, 60));
  view->setUpWithUserObj(user, nullptr);
  waitForImage(view->headImageView);
  // The next person's picture replaces the earlier one; bytes that are no
  // image leave the head empty.
  user->head_pic = bad;
  view->setUpWithUserObj(user, nullptr);
  // Waits until the bad picture has really been asked for. Checking the view before that could
  // pass without the bytes ever having been tried.
  servertest::waitFor([&] { return pictures.requestCount("bad.png") == 1; });
  settleRequests();
  harness.advance(1);
  EXPECT_EQ(view->headImageView->image(), nullptr);
}

// The view is put on the top screen so that a real touch can reach it. This set-up call turns
// touches on, in contrast to the one given no tap block.
TEST_F(PersonCenterViewTest, AHeadViewWithTheCardTapOpensTheCard) {
  server.script("User", "hommePage", profile(person("200", "Ann")));
  auto user = std::make_shared<UserObj>();
  user->uid = "200";
  auto view = std::make_shared<PersonHeadView>(uikit::CGRectMake(20, 100, 60, 60));
  rootNav()->topViewController()->view()->addSubview(view);
  view->setUpWithUserObjAndTapToGoToPersonPage(user);
  EXPECT_TRUE(view->isUserInteractionEnabled());
  ASSERT_TRUE(uikit::TouchDriver::tap(view));
  const auto shown = card();
  waitThenSettle([&] { return !shown->containerView->isHidden(); });
  // The user object holds only a uid, so the name can have come only from the card's own request
  // for that person.
  EXPECT_EQ(shown->nameLabel->text(), "Ann");
}

}  // namespace
}  // namespace peopletest
