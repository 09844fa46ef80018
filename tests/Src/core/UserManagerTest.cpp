/*
 * Takes a user session from login to logout in a launched app that talks to the local application
 * server. A login reply becomes the in-memory loginUser() and a row of the account table, and the
 * tests check both, since field writes and logout change them in different ways. Steps with
 * outside effects leave entries in the shared trace, where their order can be checked; "engine
 * launch" is its first entry after launchApp() unless a test clears it. A relaunch is played by
 * putting a fresh UserManager into its SharedInstance slot, so that it can know only what the
 * table kept.
 */
#include "Src/core/UserManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Src/core/data/AccountDefaults.h"
#include "Src/core/data/UserDataBasic.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "Src/ui/Common.h"
#include "Src/ui/PopManager.h"
#include "tests/Src/core/AppServicesTestSupport.h"

namespace appservices {
namespace {

using foundation::Value;

class UserManagerTest : public AppServicesTest {};

TEST_F(UserManagerTest, PhoneLoginWritesTheRowLogsTheEngineInAndAnnouncesIt) {
  launchApp();
  observeLoginState();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));

  const auto request = server.requestsTo("User", "loginNew").at(0);
  EXPECT_EQ(request.param("mobile"), "13800000000");
  EXPECT_EQ(request.param("code"), "c0de");
  // No account goes with the request, as nobody is logged in yet; the ping at the end carries it
  // as Luid.
  EXPECT_FALSE(request.has("Luid"));

  const auto user = session()->loginUser();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->uid, "1001");
  EXPECT_EQ(user->username, "Lin");
  EXPECT_TRUE(user->isLogin);
  EXPECT_TRUE(session()->isLegalLogin());
  EXPECT_EQ(UserManager::currentUidForRequests(), "1001");

  const Value rows = accountRows();
  ASSERT_EQ(rows.count(), 1u);
  EXPECT_EQ(rows[0]["id"].longLongValue(), 1001);
  EXPECT_EQ(rows[0]["isLogin"].longLongValue(), 1);
  EXPECT_EQ(rows[0]["zq_password"].stringValue(), "pw1001");
  EXPECT_EQ(rows[0]["mobile"].stringValue(), "");  // a column the reply lacks is the empty text

  // The order matters to observers: when the announcement reaches them the user is already set and
  // the engine login has been started.
  EXPECT_EQ(trace, (Trace{"engine launch", "engine login zq1001/pw1001 retry", "userLoginStateChange YES with user"}));

  // Later requests carry the account.
  server.script("Index", "ping", peers::AppReply::envelope(1, ""));
  bool done = false;
  AuthorizeURL::sharedInstance().startWithM(
      "Index", "ping", Value(), false, false, false, true, [&](auto&&...) { done = true; }, RequestOwner::app());
  servertest::waitFor([&] { return done; });
  EXPECT_EQ(server.requestsTo("Index", "ping").at(0).param("Luid"), "1001");
}

TEST_F(UserManagerTest, RelaunchRestoresTheLoggedInAccountAndItsLocalFlags) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  // Written to the row only, past the in-memory user, so the flag can reach the new session from
  // nowhere but the table.
  FMDBManager::sharedInstance()->updateWithTableName("user", json(R"({"noDisturb": 1})"), json(R"({"id": 1001})"));

  // The new instance starts without a user in memory; loginUser() then gives the one rebuilt from
  // the row marked as logged in.
  SharedInstance<UserManager>::set(std::make_shared<UserManager>());
  const auto user = session()->loginUser();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->uid, "1001");
  EXPECT_EQ(user->zq_username, "zq1001");
  EXPECT_EQ(user->focus_num, 3);
  EXPECT_TRUE(user->isLogin);
  EXPECT_TRUE(user->noDisturb);

  // A fresh install restores nobody.
  FMDBManager::sharedInstance()->deleteWithTableName("user", Value::makeDictionary());
  SharedInstance<UserManager>::set(std::make_shared<UserManager>());
  EXPECT_EQ(session()->loginUser(), nullptr);
  EXPECT_FALSE(session()->isLegalLogin());
}

