// Follow, room talk ban and profile save through the login session, against
// the local application server.
#include <gtest/gtest.h>

#include "Src/core/UserManager.h"
#include "tests/Src/core/AppServicesTestSupport.h"

namespace appservices {
namespace {

using foundation::Value;

// Drives follow, room talk ban and profile save through the session against scripted server
// replies, with a user logged in as 1001. A test scripts the next reply, starts an operation,
// waits for its completion, then compares the request the server received with the state left
// behind: the target object, the button, the logged-in user and, in some tests, the stored account
// row or the push tags. Replies must be scripted before the operation starts. GoogleTest builds a
// new fixture for each test, so state carries over only between the steps of one test.
class UserRelationsTest : public AppServicesTest {
 protected:
  static constexpr int kSlowAnswerMs = 200;

  // The base set-up has to come first, then the launch, then the login. A fatal failure here keeps
  // GoogleTest from running the test body, so the tests may take session()->loginUser() for
  // granted.
  void SetUp() override {
    AppServicesTest::SetUp();
    launchApp();
    ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  }

  // The next `module`/`action` request is accepted a fifth of a second late,
  // long enough for the test to act while it runs.
  void acceptSlowly(const char* module, const char* action) {
    peers::AppReply slow = peers::AppReply::envelope(1, "");
    slow.delayMs = kSlowAnswerMs;
    server.script(module, action, slow);
  }

  // Sets only the three fields given. is_black keeps its default, and the ban test counts on that
  // being false: its first request must carry type "0".
  static std::shared_ptr<OtherUserObj> other(const std::string& uid, std::int32_t fans, bool focus) {
    auto user = std::make_shared<OtherUserObj>();
    user->uid = uid;
    user->fans_num = fans;
    user->is_focus = focus;
    return user;
  }

  struct Outcome {
    // A count rather than a flag, so that a test can tell one completion from two.
    int calls = 0;
    bool success = false;
  };

  // Runs `start` with a completion and serves the main queue until it ran.
  template <class Start>
  Outcome run(Start start) {
    // The completion writes to this local by reference, so run is for operations that complete
    // while it waits. A call that a guard drops belongs in a test with its own counter.
    Outcome outcome;
    start([&outcome](bool success) {
      ++outcome.calls;
      outcome.success = success;
    });
    servertest::waitFor([&] { return outcome.calls > 0; });
    // Lets work queued behind the completion finish, so callers see the settled state.
    harness.runUntilIdle();
    return outcome;
  }

