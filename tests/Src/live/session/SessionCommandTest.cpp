// The administrators' session commands: batches as the engine hands them
// over, and commands sent through the local server by the administrator's
// engine client and by an ordinary member.
#include <gtest/gtest.h>

#include "Src/core/DestinationScreens.h"
#include "Src/live/session/VelqCmdMsgManager.h"
#include "Src/live/session/VelqMacroFile.h"
#include "tests/Src/live/session/LiveSessionEnvironment.h"
#include "tests/support/Wait.h"

namespace livetest {
namespace {

// The host's live screen, counting the broadcasts it was told to end.
class HostScreen : public uikit::UIViewController, public HostLiveScreen {
 public:
  // Only counts and does not leave the stack, so a test can still see a second call on the same
  // screen.
  void handleWhenGoBack() override { ++goBacks; }
  int goBacks = 0;
};

// One command as a type and a flag. Both are Values, so a test can also pass a number, an empty
// text or null as the type.
struct Command {
  Value type;  // as the administrators send it: a text, or a number
  Value flag;
};

// The command travels in the extension alone; the "cmd" text of the body is the same for every
// type.
Value commandExt(const Command& command) {
  Value ext = Value::makeDictionary();
  ext.setObject(command.type, chatCmdSysMessageType);
  ext.setObject(command.flag, chatCmdSysMessageDataNum);
  return ext;
}

// The receiver doubles as the conversation. The sender is whatever the caller names, which lets a
// test put another account's name on a message.
vqsdk::VQMessagePtr commandMessage(const std::string& from, const std::string& to, const Command& command) {
  return std::make_shared<vqsdk::VQMessage>(to, from, to, std::make_shared<vqsdk::VQCmdMessageBody>("cmd"),
                                            commandExt(command));
}

// Runs each case with the app logged in as alice and allowed to talk. Commands reach the manager
// either directly through handle, as one batch, or through the server with send, where the effect
// has to be waited for.
class SessionCommandTest : public LiveSessionEnvironment {
 protected:
  void SetUp() override {
    LiveSessionEnvironment::SetUp();
    LoginStateLog log;
    appLogin("7", "amy", "alice");
    ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 1; }));
    // Starts every case with can_talk on, so that a command switching it off leaves a visible
    // change.
    UserManager::sharedInstance()->saveUserNormalPropertyToLocalWithDic(canTalk(true), true);
    rootNav_ = AppDelegate::currentRootNav();
  }

  static Value canTalk(bool value) {
    Value change = Value::makeDictionary();
    change.setObject(value, "can_talk");
    return change;
  }

  // Builds one batch in the order listed and hands it over without the engine. The tests check the
  // result right after the call, with no wait.
  void handle(const std::string& from, std::initializer_list<Command> commands) {
    vqsdk::VQMessageArray batch;
    for (const Command& command : commands) batch.push_back(commandMessage(from, "alice", command));
    VelqCmdMsgManager::handleWithCmdMsgArray(batch);
  }

  // Pushed without animation, so the screen is on the stack by the time the command is handled.
  std::shared_ptr<HostScreen> pushHostScreen() {
    auto screen = std::make_shared<HostScreen>();
    rootNav_->pushViewController(screen, false);
    return screen;
  }

  // Reads the user table itself and not the user object, so a change that stayed in memory only
  // would show up as a difference.
  bool storedCanTalk() {
    const Value rows = FMDBManager::sharedInstance()->selectWithSQLString("select can_talk from user where id = '7'");
    return rows[0]["can_talk"].boolValue();
  }

  // Sends one command from `sender`'s engine client to alice; `sent` counts
  // the server's acknowledgements.
  void send(TestClient& sender, const Command& command, const std::string& claimedSender = "") {
    // Without a claimed name the message carries the client's own account. With one, only the name
    // in the message changes; the connection is still the sender's.
    const std::string from = claimedSender.empty() ? sender.client->currentUsername() : claimedSender;
    sender.client->chatManager()->asyncSendMessage(commandMessage(from, "alice", command), nullptr,
                                                   [this](vqsdk::VQMessagePtr, vqsdk::VQErrorPtr error) {
                                                     // Refused sends are not counted, so a wait for a
                                                     // given number means that many were accepted.
                                                     if (!error) ++sent_;
                                                   });
  }
  int sent_ = 0;

  std::shared_ptr<uikit::UINavigationController> rootNav_;
};

// Type 100 with flag 0 logs the user out, and nothing after it in the batch may run. If 101 had
// run, the stored can_talk would be off; if 103 had, its alert title would be showing.
TEST_F(SessionCommandTest, ForcedLogoutStopsTheRestOfItsBatch) {
  handle(kAdministrator, {{"100", 0}, {"101", 0}, {"103", 0}});
  EXPECT_FALSE(UserManager::sharedInstance()->isLegalLogin());
  EXPECT_EQ(shownAlertTitle(), VelqCmdMsgManager::kForcedOfflineTitle);
  EXPECT_TRUE(storedCanTalk());
}