TEST_F(UserManagerTest, TwoRowsMarkedLoggedInRestoreTheFirstTheStoreReturns) {
  launchApp();
  // No logout comes between the two logins, so both rows stay marked as logged in. 1001 is added
  // second and is still the one restored: the order of insertion does not decide.
  ASSERT_TRUE(phoneLogin(loginReply(userDic("2002", "Second"))));
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "First"))));
  ASSERT_EQ(accountRows().count(), 2u);

  SharedInstance<UserManager>::set(std::make_shared<UserManager>());
  ASSERT_NE(session()->loginUser(), nullptr);
  EXPECT_EQ(session()->loginUser()->uid, "1001");
}

TEST_F(UserManagerTest, ReturningUserUpdatesItsRowAndKeepsWhatTheReplyLacks) {
  launchApp();
  // Three values that the second reply lacks, with three fates: the signature stays in the row,
  // noDisturb is also read back into the new user, and the mobile is gone because logout clears
  // it. A missing key in a reply for a known account does not blank its column.
  Value first = userDic("1001", "Lin");
  first.setObject("13800000000", "mobile");
  first.setObject("在路上", "signature");
  first.setObject(1, "noDisturb");
  ASSERT_TRUE(phoneLogin(loginReply(first)));
  session()->logout();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin2"))));

  const Value rows = accountRows();
  ASSERT_EQ(rows.count(), 1u);
  EXPECT_EQ(rows[0]["username"].stringValue(), "Lin2");
  EXPECT_EQ(rows[0]["signature"].stringValue(), "在路上");
  EXPECT_EQ(rows[0]["mobile"].stringValue(), "") << "the log-out cleared it";
  EXPECT_TRUE(session()->loginUser()->noDisturb);  // read back from the row
}

// The bytes of every file in `folder` whose name begins with `prefix`.
std::string filesBeginningWith(const std::string& folder, const std::string& prefix) {
  std::string bytes;
  for (const std::string& name : foundation::FileManager::contentsOfDirectoryAtPath(folder)) {
    // SQLite keeps journal files beside the database under its name plus a suffix, so the prefix
    // takes them in; a secret could be left there as well.
    if (!name.starts_with(prefix)) continue;
    const auto data = foundation::FileManager::contentsAtPath(folder + "/" + name);
    if (data) bytes.append(data->begin(), data->end());
  }
  return bytes;
}