  // Shared by the steps of a test, so its selected state carries from one request to the next.
  std::shared_ptr<uikit::UIButton> button = std::make_shared<uikit::UIButton>();
};

// The same call follows and then unfollows, as the direction comes from target->is_focus. Fans go
// 0, 1, 0 and the user's own focus_num goes 3, 4, 3.
TEST_F(UserRelationsTest, FollowAndUnfollowStepTheCountsAndTheButtonAndSetPushTags) {
  const auto target = other("2002", 0, false);
  server.script("User", "doFocus", peers::AppReply::envelope(1, "关注成功", json(R"({"list": ["t2002", "t3003"]})")));
  Outcome outcome = run([&](auto block) {
    session()->doFocusWithObj(target, button, block, RequestOwner::app());
    // Checked inside the start callback, before run begins to wait, so the button must be disabled
    // by the time doFocusWithObj returns.
    EXPECT_FALSE(button->isEnabled());  // while the request runs
  });
  EXPECT_TRUE(outcome.success);
  const auto request = server.requestsTo("User", "doFocus").back();
  // is_focus was false when the call was made, so this asks to follow. The second call finds it
  // true and sends "2".
  EXPECT_EQ(request.param("type"), "1");
  EXPECT_EQ(request.param("uid"), "2002");
  EXPECT_EQ(request.param("accesskey"), "ak-1001");
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(button->isSelected());
  EXPECT_TRUE(target->is_focus);
  EXPECT_EQ(target->fans_num, 1);
  EXPECT_EQ(session()->loginUser()->focus_num, 4);
  // The new count must reach the stored account row as well as the object in memory.
  EXPECT_EQ(accountRows()[0]["focus_num"].longLongValue(), 4);

  const auto tags = push->tagsAndAliasRequests();
  ASSERT_EQ(tags.size(), 1u);
  // Compared as a set, so the order of the reply's list doesn't matter.
  EXPECT_EQ(tags[0].tags, (std::set<std::string>{"t2002", "t3003"}));
  EXPECT_EQ(tags[0].alias, "20260101");  // today on the virtual clock, local time

  server.script("User", "doFocus", peers::AppReply::envelope(1, "", json(R"({"list": []})")));
  EXPECT_TRUE(run([&](auto block) { session()->doFocusWithObj(target, button, block, RequestOwner::app()); }).success);
  EXPECT_EQ(server.requestsTo("User", "doFocus").back().param("type"), "2");
  EXPECT_FALSE(target->is_focus);
  EXPECT_FALSE(button->isSelected());
  EXPECT_EQ(target->fans_num, 0);
  EXPECT_EQ(session()->loginUser()->focus_num, 3);
  EXPECT_EQ(push->tagsAndAliasRequests().back().tags, std::nullopt);  // an empty list passes no tag set
}

// Both counts start at 0 while is_focus is true, so the accepted unfollow would take each to -1
// without a floor at 0.
TEST_F(UserRelationsTest, CountsNeverShowBelowZero) {
  const auto target = other("2002", 0, true);
  session()->loginUser()->focus_num = 0;
  server.script("User", "doFocus", peers::AppReply::envelope(1, ""));
  // The button is optional: a null one still lets the request run and complete.
  EXPECT_TRUE(run([&](auto block) { session()->doFocusWithObj(target, nullptr, block, RequestOwner::app()); }).success);
  EXPECT_EQ(target->fans_num, 0);
  EXPECT_EQ(session()->loginUser()->focus_num, 0);
}

TEST_F(UserRelationsTest, RefusedOrFailedFollowChangesNothingButTheButtonComesBack) {
  const auto target = other("2002", 5, false);
  // The body says accepted, so only the HTTP status makes this reply a failure. It shows that the
  // status is honoured before the envelope.
  peers::AppReply broken = peers::AppReply::envelope(1, "");
  broken.status = 502;
  for (const peers::AppReply& reply : {peers::AppReply::envelope(0, "操作失败"), broken}) {
    server.script("User", "doFocus", reply);
    EXPECT_FALSE(
        run([&](auto block) { session()->doFocusWithObj(target, button, block, RequestOwner::app()); }).success);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isSelected());
    EXPECT_FALSE(target->is_focus);
    EXPECT_EQ(target->fans_num, 5);
    EXPECT_EQ(session()->loginUser()->focus_num, 3);
  }
  // Push tags are sent on acceptance only; neither failed reply may cause a request.
  EXPECT_TRUE(push->tagsAndAliasRequests().empty());
}

// Covers two guards: the target is the logged-in user (1001), and nobody is logged in. Neither
// calls the completion, so a caller can't rely on it to learn that the operation was stopped.
TEST_F(UserRelationsTest, GuardsStopBeforeSendingAndCallNoCompletion) {
  int calls = 0;
  session()->doFocusWithObj(
      other("1001", 0, false), button, [&](bool) { ++calls; }, RequestOwner::app());
  EXPECT_NE(harness.findViewWithText(UserManager::kSelfTargetMessage), nullptr);
  session()->blackSomeoneWithObj(
      other("1001", 0, false), button, [&](bool) { ++calls; }, RequestOwner::app());
  // The guard has to come before the button is disabled, since no answer would arrive to enable it
  // again.
  EXPECT_TRUE(button->isEnabled());

  session()->logout();
  session()->doFocusWithObj(
      other("2002", 0, false), button, [&](bool) { ++calls; }, RequestOwner::app());
  harness.advance(1);
  // A follow attempted while logged out brings up the login screen instead of sending a request.
  EXPECT_NE(top<StandInLoginScreen>(), nullptr);
  // Waiting for the transport to go idle gives a wrongly sent request time to arrive; without it
  // the empty checks below could pass too early.
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(server.requestsTo("User", "doFocus").empty());
  EXPECT_TRUE(server.requestsTo("Forbidden", "forbiddenRoomTalk").empty());
}

// With no button to disable, the session itself must remember which operation is running for which
// target. The slow reply keeps the first follow open while the second is tried.
TEST_F(UserRelationsTest, OneRequestPerTargetAtATimeEvenWithoutAButton) {
  const auto target = other("2002", 0, false);
  acceptSlowly("User", "doFocus");
  Outcome outcome = run([&](auto block) {
    session()->doFocusWithObj(target, nullptr, block, RequestOwner::app());
    session()->doFocusWithObj(target, nullptr, block, RequestOwner::app());         // dropped: the first is running
    session()->blackSomeoneWithObj(target, nullptr, nullptr, RequestOwner::app());  // another operation may run
  });
  // run returns at the first completion, so wait here for anything a second request might still
  // bring before counting.
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(server.requestsTo("User", "doFocus").size(), 1u);
  EXPECT_EQ(target->fans_num, 1);

  // Once the answer is in, the next request for the target may go.
  server.script("User", "doFocus", peers::AppReply::envelope(1, ""));
  EXPECT_TRUE(run([&](auto block) { session()->doFocusWithObj(target, nullptr, block, RequestOwner::app()); }).success);
  // requestsTo keeps the earlier request, so 2 means exactly one more was sent.
  EXPECT_EQ(server.requestsTo("User", "doFocus").size(), 2u);
}

// Unlike follow, type carries the state before the change: "0" when the target isn't banned, "1"
// when it is. live_uid is the logged-in user's own uid. The refused second request asks to lift
// the ban, so is_black and the button stay as the first one left them.
TEST_F(UserRelationsTest, BanSendsTheCurrentStateAndTakesTheOtherOnAcceptance) {
  const auto target = other("2002", 0, false);
  server.script("Forbidden", "forbiddenRoomTalk", peers::AppReply::envelope(1, "已禁言"));
  EXPECT_TRUE(
      run([&](auto block) { session()->blackSomeoneWithObj(target, button, block, RequestOwner::app()); }).success);
  auto request = server.requestsTo("Forbidden", "forbiddenRoomTalk").back();
  EXPECT_EQ(request.param("type"), "0");
  EXPECT_EQ(request.param("uid"), "2002");
  EXPECT_EQ(request.param("live_uid"), "1001");
  EXPECT_TRUE(target->is_black);
  EXPECT_TRUE(button->isSelected());

  server.script("Forbidden", "forbiddenRoomTalk", peers::AppReply::envelope(0, "失败"));
  EXPECT_FALSE(
      run([&](auto block) { session()->blackSomeoneWithObj(target, button, block, RequestOwner::app()); }).success);
  EXPECT_EQ(server.requestsTo("Forbidden", "forbiddenRoomTalk").back().param("type"), "1");
  EXPECT_TRUE(target->is_black);
  EXPECT_TRUE(button->isSelected());
  EXPECT_TRUE(button->isEnabled());
}

// Follow and ban, each with the relation flag it sets.
struct RelationCase {
  const char* name;
  const char* module;
  const char* action;
  // Both operations must keep this exact signature for one table to drive them.
  void (UserManager::*start)(const std::shared_ptr<OtherUserObj>&, const std::shared_ptr<uikit::UIButton>&,
                             UserManager::BoolBlock, const RequestOwner&);
  // Pointer to the member that an accepted answer sets, so a test can read or change it without
  // knowing which operation runs.
  bool OtherUserObj::*flag;
};
const RelationCase kRelations[] = {
    {"follow", "User", "doFocus", &UserManager::doFocusWithObj, &OtherUserObj::is_focus},
    {"ban", "Forbidden", "forbiddenRoomTalk", &UserManager::blackSomeoneWithObj, &OtherUserObj::is_black},
};

// The flag changed while the request ran (a card's load told the room the
// host is followed): the answer sets what was asked and accepted; a flip
// would undo what the world has.
TEST_F(UserRelationsTest, AnAcceptedAnswerSetsWhatWasAskedAndNeverFlips) {
  for (const RelationCase& c : kRelations) {
    SCOPED_TRACE(c.name);
    const auto target = other("2002", 0, false);
    acceptSlowly(c.module, c.action);
    // Read before the request starts, so that the later check measures this follow's step alone.
    const std::int32_t follows = session()->loginUser()->focus_num;
    // The call reads the flag as false and asks to set it; the callback then sets it to true while
    // the reply is pending. An answer that inverted the current value would end at false, whereas
    // one that applies the requested value ends at true.
    EXPECT_TRUE(run([&](auto block) {
                  ((*session()).*c.start)(target, button, block, RequestOwner::app());
                  (*target).*c.flag = true;
                }).success);
    EXPECT_TRUE((*target).*c.flag);
    EXPECT_TRUE(button->isSelected());
    // Cleared for the next case, whose isSelected check would otherwise pass on the state left by
    // this one.
    button->setSelected(false);
    // The checks below concern follows only; a ban has no part in follows() or the counts.
    if (c.flag != &OtherUserObj::is_focus) continue;
    EXPECT_EQ(session()->follows("2002"), true);
    EXPECT_EQ(session()->loginUser()->focus_num, follows + 1) << "the follow was counted up, not down";
    EXPECT_EQ(target->fans_num, 1);
  }
}

// The screen that asked went while the request ran: its answer is still the
// world's word and is taken.
TEST_F(UserRelationsTest, AnAnswerIsTakenOnceTheScreenThatAskedHasGone) {
  for (const RelationCase& c : kRelations) {
    SCOPED_TRACE(c.name);
    const auto target = other("2002", 0, false);
    acceptSlowly(c.module, c.action);
    const auto screen = std::make_shared<ScreenRequests>();
    int calls = 0;
    ((*session()).*c.start)(
        target, nullptr, [&](bool) { ++calls; }, screen);
    // Cancelled while the reply is still held back. The completion must run all the same, and the
    // flag must be set.
    screen->cancelAll();
    servertest::waitFor([&] { return calls > 0; });
    EXPECT_TRUE((*target).*c.flag);
  }
  EXPECT_EQ(session()->follows("2002"), true);
}

// Answers that say whether she follows someone land in any order; the one
// asked last, or a follow accepted after an answer was asked, is the newer.
TEST_F(UserRelationsTest, AnAnswerNeverOverwritesANewerFollow) {
  const auto target = other("2002", 0, false);
  // Counts the posts, to show that stale or unchanged answers stay silent as well as leaving the
  // state alone.
  int notices = 0;
  const auto observer = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UserManager::kFollowChangeNotification, nullptr, nullptr, [&](const foundation::Notification& note) {
        ++notices;
        EXPECT_EQ(note.object["id"].stringValue(), "2002");
      });
  // Delivers an answer stamped with the moment it was asked and returns what the session then
  // believes: true, false, or nullopt when nothing is known.
  const auto told = [&](bool followed, UserManager::FollowAge asked) {
    session()->followChanged(*target, followed, asked);
    return session()->follows("2002");
  };