// With flag 1, type 100 does nothing, so 101 still withdraws the right to talk, in memory and in
// the table. 103 with flag 1 only shows the restored alert and leaves the running broadcast alone.
TEST_F(SessionCommandTest, ForcedLogoutWithFlagOnLetsTheOthersApply) {
  const auto host = pushHostScreen();
  handle(kAdministrator, {{"100", 1}, {"101", 0}, {"103", 1}});
  EXPECT_TRUE(UserManager::sharedInstance()->isLegalLogin());
  EXPECT_FALSE(appUser()->can_talk);
  EXPECT_FALSE(storedCanTalk());
  EXPECT_EQ(shownAlertTitle(), VelqCmdMsgManager::kLiveRightRestoredTitle);
  EXPECT_EQ(host->goBacks, 0);
}

TEST_F(SessionCommandTest, OnlyTheLastCommandOfATypeCounts) {
  handle(kAdministrator, {{"101", 0}, {"101", 1}});
  EXPECT_TRUE(appUser()->can_talk);
  // The text "101" and the number 101 count as one type, so the later flag, 0, wins over the
  // earlier 1.
  handle(kAdministrator, {{"101", 1}, {101, 0}});  // a number names the type too
  EXPECT_FALSE(appUser()->can_talk);
  // can_talk is still off from the batch before, so any of these taken for a 101 with flag 1 would
  // switch it on again.
  handle(kAdministrator, {{"102", 1}, {"200", 1}, {"", 1}, {Value(), 1}});  // room commands and junk: not here
  EXPECT_FALSE(appUser()->can_talk);
  EXPECT_EQ(shownAlertTitle(), "");
}

// With no host screen on the stack the ban only shows its alert. With two, just the one pushed
// first is told to end, and only once.
TEST_F(SessionCommandTest, LiveBanEndsTheRunningBroadcastOnce) {
  handle(kAdministrator, {{"103", 0}});
  EXPECT_EQ(shownAlertTitle(), VelqCmdMsgManager::kLiveRightWithdrawnTitle);

  const auto host = pushHostScreen();
  const auto later = pushHostScreen();
  handle(kAdministrator, {{"103", 0}});
  EXPECT_EQ(host->goBacks, 1);
  EXPECT_EQ(later->goBacks, 0);
}

TEST_F(SessionCommandTest, TheSameBatchFromAMemberChangesNothing) {
  const auto host = pushHostScreen();
  // Tries a member, an empty name and the spelling "Admin". The batch is one that would log the
  // user out at once if any of these passed for the administrator.
  for (const char* sender : {kMember, "", "Admin"}) {
    handle(sender, {{"100", 0}, {"101", 0}, {"103", 0}});
    EXPECT_TRUE(UserManager::sharedInstance()->isLegalLogin()) << sender;
    EXPECT_TRUE(appUser()->can_talk) << sender;
    EXPECT_EQ(host->goBacks, 0) << sender;
    EXPECT_EQ(shownAlertTitle(), "") << sender;
  }
}

using SessionCommandServerTest = SessionCommandTest;

// The alias gives the server cases a suite name of their own on the same fixture. The log-out
// command comes last, because the earlier steps need the user logged in.
TEST_F(SessionCommandServerTest, CommandsFromTheAdministratorAccountApply) {
  TestClient& admin = loggedIn(kAdministrator);
  const auto host = pushHostScreen();

  send(admin, {"101", 0});
  ASSERT_TRUE(supporttest::waitUntil([&] { return !appUser()->can_talk; }));
  EXPECT_FALSE(storedCanTalk());
  // Switches the right back on, which shows that a later command in a new message replaces the
  // earlier one.
  send(admin, {"101", 1});
  ASSERT_TRUE(supporttest::waitUntil([&] { return appUser()->can_talk; }));
  send(admin, {"103", 0});
  ASSERT_TRUE(supporttest::waitUntil([&] { return host->goBacks == 1; }));
  EXPECT_EQ(shownAlertTitle(), VelqCmdMsgManager::kLiveRightWithdrawnTitle);
  send(admin, {"100", 0});
  ASSERT_TRUE(supporttest::waitUntil([&] { return !UserManager::sharedInstance()->isLegalLogin(); }));
}

TEST_F(SessionCommandServerTest, CommandsFromAMemberAreIgnoredWhateverTheyClaim) {
  TestClient& member = loggedIn(kMember);
  TestClient& admin = loggedIn(kAdministrator);
  const auto host = pushHostScreen();
  send(member, {"103", 0}, kAdministrator);  // claims the administrator's name
  send(member, {"103", 0});
  send(member, {"100", 0});
  // All three are acknowledged, so what ignores them is the receiving app and not a failed send.
  // Waiting here also keeps the administrator's command, sent over another connection, from
  // overtaking them.
  ASSERT_TRUE(supporttest::waitUntil([&] { return sent_ == 3; }));
  // Delivered after the member's, so once it applies they were all handled.
  send(admin, {"101", 0});
  ASSERT_TRUE(supporttest::waitUntil([&] { return !appUser()->can_talk; }));
  // A single member command that got through would show here: 100 as a log-out, 103 as a call to
  // the host screen and an alert.
  EXPECT_TRUE(UserManager::sharedInstance()->isLegalLogin());
  EXPECT_EQ(host->goBacks, 0);
  EXPECT_EQ(shownAlertTitle(), "");
}

}  // namespace
}  // namespace livetest