TEST_F(UserManagerTest, AfterLogoutNoSecretOfThePreviousUserIsOnDisk) {
  launchApp();
  Value user = userDic("1001", "Lin");
  user.setObject("SECRET-ACCESSKEY-7f3a", "accesskey");
  user.setObject("SECRET-ENGINE-PW-9c2e", "zq_password");
  user.setObject("13912345678", "mobile");
  ASSERT_TRUE(phoneLogin(loginReply(user)));
  const auto defaults = foundation::UserDefaults::standardUserDefaults();
  defaults->setObject(Value("SECRET-WEIBO-UID"), AccountDefaults::kWeiboUid);
  defaults->setObject(Value("SECRET-WEIBO-NAME"), AccountDefaults::kWeiboScreenName);
  defaults->setObject(Value("SECRET-WEIBO-TOKEN"), AccountDefaults::kWeiboAccessToken);
  defaults->setObject(Value("SECRET-QQ-OPENID"), AccountDefaults::kQQOpenId);
  defaults->setObject(Value("SECRET-QQ-TOKEN"), AccountDefaults::kQQAccessToken);
  // The key is made of the prefix, the account's id and a page part, so unlike the ones above it
  // is not one fixed name that logout could remove directly.
  defaults->setObject(Value("SECRET-PAGE-VALUE"),
                      std::string(AccountDefaults::kPageValuePrefix) + "_1001_pages.example_session");
  // Belongs to no account: logout must not empty the whole defaults store.
  defaults->setObject(Value("a setting"), "kept-setting");
  const std::string database = FMDBManager::sharedInstance()->path();
  const std::string folder = std::filesystem::path(database).parent_path().string();
  const std::string databaseName = std::filesystem::path(database).filename().string();
  // The control for the checks below: the secret is in the files before logout, so its absence
  // afterwards means that it was erased and not that the search looks in the wrong place.
  ASSERT_NE(filesBeginningWith(folder, databaseName).find("SECRET-ACCESSKEY-7f3a"), std::string::npos);

  session()->logout();
  harness.runUntilIdle();
  // Raw bytes are read rather than rows, since SQLite can leave old content in freed space of the
  // file after a row is changed, where no query shows it.
  const std::string databaseBytes = filesBeginningWith(folder, databaseName);
  const auto defaultsBytes = foundation::FileManager::contentsAtPath(defaults->filePath());
  ASSERT_TRUE(defaultsBytes);
  const std::string defaultsText(defaultsBytes->begin(), defaultsBytes->end());
  for (const char* secret : {"SECRET-ACCESSKEY-7f3a", "SECRET-ENGINE-PW-9c2e", "13912345678", "SECRET-WEIBO-UID",
                             "SECRET-WEIBO-NAME", "SECRET-WEIBO-TOKEN", "SECRET-QQ-OPENID", "SECRET-QQ-TOKEN",
                             "SECRET-PAGE-VALUE"}) {
    EXPECT_EQ(databaseBytes.find(secret), std::string::npos) << secret << " in the database";
    EXPECT_EQ(defaultsText.find(secret), std::string::npos) << secret << " in the defaults";
  }
  EXPECT_EQ(defaults->stringForKey("kept-setting"), "a setting");
  // The account itself is remembered, logged out.
  const Value rows = accountRows();
  ASSERT_EQ(rows.count(), 1u);
  EXPECT_EQ(rows[0]["username"].stringValue(), "Lin");
  EXPECT_EQ(rows[0]["isLogin"].longLongValue(), 0);
}