  // A card's load asked before a follow was accepted, landing after it.
  const UserManager::FollowAge beforeTheFollow = session()->followAsked();
  server.script("User", "doFocus", peers::AppReply::envelope(1, ""));
  ASSERT_TRUE(run([&](auto block) { session()->doFocusWithObj(target, nullptr, block, RequestOwner::app()); }).success);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(told(false, beforeTheFollow), true);
  EXPECT_EQ(notices, 1);

  // Asked after the follow landed: the world's newer word.
  EXPECT_EQ(told(false, session()->followAsked()), false);
  EXPECT_EQ(notices, 2);

  // Two loads: the one asked later lands first.
  const UserManager::FollowAge first = session()->followAsked();
  const UserManager::FollowAge second = session()->followAsked();
  EXPECT_EQ(told(true, second), true);
  EXPECT_EQ(told(false, first), true);
  EXPECT_EQ(told(true, session()->followAsked()), true);
  EXPECT_EQ(notices, 3) << "an answer that changes nothing is not posted";

  // Asked for the account that logged out.
  const UserManager::FollowAge lastAccount = session()->followAsked();
  session()->logout();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("3003", "Wu"))));
  EXPECT_EQ(told(true, lastAccount), std::nullopt);
  EXPECT_EQ(notices, 3);
  // The observer refers to locals of this test, so it has to be removed before they go out of
  // scope.
  foundation::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(UserRelationsTest, ProfileSaveWritesOnlyProfileFieldsOfTheReply) {
  // The reply mixes two profile fields with identity, login, live and password fields, whose
  // values differ from the session's own. Taking over any of them would show below, for example as
  // uid 999 instead of 1001.
  server.script("User", "editUserInfo",
                peers::AppReply::envelope(1, "保存成功", json(R"({"user": {"username": "New", "signature": "hi",
                    "id": "999", "uid": "999", "isLogin": "0", "isMyselfInLiving": "1", "zq_password": "x"}})")));
  int calls = 0;
  bool success = false;
  session()->savePersonInfoWithDict(
      json(R"({"username": "New"})"),
      [&](const Value& reply, bool ok) {
        ++calls;
        success = ok;
        // The completion receives the whole reply, so the caller can read its message.
        EXPECT_EQ(reply["msg"].stringValue(), "保存成功");
      },
      RequestOwner::app());
  servertest::waitFor([&] { return calls > 0; });
  EXPECT_TRUE(success);
  const auto request = server.requestsTo("User", "editUserInfo").back();
  EXPECT_EQ(request.param("username"), "New");
  EXPECT_EQ(request.param("accesskey"), "ak-1001");

  const auto user = session()->loginUser();
  EXPECT_EQ(user->username, "New");
  // signature wasn't in the request, so the saved values are taken from the reply and not from the
  // dictionary passed in.
  EXPECT_EQ(user->signature, "hi");
  EXPECT_EQ(user->uid, "1001");
  EXPECT_TRUE(user->isLogin);
  EXPECT_FALSE(user->isMyselfInLiving);
  EXPECT_EQ(user->zq_password, "pw1001");
  // The stored row must follow the same rule as the object: new username, untouched id, login flag
  // and password.
  const Value row = accountRows()[0];
  EXPECT_EQ(row["id"].longLongValue(), 1001);
  EXPECT_EQ(row["username"].stringValue(), "New");
  EXPECT_EQ(row["isLogin"].longLongValue(), 1);
  EXPECT_EQ(row["zq_password"].stringValue(), "pw1001");
}

