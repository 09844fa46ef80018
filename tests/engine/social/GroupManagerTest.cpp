/*
 * Runs group managers of several users against one local messaging server and REST peer, and
 * checks each operation on the caller's side, on the other users' side or on the server. A request
 * leaves through one engine's session; the other engines hear of it as event lines in their
 * recorders, which the test thread waits for. Details, ban lists and group lists come over REST
 * instead, so a test scripts those answers before the call that reads them. An engine has to be
 * logged in before its manager can send, and one test holds a callback thread to fix the order of
 * tasks on it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"
#include "engine/social/VQGroupManager.h"
#include "engine/social/VQGroupRequests.h"
#include "tests/engine/social/SocialTestSupport.h"

namespace velquo::socialtest {
namespace {

using msgserver::Fault;
using msgserver::FaultRule;
using Names = std::vector<std::string>;

// Turns listener calls into text lines, with the values joined by colons, so a test can wait for
// one exact string. An invitation from alice with the text "welcome" becomes "invited:", the group
// id and ":alice:welcome". A changed format here has to be changed in the expected strings too.
class GroupRecorder : public VQGroupManagerListener {
 public:
  void onReceiveGroupInvitation(const std::string& id, const std::string& inviter,
                                const std::string& message) override {
    add("invited:" + id + ":" + inviter + ":" + message);
  }
  void onReceiveAcceptedGroupInvitation(const GroupPtr& group, const std::string& invitee) override {
    add("accepted:" + group->groupId() + ":" + invitee);
  }
  void onReceiveDeclinedGroupInvitation(const GroupPtr& group, const std::string& invitee,
                                        const std::string& reason) override {
    add("declined:" + group->groupId() + ":" + invitee + ":" + reason);
  }
  // The third argument is left out of the line, so a test can't check it through this event.
  void onJoinedGroup(const GroupPtr& group, const std::string& inviter, const std::string&) override {
    add("joined:" + group->groupId() + ":" + inviter);
  }
  // The reason stays a plain number: the tests below expect 0 after a kick and 1 after the group
  // was destroyed.
  void onReceiveLeavedGroup(const GroupPtr& group, int reason) override {
    add("left:" + group->groupId() + ":" + std::to_string(reason));
  }
  void onReceiveJoinGroupApplication(const GroupPtr& group, const std::string& applicant,
                                     const std::string& reason) override {
    add("applied:" + group->groupId() + ":" + applicant + ":" + reason);
  }
  void onReceiveAcceptedJoinGroup(const GroupPtr& group) override { add("approved:" + group->groupId()); }
  void onReceiveDeclinedJoinGroup(const std::string& id, const std::string& reason) override {
    add("refused:" + id + ":" + reason);
  }
  // The list changed: a wait for a joined or left group checks again.
  void onUpdateMyGroupList(const std::vector<GroupPtr>&) override {
    // Counted before the touch, so a condition checked because of the touch sees the new count. No
    // event line is added.
    ++listUpdates;
    log_.touch();
  }

  bool saw(const std::string& event) { return log_.saw(event); }
  bool waitUntil(const std::function<bool()>& condition) { return log_.waitUntil(condition); }
  // Unlike saw, this doesn't wait: false means that no such event has come yet.
  bool sawPrefix(const std::string& prefix) { return log_.sawPrefix(prefix); }

  // Atomic because the listener call and the test that reads the count run on different threads.
  std::atomic<int> listUpdates{0};

 private:
  void add(std::string event) { log_.add(std::move(event)); }
  EventLog log_;
};

// One user with engine parts, recorder and manager. The order of the fields matters: the manager
// is built from the parts and the recorder, so it is declared after them and destroyed before
// them. A work directory passed in replaces the engine's own temporary folder, which lets a second
// engine open the store of an earlier one.
struct GroupEngine {
  GroupEngine(SocialPeers& peers, const std::string& user, const std::string& workDir = "")
      : parts(peers, user, workDir.empty() ? dir.path() : workDir),
        manager(attachedManager<VQGroupManager>(parts, recorder)) {}
  // Runs while all fields still exist. The recorder is taken off first, then the session forgets
  // its listeners, logs out and drops its queued tasks, so that no session callback is left to
  // reach the manager or the recorder when they are destroyed.
  ~GroupEngine() {
    manager->removeListener(&recorder);
    parts.session->shutDown();
  }
  // Asks the user's own list as it is now, without waiting and without asking the server.
  bool joined(const std::string& id) { return manager->myGroupById(id) != nullptr; }
  // Waits until the group is in the user's list.
  bool joins(const std::string& id) {
    // List updates touch the log without an event line, so this wait also ends when the list
    // changes silently.
    return recorder.waitUntil([&] { return joined(id); });
  }

  supporttest::TemporaryFolder dir;
  EngineParts parts;
  GroupRecorder recorder;
  std::unique_ptr<VQGroupManager> manager;
};

class GroupManagerTest : public SocialTest {
 protected:
  // Answers the next `times` details reads of the group with the
  // server's present state of it.
  void publishDetails(const std::string& id, int times = 1) {
    // A copy of the server's state at this moment: changes made after this call don't show in the
    // scripted answers. A failed assertion here leaves this helper, not the test that called it.
    const auto muc = peers.server.muc(id);
    ASSERT_TRUE(muc.has_value());
    // The style is spread over three flags. Style 0 sets none of them, 1 allows invitations, 2 is
    // public and members only, 3 is public and open.
    const int style = muc->setting->type();
    std::string members;
    // Builds the quoted list by hand, with a comma before every name but the first: bob and carol
    // give "bob","carol". Nothing is escaped, so names and ids used in these tests must not
    // contain quotes.
    for (const auto& member : muc->members) members += (members.empty() ? "\"" : ",\"") + member + "\"";
    const std::string json =
        std::string(R"({"data":[{"groupid":")") + id + R"(","owner":")" + muc->owner +
        R"(","groupname":")" + muc->setting->name() + R"(","public":)" + (style >= 2 ? "true" : "false") +
        R"(,"membersonly":)" + (style == 2 ? "true" : "false") + R"(,"allowinvites":)" +
        (style == 1 ? "true" : "false") + R"(,"maxusers":)" + std::to_string(muc->setting->max_users()) +
        R"(,"affiliations_count":)" + std::to_string(muc->members.size()) + R"(,"member":[)" + members +
        "]}]}";
    // Scripts one answer per expected read, under the path without its query string.
    for (int i = 0; i < times; ++i) peers.rest.script("/org/app/chatgroups/" + id, {200, json});
  }
  // The default is an empty ban list. The tests script it together with the details before a user
  // joins or applies.
  void publishBans(const std::string& id, const std::string& data = "[]") {
    peers.rest.script("/org/app/chatgroups/" + id + "/blocks/users", {200, R"({"data":)" + data + "}"});
  }

  // Creates the group as the owner, with the subject "trip" that later checks rely on. An error is
  // recorded as a test failure, but the group is still returned, and most callers read its id
  // straight away.
  std::shared_ptr<VQGroup> create(GroupEngine& owner, int style, const Names& invitees, int maxUsers = 10) {
    VQError error;
    auto group = owner.manager->createGroup("trip", "about", "come", VQGroupSetting(style, maxUsers),
                                            invitees, error);
    EXPECT_EQ(error.code, 0);
    return group;
  }
};

TEST_F(GroupManagerTest, CreateThenInviteWithAndWithoutAutomaticAcceptance) {
  GroupEngine alice(peers, "alice");
  GroupEngine bob(peers, "bob");
  GroupEngine carol(peers, "carol");
  // Set before the login, so no invitation can reach carol while her engine would still accept it
  // by itself.
  carol.parts.options->isAutoAcceptGroupInvitation = false;
  for (auto* engine : {&alice, &bob, &carol}) engine->parts.login();

  auto group = create(alice, 1, {"alice", "bob"});
  ASSERT_NE(group, nullptr);
  const std::string id = group->groupId();
  EXPECT_TRUE(alice.joined(id));
  // Alice named herself among the invitees, yet the member list holds bob alone: the owner is not
  // counted as a member.
  EXPECT_EQ(*group->members(), Names{"bob"});
  VQMap<std::string, std::weak_ptr<VQGroup>> stored;
  EXPECT_EQ(alice.parts.database->loadGroups(stored).size(), 1u);
  EXPECT_TRUE(bob.recorder.saw("joined:" + id + ":alice"));
  EXPECT_TRUE(bob.joins(id));

  // Bob accepts automatically; carol is asked and declines.
  GroupEngine dave(peers, "dave");
  dave.parts.login();
  // Scripted before the invitations go out, so a details read that follows from them finds an
  // answer.
  publishDetails(id);
  VQError error;
  alice.manager->addGroupMembers(id, {"dave", "carol"}, "welcome", error);
  EXPECT_EQ(error.code, 0);
  EXPECT_TRUE(dave.recorder.saw("joined:" + id + ":alice"));
  // Checked without a wait, right after the joined event: by the time a listener hears of the
  // group, it has to be in the list.
  EXPECT_TRUE(dave.joined(id));
  EXPECT_TRUE(alice.recorder.saw("accepted:" + id + ":dave"));
  EXPECT_TRUE(carol.recorder.saw("invited:" + id + ":alice:welcome"));
  // Means something only after the invitation has arrived, which the line above waits for. Before
  // that, the group would be missing in any case.
  EXPECT_FALSE(carol.joined(id));
  VQError declined;
  carol.manager->declineInvitationFromGroup(id, "alice", "busy", declined);
  EXPECT_EQ(declined.code, 0);
  EXPECT_TRUE(alice.recorder.saw("declined:" + id + ":carol:busy"));
}

// Follows an application to a members-only group through both outcomes. The applicant's call and
// the owner's answer are separate requests, and the two users learn of each other's step through
// events.
TEST_F(GroupManagerTest, ApplyThenAcceptOrDecline) {
  GroupEngine alice(peers, "alice");
  GroupEngine bob(peers, "bob");
  GroupEngine carol(peers, "carol");
  for (auto* engine : {&alice, &bob, &carol}) engine->parts.login();
  const std::string id = create(alice, 2, {})->groupId();

  publishBans(id);
  publishDetails(id);
  VQError applied;
  auto pending = bob.manager->applyJoinPublicGroup(id, "", "let me in", applied);
  EXPECT_EQ(applied.code, 0);
  EXPECT_NE(pending, nullptr);
  // The application returns a group object, but the group joins bob's own list only after the
  // owner has accepted.
  EXPECT_FALSE(bob.joined(id));
  EXPECT_TRUE(alice.recorder.saw("applied:" + id + ":bob:let me in"));

  // The first details answer was scripted for the application, so the acceptance gets one of its
  // own. It shows the members as they are before bob is let in.
  publishDetails(id);
  VQError accepted;
  alice.manager->acceptJoinApplication(id, "bob", accepted);
  EXPECT_EQ(accepted.code, 0);
  EXPECT_TRUE(bob.recorder.saw("approved:" + id));
  EXPECT_TRUE(bob.joins(id));
  EXPECT_TRUE(member(id, "bob"));

  VQError declined;
  // Carol never applied. The refusal is sent and reaches her all the same, so it doesn't depend on
  // an earlier application.
  alice.manager->declineJoinApplication(id, "carol", "full", declined);
  EXPECT_EQ(declined.code, 0);
  EXPECT_TRUE(carol.recorder.saw("refused:" + id + ":full"));
}

TEST_F(GroupManagerTest, JoinOpenGroupKickBlockAndDestroy) {
  GroupEngine alice(peers, "alice");
  GroupEngine bob(peers, "bob");
  GroupEngine carol(peers, "carol");
  for (auto* engine : {&alice, &bob, &carol}) engine->parts.login();
  const std::string id = create(alice, 3, {"carol"})->groupId();
  // Carol's copy of the group is dereferenced further down, so the test can't go on until it is in
  // her list.
  ASSERT_TRUE(carol.joins(id));

  publishBans(id);
  publishDetails(id);
  VQError joined;
  bob.manager->joinPublicGroup(id, joined);
  EXPECT_EQ(joined.code, 0);
  EXPECT_TRUE(bob.joined(id));
  EXPECT_TRUE(member(id, "bob"));

  VQError blocked;
  // Sets the owner on carol's copy by hand, without a scripted details read. The owner isn't
  // allowed to block the group's messages, so the copy has to name somebody other than carol.
  carol.manager->groupWithId(id)->privateData().setOwner("alice");
  carol.manager->blockGroupMessage(id, blocked);
  EXPECT_EQ(blocked.code, 0);
  EXPECT_TRUE(carol.manager->myGroupById(id)->isBlocked());

  VQError kicked;
  alice.manager->removeGroupMembers(id, {"bob"}, kicked);
  EXPECT_EQ(kicked.code, 0);
  EXPECT_TRUE(bob.recorder.saw("left:" + id + ":0"));
  EXPECT_FALSE(bob.joined(id));
  // Has to come before the group is destroyed, because that sends carol a "left:" event of her
  // own.
  EXPECT_FALSE(carol.recorder.sawPrefix("left:"));

  VQError destroyed;
  alice.manager->destroyGroup(id, destroyed);
  EXPECT_EQ(destroyed.code, 0);
  EXPECT_FALSE(alice.joined(id));
  // The same event as for a kick, told apart by its number: 1 here, 0 for bob above.
  EXPECT_TRUE(carol.recorder.saw("left:" + id + ":1"));
  EXPECT_FALSE(carol.joined(id));
}

// Regression: a listener call still queued on the session's callback thread
// when the manager went read the manager's listener set after it was freed.
TEST_F(GroupManagerTest, ListenerCallQueuedWhenTheManagerGoesCallsNobody) {
  // Built from the parts instead of GroupEngine, since the manager has to go in the middle of the
  // test while session and recorder live on.
  supporttest::TemporaryFolder dir;
  EngineParts parts(peers, "alice", dir.path());
  parts.login();
  GroupRecorder recorder;
  auto manager = std::make_unique<VQGroupManager>(parts.config, parts.session, parts.database,
                                                  parts.conversationRemover());
  // The manager is not registered as a connection listener of the session. The session outlives it
  // here and would keep a pointer to it.
  manager->addListener(&recorder);
  const auto callbackThread = parts.session->callbackThread();
  std::promise<void> release;
  // Blocks the callback thread until the promise is set, so that whatever is queued next stays
  // queued. The future is shared because a task stored in a std::function must be copyable, which
  // a plain future is not.
  callbackThread->addTask([held = release.get_future().share()] { held.wait(); });
  // The list update is queued behind the held task.
  manager->addMyGroup(std::make_shared<VQGroup>("trip"));
  // The order is what the test is about: the manager goes while its list update is still waiting,
  // and the thread is released only afterwards.
  manager.reset();
  std::promise<void> drained;
  // Queued behind the list update. Once this task has run, the update has had its turn, and a
  // count of 0 means that it called nobody.
  callbackThread->addTask([&drained] { drained.set_value(); });
  release.set_value();
  ASSERT_EQ(drained.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  EXPECT_EQ(recorder.listUpdates.load(), 0);
  parts.session->shutDown();
}

TEST_F(GroupManagerTest, OwnerAndMemberChecks) {
  GroupEngine alice(peers, "alice");
  GroupEngine bob(peers, "bob");
  alice.parts.login();
  bob.parts.login();
  const std::string id = create(alice, 0, {"bob"})->groupId();
  ASSERT_TRUE(bob.joins(id));
  // Bob's copy needs the owner's name for the checks that turn him down as a plain member.
  bob.manager->myGroupById(id)->privateData().setOwner("alice");
  // Taken after login, creation and bob's joining, so the frames these sent don't count against
  // the cases below.
  const size_t framesBefore = peers.server.receivedCount();

  // Cases the manager settles by itself. An empty group id gives 600, a group already joined 601,
  // one not joined 602, and a step the user's role or membership forbids 603. Two cases end in 0
  // because nothing is left to do: a kick that names only the caller, and a subject that is "trip"
  // already.
  const struct {
    const char* name;
    GroupEngine* engine;
    std::function<void(VQGroupManager&, VQError&)> call;
    int code;
  } cases[] = {
      {"owner leaves", &alice, [&](auto& m, auto& e) { m.leaveGroup(id, e); }, 603},
      {"member destroys", &bob, [&](auto& m, auto& e) { m.destroyGroup(id, e); }, 603},
      {"owner blocks messages", &alice, [&](auto& m, auto& e) { m.blockGroupMessage(id, e); }, 603},
      {"member kicks", &bob, [&](auto& m, auto& e) { m.removeGroupMembers(id, {"alice"}, e); }, 603},
      {"kick of oneself only", &alice, [&](auto& m, auto& e) { m.removeGroupMembers(id, {"alice"}, e); }, 0},
      {"same subject", &alice, [&](auto& m, auto& e) { m.changeGroupSubject(id, "trip", e); }, 0},
      {"empty applicant", &alice, [&](auto& m, auto& e) { m.acceptJoinApplication(id, "", e); }, 101},
      {"empty id", &alice, [&](auto& m, auto& e) { m.leaveGroup("", e); }, 600},
      {"leave a group not joined", &alice, [&](auto& m, auto& e) { m.leaveGroup("other", e); }, 602},
      {"join a joined group", &alice, [&](auto& m, auto& e) { m.joinPublicGroup(id, e); }, 601},
      {"decline a joined group", &bob, [&](auto& m, auto& e) { m.declineInvitationFromGroup(id, "x", "", e); }, 603},
  };
  for (const auto& c : cases) {
    // A fresh error for each case, so a code can't be carried over from the case before.
    VQError error;
    c.call(*c.engine->manager, error);
    EXPECT_EQ(error.code, c.code) << c.name;
  }
  EXPECT_EQ(peers.server.receivedCount(), framesBefore) << "no check sent a request";

  // For style 0 the answer has both "public" and "allowinvites" as false. Bob is not the owner, so
  // his invitation is refused.
  publishDetails(id);
  VQError error;
  bob.manager->addGroupMembers(id, {"carol"}, "", error);
  EXPECT_EQ(error.code, 603) << "style 0: only the owner invites";
  VQError renamed;
  alice.manager->changeGroupSubject(id, "new name", renamed);
  EXPECT_EQ(renamed.code, 0);
  // Read from the server, which shows that a subject that really differs is sent, unlike the "same
  // subject" case.
  EXPECT_EQ(peers.server.muc(id)->setting->name(), "new name");
  VQError left;
  bob.manager->leaveGroup(id, left);
  EXPECT_EQ(left.code, 0);
  EXPECT_FALSE(member(id, "bob"));

  bob.parts.session->logout();
  VQError notLoggedIn;
  bob.manager->leaveGroup(id, notLoggedIn);
  // Bob has left the group by now, yet the code is 201 and not the 602 of a group not joined: the
  // login is checked first.
  EXPECT_EQ(notLoggedIn.code, 201);
}

TEST_F(GroupManagerTest, PublicGroupsPageByPage) {
  GroupEngine alice(peers, "alice");
  alice.parts.login();
  // Of the three entries only g1 can become a group: the second has an empty id and the third is a
  // number. Both are skipped without failing the page.
  peers.rest.script("/org/app/publicchatgroups",
                    {200, R"({"data":[{"groupid":"g1","groupname":"One"},{"groupid":""},3],"cursor":"c 2"})"});
  peers.rest.script("/org/app/publicchatgroups", {200, R"({"data":[{"groupid":"g2"}]})"});
  VQError error;
  const VQCursorResult first = alice.manager->fetchPublicGroupsWithCursor("", 2, error);
  EXPECT_EQ(error.code, 0);
  ASSERT_EQ(first.result().size(), 1u);
  EXPECT_EQ(std::static_pointer_cast<VQGroup>(first.result()[0])->subject(), "One");
  EXPECT_EQ(first.cursor(), "c 2");
  const VQCursorResult second = alice.manager->fetchPublicGroupsWithCursor(first.cursor(), 2, error);
  EXPECT_EQ(second.result().size(), 1u);
  // The second answer has no cursor field, which comes out as an empty cursor.
  EXPECT_EQ(second.cursor(), "");
  const auto requests = peers.rest.requestsTo("/org/app/publicchatgroups");
  ASSERT_EQ(requests.size(), 2u);
  // An empty cursor is left out of the query altogether. A given one is percent-encoded, so the
  // space in "c 2" becomes %20 in the next request.
  EXPECT_EQ(requests[0].target, "/org/app/publicchatgroups?limit=2");
  EXPECT_EQ(requests[1].target, "/org/app/publicchatgroups?limit=2&cursor=c%202");

  // Only the reported network type changes and the session stays connected, so the error comes
  // from the network check.
  alice.parts.session->setNetworkType(0);
  alice.manager->fetchPublicGroupsWithCursor("", 2, error);
  EXPECT_EQ(error.code, VQError::SERVER_NOT_REACHABLE);
}

TEST_F(GroupManagerTest, StoredGroupsAfterARestartMergeWithTheServerList) {
  // A new group's first id is the clock in milliseconds: the test moves the
  // virtual clock between the two creations so their ids differ.
  supporttest::TemporaryFolder work;
  // Declared outside the block because the ids are needed after the first engine is gone.
  std::string kept;
  std::string dropped;
  {
    // The block ends the first engine before the second one opens the same folder, as a restart
    // would.
    GroupEngine alice(peers, "alice", work.path());
    alice.parts.login();
    kept = create(alice, 1, {})->groupId();
    // Two milliseconds, enough to give the second group another id.
    environment.clock().advance(0.002);
    dropped = create(alice, 1, {})->groupId();
  }
  GroupEngine alice(peers, "alice", work.path());
  alice.parts.login();
  VQError error;
  // Nothing has been fetched yet, so both groups come from the store.
  EXPECT_EQ(alice.manager->allMyGroups(error).size(), 2u);
  EXPECT_EQ(alice.manager->myGroupById(kept)->subject(), "trip");

  // The server's list keeps one stored group under a new name, adds "fresh" and leaves the other
  // stored group out. The merge therefore has to update, add and remove: 2 stored groups become 2
  // different ones.
  peers.rest.script("/org/app/users/alice/joined_chatgroups",
                    {200, R"({"data":[{"groupid":")" + kept + R"(","groupname":"renamed","owner":"alice"},
                                      {"groupid":"fresh","groupname":"Fresh","public":true}]})"});
  const auto fetched = alice.manager->fetchAllMyGroups(error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(fetched.size(), 2u);
  EXPECT_TRUE(alice.joined("fresh"));
  EXPECT_FALSE(alice.joined(dropped));
  EXPECT_EQ(alice.manager->myGroupById(kept)->subject(), "renamed");
  VQMap<std::string, std::weak_ptr<VQGroup>> registry;
  EXPECT_EQ(alice.parts.database->loadGroups(registry).size(), 2u);
  // The conversation of the dropped group is removed too, but false means that its messages are
  // not deleted with it.
  EXPECT_EQ(alice.parts.removedConversations.back(), std::make_pair(dropped, false));
}

TEST_F(GroupManagerTest, DisconnectOrLogoutDuringAJoinReportsTheCause) {
  GroupEngine alice(peers, "alice");
  alice.parts.login();
  const std::string id = create(alice, 3, {})->groupId();
  // Each case has its own user, because the server keeps the user as a member after the join was
  // cut off, and a second join by the same user would start from another state.
  const struct {
    const char* user;
    std::function<void(GroupEngine&)> interrupt;
    int code;
  } cases[] = {
      {"bob", [](GroupEngine& e) { e.parts.session->disconnect(); }, VQError::SERVER_NOT_REACHABLE},
      {"bert", [](GroupEngine& e) { e.manager->onDestroy(); },
       VQError::USER_NOT_LOGIN},
  };
  for (const auto& c : cases) {
    GroupEngine bob(peers, c.user);
    bob.parts.login();
    publishBans(id);
    publishDetails(id);
    // The server carries out the join but holds back its result, which leaves the caller waiting
    // at a known point.
    peers.server.addFault(FaultRule{Fault::kHoldResult, pb::Meta::MUC, pb::MUCBody::JOIN});
    // The join blocks until it is answered or interrupted, so it runs on a thread of its own.
    auto joining = std::async(std::launch::async, [&] {
      VQError error;
      bob.manager->joinPublicGroup(id, error);
      return error.code;
    });
    // Membership on the server proves that the request has arrived. Interrupting earlier could hit
    // the join before it was sent.
    ASSERT_TRUE(peers.server.waitUntil([&] { return member(id, c.user); }, kWaitMs));
    c.interrupt(bob);
    EXPECT_EQ(joining.get(), c.code) << c.user;
    // The server counts the user as a member, but without a result the group must not enter the
    // user's own list.
    EXPECT_FALSE(bob.joined(id));
    // Lets the withheld result go before the next case sets up its own.
    peers.server.releaseHeld();
  }
}


TEST_F(GroupManagerTest, ServerRefusalsGiveTheirCodes) {
  GroupEngine alice(peers, "alice");
  GroupEngine bob(peers, "bob");
  alice.parts.login();
  bob.parts.login();
  const std::string id = create(alice, 1, {"bob"})->groupId();
  ASSERT_TRUE(bob.joins(id));
  // With alice as the owner in bob's copy, his leave and block requests pass the owner check and
  // reach the server, where the fault waits.
  bob.manager->myGroupById(id)->privateData().setOwner("alice");
  // Maps a server status to the error the caller sees. PERMISSION_DENIED is enough by itself; FAIL
  // is told apart by its reason text, so "muc_not_found" means a missing group and an unlisted
  // text such as "other" an unknown error.
  const struct {
    int operation;
    pb::Status_ErrorCode status;
    const char* reason;
    std::function<void(VQError&)> call;
    int code;
  } cases[] = {
      {pb::MUCBody::KICK, pb::Status::PERMISSION_DENIED, "",
       [&](VQError& e) { alice.manager->removeGroupMembers(id, {"bob"}, e); }, VQError::GROUP_PERMISSION_DENIED},
      {pb::MUCBody::LEAVE, pb::Status::FAIL, "muc_not_found",
       [&](VQError& e) { bob.manager->leaveGroup(id, e); }, VQError::GROUP_NOT_EXIST},
      {pb::MUCBody::BLOCK, pb::Status::FAIL, "other",
       [&](VQError& e) { bob.manager->blockGroupMessage(id, e); }, VQError::SERVER_UNKNOWN_ERROR},
  };
  for (const auto& c : cases) {
    peers.server.addFault(FaultRule{Fault::kErrorStatus, pb::Meta::MUC, c.operation, c.status, c.reason});
    VQError error;
    c.call(error);
    EXPECT_EQ(error.code, c.code) << c.operation;
  }
  // Nothing changed on either side.
  EXPECT_EQ(*alice.manager->myGroupById(id)->members(), Names{"bob"});
  // Even the answer that the group doesn't exist leaves it in bob's list, since his leave was
  // refused.
  EXPECT_TRUE(bob.joined(id));
  EXPECT_FALSE(bob.manager->myGroupById(id)->isBlocked());
}

TEST_F(GroupManagerTest, DetailsAndListReads) {
  GroupEngine alice(peers, "alice");
  alice.parts.login();
  VQError error;
  EXPECT_TRUE(alice.manager->allMyGroups(error).empty());
  EXPECT_EQ(error.code, 0);

  // The id contains a slash on purpose. The script uses the plain path, while the request has to
  // send the id as g%2F1 so that it stays one path segment.
  peers.rest.script("/org/app/chatgroups/g/1",
                    {200, R"({"data":[{"groupid":"g/1","owner":"host","public":true,"maxusers":50,
                              "affiliations_count":3,"member":["","host","bob","carol",4]}]})"});
  auto group = alice.manager->fetchGroupSpecification("g/1", error, true);
  EXPECT_EQ(error.code, 0);
  // Of the five entries, the empty name, the owner "host" and the number 4 are dropped.
  EXPECT_EQ(*group->members(), (Names{"bob", "carol"}));
  // Public without a "membersonly" flag is read as the open style 3.
  EXPECT_EQ(group->setting()->style(), 3);
  // Taken from "affiliations_count", not from the two names that were kept.
  EXPECT_EQ(group->occupantsCount(), 3);
  EXPECT_EQ(peers.rest.requestsTo("/org/app/chatgroups/g/1").back().target,
            "/org/app/chatgroups/g%2F1?version=v2&needmembers=true");

  // A 401 is tried once more: followed by a 200 it ends in 0, followed by another 401 in an
  // authentication error, with 2 requests either way. The other answers end the read after one
  // request. An empty data array is an error, while an entry with another group's id is still
  // accepted.
  const std::vector<RestRetryCase> cases = {
      {{{401, "{}"}, {200, R"({"data":[{"groupid":"g/1"}]})"}}, 0, 2},
      {{{401, "{}"}, {401, "{}"}}, VQError::USER_AUTHENTICATION_FAILED, 2},
      {{{404, "{}"}}, VQError::GROUP_INVALID_ID, 1},
      {{{400, R"({"error":"illegal_argument"})"}}, VQError::GROUP_INVALID_ID, 1},
      {{{200, R"({"data":[]})"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
      {{{200, R"({"data":[{"groupid":"other"}]})"}}, 0, 1},
  };
  expectRestRetries("/org/app/chatgroups/g/1", cases, [&] {
    VQError caseError;
    alice.manager->fetchGroupSpecification("g/1", caseError, false);
    return caseError.code;
  });

  alice.parts.session->setNetworkType(0);
  VQError offline;
  // Without a network the group already known is returned, the very same object, together with the
  // error.
  EXPECT_EQ(alice.manager->fetchGroupSpecification("g/1", offline, false), group);
  EXPECT_EQ(offline.code, VQError::SERVER_NOT_REACHABLE);
  EXPECT_TRUE(alice.manager->fetchAllMyGroups(offline).empty());
  EXPECT_EQ(offline.code, VQError::SERVER_NOT_REACHABLE);
}

}  // namespace
}  // namespace velquo::socialtest