TEST_F(UserManagerTest, LoginReplyWithoutAnIdentifiedUserChangesNothing) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  observeLoginState();
  // Drops the entries of the login above; whatever turns up later comes from one of the rejected
  // replies.
  trace.clear();

  struct Case {
    const char* name;
    peers::AppReply reply;
  };
  // Code 1 in the envelope is the accepting answer, yet a login counts only with a user dictionary
  // that has a non-empty id. A failed login over a live session leaves the old user in place: 1001
  // is still there after each case.
  const Case cases[] = {
      {"no user", peers::AppReply::envelope(1, "ok")},
      {"user is not a dictionary", peers::AppReply::envelope(1, "ok", json(R"({"user": "1002"})"))},
      {"user without id", loginReply(json(R"({"username": "Ghost", "zq_username": "zq"})"))},
      {"empty id", loginReply(json(R"({"id": "", "username": "Ghost"})"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(phoneLogin(c.reply));
    ASSERT_NE(session()->loginUser(), nullptr);
    EXPECT_EQ(session()->loginUser()->uid, "1001");
    EXPECT_EQ(session()->loginUser()->username, "Lin");
    EXPECT_EQ(accountRows().count(), 1u);
  }
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty trace.
  EXPECT_TRUE(trace.empty()) << trace.front();

  // Nobody ever sends "(null)" as the account.
  for (const auto& request : server.requests()) EXPECT_NE(request.param("Luid"), "(null)");
}

TEST_F(UserManagerTest, RefusedOrFailedLoginLeavesTheSessionAsItWas) {
  launchApp();
  EXPECT_FALSE(phoneLogin(peers::AppReply::envelope(0, "验证码错误")));
  // The body is a complete, valid login; the HTTP status alone makes it fail.
  peers::AppReply broken = loginReply(userDic("1001", "Lin"));
  broken.status = 500;
  EXPECT_FALSE(phoneLogin(broken));
  EXPECT_EQ(session()->loginUser(), nullptr);
  EXPECT_EQ(accountRows().count(), 0u);
  EXPECT_EQ(trace, Trace{"engine launch"});
}

TEST_F(UserManagerTest, HostileKeysInALoginReplyNeverSetTheSessionsOwnFields) {
  launchApp();
  Value user = userDic("1001", "Lin");
  // Keys that match fields the session sets itself. The uid is taken from "id", so 1001 wins over
  // "999", and a successful login sets isLogin whatever the reply says.
  user.setObject("999", "uid");
  user.setObject("0", "isLogin");
  user.setObject("1", "isMyselfInLiving");
  ASSERT_TRUE(phoneLogin(loginReply(user)));
  const auto current = session()->loginUser();
  EXPECT_EQ(current->uid, "1001");
  EXPECT_TRUE(current->isLogin);
  EXPECT_FALSE(current->isMyselfInLiving);
  EXPECT_EQ(accountRows()[0]["isLogin"].longLongValue(), 1);
}

TEST_F(UserManagerTest, FieldWriteChangesOnlyProfileFields) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  // Mixes profile fields with identity, session flags and the engine password. With true as the
  // second argument the accepted ones go to the row and to the user in memory; numbers sent as
  // text are converted, so "7" becomes 7.
  session()->saveUserNormalPropertyToLocalWithDic(
      json(R"({"username": "New", "money": "12.5", "fans_num": "7", "has_live_country": [{"name": "日本"}],
               "id": "999", "uid": "999", "isLogin": "0", "isMyselfInLiving": "1", "zq_password": "stolen",
               "not_a_field": "x"})"),
      true);
  const auto user = session()->loginUser();
  EXPECT_EQ(user->username, "New");
  EXPECT_EQ(user->money, "") << "the balance is kept in the server's order alone (balanceChanged)";
  EXPECT_EQ(user->fans_num, 7);
  ASSERT_EQ(user->has_live_country.size(), 1u);
  EXPECT_EQ(user->uid, "1001");
  EXPECT_TRUE(user->isLogin);
  EXPECT_FALSE(user->isMyselfInLiving);
  EXPECT_EQ(user->zq_password, "pw1001");

  const Value rows = accountRows();
  ASSERT_EQ(rows.count(), 1u);
  EXPECT_EQ(rows[0]["id"].longLongValue(), 1001);
  EXPECT_EQ(rows[0]["username"].stringValue(), "New");
  EXPECT_EQ(rows[0]["isLogin"].longLongValue(), 1);
  EXPECT_EQ(rows[0]["zq_password"].stringValue(), "pw1001");

  // Table only: the in-memory user keeps its value.
  session()->saveUserNormalPropertyToLocalWithDic(json(R"({"focus_num": 9})"), false);
  EXPECT_EQ(user->focus_num, 3);
  EXPECT_EQ(accountRows()[0]["focus_num"].longLongValue(), 9);

  // A fresh profile dictionary keeps the identity, the engine account and
  // the log-in's access key (a home page carries none); a key it carries is
  // the server's newer one.
  const std::string engineName = user->zq_username;
  // The user pointer was fetched earlier and is not fetched again, so seeing "Fresh" through it
  // shows that the existing object is refilled, not replaced. Holders of the pointer see the
  // change.
  session()->convertDicToLoginUserObj(json(R"({"id": "999", "username": "Fresh"})"));
  EXPECT_EQ(user->uid, "1001");
  EXPECT_EQ(user->zq_password, "pw1001");
  EXPECT_EQ(user->accesskey, "ak-1001");
  EXPECT_EQ(user->username, "Fresh");
  EXPECT_EQ(user->zq_username, engineName);
  session()->convertDicToLoginUserObj(json(R"({"id": "1001", "accesskey": "ak-newer"})"));
  EXPECT_EQ(user->accesskey, "ak-newer");
}