TEST_F(UserRelationsTest, ProfileSaveCompletesOnceOnEveryOutcome) {
  peers::AppReply cut = peers::AppReply::envelope(1, "");
  // The envelope again says accepted, so the closed connection alone has to produce the failure.
  cut.closeConnection = true;
  peers::AppReply broken = peers::AppReply::envelope(1, "");
  broken.status = 500;
  struct Case {
    const char* name;
    peers::AppReply reply;
    bool success;
  };
  const Case cases[] = {
      {"refused", peers::AppReply::envelope(0, "昵称已存在"), false},
      {"connection closed", cut, false},
      {"HTTP 500", broken, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("User", "editUserInfo", c.reply);
    int calls = 0;
    // Starts as the opposite of what each case expects, so the completion has to write it for the
    // check to pass.
    bool success = true;
    session()->savePersonInfoWithDict(
        json(R"({"username": "New"})"),
        [&](const Value&, bool ok) {
          ++calls;
          success = ok;
        },
        RequestOwner::app());
    servertest::waitFor([&] { return calls > 0; });
    // Leaves time for a second completion to show before the calls are counted.
    servertest::waitUntilTransportIdle(*transport);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(session()->loginUser()->username, "Lin");
  }
}

// User 1001 asks to follow 3003, then 2002 logs in while the reply is held back. The answer still
// sets the flag on the target object, but the count step belongs to the account that asked, so the
// new account stays at 3.
TEST_F(UserRelationsTest, FollowAnsweredAfterAnAccountChangeLeavesTheNewAccountsCount) {
  const auto target = other("3003", 0, false);
  acceptSlowly("User", "doFocus");
  int calls = 0;
  session()->doFocusWithObj(
      target, nullptr, [&](bool) { ++calls; }, RequestOwner::app());
  session()->logout();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("2002", "Wu"))));
  servertest::waitFor([&] { return calls > 0; });
  EXPECT_TRUE(target->is_focus);
  EXPECT_EQ(session()->loginUser()->focus_num, 3);
  // Selects the row by id, so the check reads the new account's stored count whatever other rows
  // the table holds.
  EXPECT_EQ(FMDBManager::sharedInstance()->selectWithSQLString("select focus_num from user where id = 2002")[0]
                ["focus_num"].longLongValue(),
            3);
}

}  // namespace
}  // namespace appservices