TEST_F(UserManagerTest, EngineLoginOnlyWhenLegallyLoggedInAndTheEngineIsNot) {
  launchApp();
  int calls = 0;
  // With nobody logged in the engine is not asked and the block is not called; the same holds
  // below when the engine is logged in already. A caller cannot count on the block.
  session()->loginToZQIsNeedRetryWhenFailed(false, [&](bool) { ++calls; });
  EXPECT_EQ(trace, Trace{"engine launch"});

  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  session()->loginToZQIsNeedRetryWhenFailed(false, [&](bool) { ++calls; });  // the engine is logged in
  EXPECT_EQ(calls, 0);

  engine->loggedIn = false;
  engine->loginSucceeds = false;
  // A failure adds 1 and a success 10, so a total of 1 means exactly one call, and a failed one.
  session()->loginToZQIsNeedRetryWhenFailed(false, [&](bool success) { calls += success ? 10 : 1; });
  EXPECT_EQ(calls, 1);
  // No "retry" at the end, as the first argument is false; the phone login asks for the engine
  // login with retry.
  EXPECT_EQ(trace.back(), "engine login zq1001/pw1001");
  EXPECT_TRUE(session()->isLegalLogin());  // a failing engine login does not log the app out
}

TEST_F(UserManagerTest, LogoutWithTheHostLiveScreenRunsTheStepsInOrderAndPopsASecondLater) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  observeLoginState();
  // Sits on the window and not on the navigation stack, so popping screens would not remove it;
  // logout has to close it separately.
  const auto card = std::make_shared<StandInPersonCard>(trace);
  delegate->window()->addSubview(card);
  rootNav()->pushViewController(std::make_shared<StandInScreen>(), false);
  auto live = std::make_shared<LiveObj>();
  live->roomId = "room";
  live->liveStream = json(R"({"id": "stream"})");
  ASSERT_TRUE(goToVC::sharedInstance()->goToLiveVideoVCWittLiveInfoDic(live, false));
  rootNav()->presentViewController(std::make_shared<StandInScreen>(), false);
  harness.runUntilIdle();
  trace.clear();

  session()->logout();
  // The announcement comes after loginUser() has been emptied, hence "without user", and before
  // the engine logout, which is last.
  EXPECT_EQ(trace, (Trace{"host live screen ended", "person card closed", "userLoginStateChange NO without user",
                          "engine logout"}));
  EXPECT_EQ(accountRows()[0]["isLogin"].longLongValue(), 0);
  EXPECT_EQ(session()->loginUser(), nullptr);
  EXPECT_EQ(home->selectedTabs, std::vector<std::int32_t>{0});
  EXPECT_EQ(rootNav()->presentedViewController(), nullptr);
  // Root, plain screen and host live screen are still there. Only the presented screen goes within
  // the call; the stack is popped once kPopDelayAfterBroadcast has passed, which the two steps of
  // the clock below bracket.
  EXPECT_EQ(rootNav()->viewControllers().size(), 3u);

  harness.advance(UserManager::kPopDelayAfterBroadcast - 0.01);
  EXPECT_EQ(rootNav()->viewControllers().size(), 3u);
  harness.advance(0.01);
  EXPECT_EQ(rootNav()->viewControllers().size(), 1u);
  EXPECT_EQ(rootNav()->topViewController(), home);

  // Nobody is restored at the next launch.
  SharedInstance<UserManager>::set(std::make_shared<UserManager>());
  EXPECT_EQ(session()->loginUser(), nullptr);
}

TEST_F(UserManagerTest, LogoutWithoutABroadcastPopsAtOnce) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  rootNav()->pushViewController(std::make_shared<StandInScreen>(), false);
  session()->logout();
  // Checked without moving the clock: with no host live screen open there is no delay.
  EXPECT_EQ(rootNav()->viewControllers().size(), 1u);
}

TEST_F(UserManagerTest, LogoutWhileLoggedOutStillAnnouncesAndLogsTheEngineOutButLeavesTheTable) {
  launchApp();
  // An account that logged out earlier, as an older version left its row.
  Value earlier = userDic("1001", "Lin");
  // The row goes straight into the table, marked as logged out and with its mobile still filled
  // in. Logout clears a row only for a current user, so this one must come through unchanged.
  earlier.setObject("13912345678", "mobile");
  earlier.setObject("0", "isLogin");
  FMDBManager::sharedInstance()->insertWithTableNameAndWithDict("user", earlier, "id");
  const Value before = accountRows();
  ASSERT_EQ(before.count(), 1u);
  ASSERT_EQ(session()->loginUser(), nullptr);
  observeLoginState();
  session()->logout();
  EXPECT_EQ(trace, (Trace{"engine launch", "userLoginStateChange NO without user", "engine logout"}));
  EXPECT_EQ(accountRows(), before);
  EXPECT_EQ(home->selectedTabs, std::vector<std::int32_t>{0});
}

TEST_F(UserManagerTest, LogoutThenLoginAtOnceEndsWithTheNewAccountLoggedIn) {
  launchApp();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  session()->logout();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("2002", "Wu"))));
  // Goes past the point where a delayed pop would run, so anything logout left pending would show
  // by now. In the trace the engine logout stands before the second login; the other way round it
  // would log the new account out.
  harness.advance(UserManager::kPopDelayAfterBroadcast);
  EXPECT_EQ(trace, (Trace{"engine launch", "engine login zq1001/pw1001 retry", "engine logout",
                          "engine login zq2002/pw2002 retry"}));
  EXPECT_TRUE(engine->loggedIn);
  EXPECT_EQ(session()->loginUser()->uid, "2002");
  EXPECT_EQ(FMDBManager::sharedInstance()->selectWithSQLString("select id from user where isLogin = 1").count(), 1u);
}

TEST_F(UserManagerTest, LoginCheckOpensTheLoginScreenWhenNobodyIsLoggedIn) {
  launchApp();
  // The result tells the caller whether to go on: false comes with the login screen opened, true
  // leaves the stack alone.
  EXPECT_FALSE(session()->handleWhenIsNotLoginIn());
  harness.runUntilIdle();
  EXPECT_NE(top<StandInLoginScreen>(), nullptr);
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  const auto depth = rootNav()->viewControllers().size();
  EXPECT_TRUE(session()->handleWhenIsNotLoginIn());
  EXPECT_EQ(rootNav()->viewControllers().size(), depth);
}

TEST_F(UserManagerTest, BackgroundBeginsATaskThatRunsUntilTheNextBackgroundingOrItsAllowance) {
  launchApp();
  auto& app = uikit::UIApplication::sharedApplication();
  // Other holders of background tasks may exist, so the counts below are relative to this one.
  const std::size_t others = app.backgroundTaskCount();
  app.enterBackground();
  const unsigned long first = delegate->userBackgrondTaskIdentifer;
  EXPECT_NE(first, uikit::UIBackgroundTaskInvalid);
  EXPECT_EQ(app.backgroundTaskCount(), others + 1);
  app.enterForeground();
  // The whole allowance passes in the foreground and the task lives on; the same wait in the
  // background further down ends it and resets the identifier to invalid.
  harness.advance(uikit::UIApplication::kBackgroundTaskSeconds);  // in the foreground the task keeps running
  EXPECT_EQ(delegate->userBackgrondTaskIdentifer, first);
  app.enterBackground();
  const unsigned long second = delegate->userBackgrondTaskIdentifer;
  EXPECT_NE(second, first);
  EXPECT_EQ(app.backgroundTaskCount(), others + 1);  // the first one ended
  harness.advance(uikit::UIApplication::kBackgroundTaskSeconds);
  EXPECT_EQ(delegate->userBackgrondTaskIdentifer, uikit::UIBackgroundTaskInvalid);
  EXPECT_EQ(app.backgroundTaskCount(), others);
}

TEST_F(UserManagerTest, SensitiveWordsDownloadOnceADayWhileLoggedIn) {
  const auto receiver = std::make_shared<StandInBadWords>();
  SharedInstance<BadWordsReceiver>::set(receiver);
  launchApp();
  auto& app = uikit::UIApplication::sharedApplication();
  const auto downloads = [&] { return server.requestsTo("Index", "badwords").size(); };
  // Goes to the background and back; the request, when one is made, starts
  // on the global queue, so the test waits for it to reach the server.
  const auto background = [&](std::size_t expectedDownloads) {
    app.enterBackground();
    app.enterForeground();
    // Holds at once when the expected count has been reached already, so a round that should send
    // nothing does not wait here.
    servertest::waitFor([&] { return downloads() == expectedDownloads; });
    servertest::waitUntilTransportIdle(*transport);
    harness.runUntilIdle();
  };

  background(0);  // nobody logged in
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  server.script("Index", "badwords", peers::AppReply::envelope(0, "稍后再试"));
  background(1);
  EXPECT_TRUE(receiver->replies.empty());

  server.script("Index", "badwords", peers::AppReply::envelope(1, "", json(R"({"deny": ["坏词"]})")));
  background(2);  // the failed day was not marked
  ASSERT_EQ(receiver->replies.size(), 1u);
  EXPECT_EQ(receiver->replies[0]["deny"][0].stringValue(), "坏词");
  EXPECT_EQ(server.requestsTo("Index", "badwords").back().param("Luid"), "1001");

  background(2);  // done for today: decided before anything leaves the main thread
  harness.environment().clock().advance(86400);
  server.script("Index", "badwords", peers::AppReply::envelope(1, "", json(R"({"deny": []})")));
  background(3);
  EXPECT_EQ(downloads(), 3u);
}

PlatformUserMoidel profileOf(std::string userId, std::string nickname, std::string avatar, std::string unionId,
                             std::string accessToken) {
  // An empty text stands for a field the platform did not give; the login leaves such fields out
  // of its request.
  PlatformUserMoidel profile;
  profile.userId = std::move(userId);
  profile.nickname = std::move(nickname);
  profile.avatar = std::move(avatar);
  profile.unionId = std::move(unionId);
  profile.accessToken = std::move(accessToken);
  return profile;
}

// Answers every platform log-in with the scripted result at once.
class ScriptedSocialLogin : public SocialLogin {
 public:
  // The block runs before this returns, so a test of a failed login can read its result without
  // waiting.
  void loginWithIndex(int index, Block block) override {
    indexes.push_back(index);
    block(success, profile, error);
  }
  bool success = true;
  PlatformUserMoidel profile;
  std::string error;
  std::vector<int> indexes;
};

TEST_F(UserManagerTest, SocialLoginSendsThePlatformProfileAndLeavesTheLoginScreens) {
  const auto platforms = std::make_shared<ScriptedSocialLogin>();
  SharedInstance<SocialLogin>::set(platforms);
  launchApp();
  const auto opener = std::make_shared<StandInScreen>();
  rootNav()->pushViewController(opener, false);
  goToVC::sharedInstance()->goToLoginVC();
  harness.runUntilIdle();

  platforms->profile = profileOf("wx-openid", "旅行者", "https://pics.test/a.png", "union-1", "wx-token");
  server.script("User", "pfLogin", loginReply(userDic("1001", "旅行者")));
  int calls = 0;
  // Adds 1 for a success and 100 for a failure, so the total of 1 below means one call and a
  // success.
  session()->loginWithThirdPlatIndex(
      SocialLogin::kWeChat, [&](bool success) { calls += success ? 1 : 100; }, RequestOwner::app());
  servertest::waitFor([&] { return calls > 0; });
  harness.runUntilIdle();
  EXPECT_EQ(calls, 1);
  const auto request = server.requestsTo("User", "pfLogin").at(0);
  EXPECT_EQ(request.param("pf_id"), "wx-openid");
  EXPECT_EQ(request.param("pf_type"), "3");
  EXPECT_EQ(request.param("pf_username"), "旅行者");
  EXPECT_EQ(request.param("pf_head_pic"), "https://pics.test/a.png");
  // Digest of the platform id followed by the type: "wx-openid" and "3" joined with nothing
  // between them.
  EXPECT_EQ(request.param("ak"), Common::md5("wx-openid3"));
  EXPECT_EQ(request.param("pf_union_id"), "union-1");
  EXPECT_EQ(request.param("pf_access_token"), "wx-token");  // lets the server confirm the id
  EXPECT_EQ(session()->loginUser()->uid, "1001");
  EXPECT_EQ(rootNav()->topViewController(), opener);  // back where the login screen was opened

  // The union id goes only with WeChat; missing fields are left out.
  platforms->profile = profileOf("qq-openid", "", "", "union-2", "");
  server.script("User", "pfLogin", loginReply(userDic("1002", "Q")));
  calls = 0;
  session()->loginWithThirdPlatIndex(
      SocialLogin::kQQ, [&](bool) { ++calls; }, RequestOwner::app());
  servertest::waitFor([&] { return calls > 0; });
  const auto qq = server.requestsTo("User", "pfLogin").at(1);
  EXPECT_EQ(qq.param("pf_type"), "1");
  EXPECT_FALSE(qq.has("pf_union_id"));
  EXPECT_FALSE(qq.has("pf_username"));
  EXPECT_FALSE(qq.has("pf_head_pic"));
  EXPECT_FALSE(qq.has("pf_access_token"));
}

TEST_F(UserManagerTest, SocialLoginFailureShowsThePlatformsTextAndSendsNothing) {
  const auto platforms = std::make_shared<ScriptedSocialLogin>();
  platforms->success = false;
  platforms->error = "授权失败";
  SharedInstance<SocialLogin>::set(platforms);
  launchApp();
  bool result = true;
  session()->loginWithThirdPlatIndex(
      SocialLogin::kWeibo, [&](bool success) { result = success; }, RequestOwner::app());
  EXPECT_FALSE(result);
  EXPECT_NE(harness.findViewWithText("授权失败"), nullptr);
  EXPECT_TRUE(server.requestsTo("User", "pfLogin").empty());
  EXPECT_EQ(session()->loginUser(), nullptr);
}

TEST_F(UserManagerTest, AdvertisingReportIsMadeOncePerInstallation) {
  launchApp();
  server.script("Index", "iosAd", peers::AppReply::envelope(0, "稍后"));
  session()->sendIDFA();
  servertest::waitFor([&] { return server.requestsTo("Index", "iosAd").size() == 1; });
  // The request reaching the server is not enough: the reply has to be handled before the next
  // call, because it decides whether the report is marked as made.
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_FALSE(server.requestsTo("Index", "iosAd")[0].has("idfa"));  // no advertising identifier here

  server.script("Index", "iosAd", peers::AppReply::envelope(1, ""));
  session()->sendIDFA();
  servertest::waitFor([&] { return server.requestsTo("Index", "iosAd").size() == 2; });
  servertest::waitUntilTransportIdle(*transport);
  // The mark stores the key's own name as its value, and it is written only after an accepted
  // reply; the refused first report left the way open for the second.
  EXPECT_EQ(UserDataBasic::getObjectForKey(UserManager::kLocalIDFAKey), Value(UserManager::kLocalIDFAKey));
  session()->sendIDFA();
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(server.requestsTo("Index", "iosAd").size(), 2u);
}

TEST_F(UserManagerTest, ObjectFieldIsArchivedIntoAColumnOnTheSessionsQueue) {
  launchApp();
  ADObj ad;
  ad.goToType = 3;
  session()->saveUserBlobPropertyToLocalWithKey("signature", ad);  // nobody logged in: nothing
  ASSERT_TRUE(phoneLogin(loginReply(userDic("1001", "Lin"))));
  session()->saveUserBlobPropertyToLocalWithKey("signature", ad);
  session()->saveUserBlobPropertyToLocalWithKey("not_a_column", ad);
  // The writes are queued, so an empty block run with sync returns after the ones before it and
  // the row is read complete.
  session()->fmdbQueue()->sync([] {});
  const Value row = accountRows()[0];
  const auto restored = foundation::KeyedUnarchiver::unarchiveObjectWithData<ADObj>(row["signature"].dataValue());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->goToType, 3);
  // A key that names no column is dropped without touching the row's other values.
  EXPECT_FALSE(row.containsKey("not_a_column"));
}

}  // namespace
}  // namespace appservices
