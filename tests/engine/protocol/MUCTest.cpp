/*
 * Sends MUC operations to a local message server and checks how each outcome comes back, either as
 * an acknowledgement or as a result event. The parameterised suite runs its operations once with
 * success and once with a refusal injected into the server, while an OperationRecorder collects
 * both kinds of report and wakes the waiting test. The remaining tests cover a MUC without a
 * handler, a result the server holds back, and a MUC without a client. Wherever a server takes
 * part, it is started and set to accept tokens before the client logs in, and only then is the
 * operation sent.
 */
#include "engine/protocol/MUC.h"

#include <gtest/gtest.h>

#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"
#include "tests/engine/protocol/ClientHarness.h"
#include "tests/support/EnvironmentTest.h"

namespace velquo::protocol::protocoltest {
namespace {

using msgserver::Fault;
using msgserver::MsgServer;

// One report reduced to comparable values. The defaulted equality lets a test compare whole
// vectors, so expecting a single Outcome also fails when a report arrives twice or an unrelated
// one slips in.
struct Outcome {
  int operation;
  bool success;
  int errorCode;  // acknowledgements only; 0 without status
  bool operator==(const Outcome&) const = default;
};

// Records what the MUC reports; consumes every event, as an owner with a
// waiting request does.
class OperationRecorder : public MUCOperationHandler {
 public:
  int onOperationEvent(MUC*, int operation, bool success, const MUCBody&) override {
    // An event brings no error code here, so 0 is stored and a successful JOIN event compares
    // equal to {JOIN, true, 0}.
    record(events, {operation, success, 0});
    return 1;
  }
  void onOperationAck(MUC*, int operation, bool success, const SyncDL& ack) override {
    // The status pointer can be null, so it is tested before the code is read. The success flag is
    // stored as passed in and not derived from the code.
    record(acks, {operation, success, ack.status() != nullptr ? ack.status()->errorCode() : 0});
  }
  bool waitForEvent(int operation) { return waitFor(events, operation); }
  bool waitForAck(int operation) { return waitFor(acks, operation); }
  // Returns a copy made under the lock, so the caller can compare it while further reports are
  // still being recorded.
  std::vector<Outcome> eventsSeen() {
    std::lock_guard lock(mutex_);
    return events;
  }
  std::vector<Outcome> acksSeen() {
    std::lock_guard lock(mutex_);
    return acks;
  }
  // Forgets the reports of a preparing step. Without this, the CREATE event from the setup would
  // make the later exact comparisons fail.
  void clear() {
    std::lock_guard lock(mutex_);
    events.clear();
    acks.clear();
  }

 private:
  // The list is one of the two members below. The outcome is stored before the notification goes
  // out, so a waiter that checks again because of it finds the new entry.
  void record(std::vector<Outcome>& list, Outcome outcome) {
    std::lock_guard lock(mutex_);
    list.push_back(outcome);
    changes_.notify();
  }
  // Matches on the operation alone, so a failed report ends the wait as well and the caller has to
  // check success afterwards. The lock is taken anew for each check, which lets record() in
  // between checks; since the mutex is not recursive, callers must not hold it already.
  bool waitFor(const std::vector<Outcome>& list, int operation) {
    return changes_.waitUntil([&] {
      std::lock_guard lock(mutex_);
      for (const Outcome& outcome : list) {
        if (outcome.operation == operation) return true;
      }
      return false;
    });
  }

  // Guards both vectors, which are written by the MUC's callbacks and read by the test.
  std::mutex mutex_;
  supporttest::Changes changes_;
  std::vector<Outcome> events;
  std::vector<Outcome> acks;
};

// One row of the table. The rows are built when the suite is registered, before a fixture exists,
// so send receives the MUC and the acting user as arguments instead of capturing them.
struct OperationCase {
  const char* name;
  int operation;
  std::function<void(MUC&, const JID& me)> send;
};

// Their success reaches the owner through the server's event, not the ack.
bool answeredByEvent(int operation) {
  // Asked only after a success: a refusal of one of these five is still expected as an
  // acknowledgement. APPLY, for example, is not among them, so its success is awaited as an
  // acknowledgement too.
  return operation == pb::MUCBody::CREATE || operation == pb::MUCBody::DESTROY ||
         operation == pb::MUCBody::JOIN || operation == pb::MUCBody::LEAVE ||
         operation == pb::MUCBody::UPDATE;
}

// The operations take a pointer to the list, and at namespace scope it stays valid for all of the
// cases.
const std::vector<JID> kBob{userJid("bob")};

// Returned by value; create and update take a pointer, so each caller keeps the result in a local
// variable for the length of the call.
MUCBody::Setting groupSetting() {
  MUCBody::Setting setting;
  setting.setName("travel");
  setting.setMaxUsers(200);
  return setting;
}

// The parameter pairs an operation with whether it should succeed. The MUC holds pointers to the
// client and the handler and is therefore declared last: members are destroyed in reverse order,
// so it goes before both.
class MUCOperationTest : public supporttest::VirtualTimeTest,
                         public ::testing::WithParamInterface<std::tuple<OperationCase, bool>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    acceptIssuedTokens(server);
    alice.login(server);
    me = JID("alice");
    muc = std::make_unique<MUC>(&alice.client, JID("g1", kAppKey, "", ""), JID("", "", kDomain, ""),
                                &handler);
  }
  // Detaches the recorder while it still exists. The client outlives the recorder during
  // destruction, because alice is declared before handler.
  void TearDown() override { muc->clearOperationHandler(); }

  MsgServer server;
  ClientHarness alice{"alice"};
  OperationRecorder handler;
  JID me;
  std::unique_ptr<MUC> muc;
};

TEST_P(MUCOperationTest, ReportsAcknowledgementOrResultEvent) {
  const auto& [c, succeed] = GetParam();
  // The other operations act on a group that must exist already, so one is created with bob
  // invited and its result event is awaited. CREATE itself starts from nothing.
  if (c.operation != pb::MUCBody::CREATE) {
    const MUCBody::Setting setting = groupSetting();
    muc->create(me, &setting, &kBob, "");
    ASSERT_TRUE(handler.waitForEvent(pb::MUCBody::CREATE));
    handler.clear();
  }
  if (!succeed) {
    // Added only once the group exists and tied to this operation, so the refusal meets the
    // request under test and not the preparation.
    server.addFault({Fault::kErrorStatus, pb::Meta::MUC, c.operation, pb::Status::PERMISSION_DENIED, ""});
  }
  c.send(*muc, me);

  if (!succeed) {
    ASSERT_TRUE(handler.waitForAck(c.operation));
    // A refused operation yields exactly one acknowledgement carrying the server's code, and no
    // event, even for the operations whose success is told by an event.
    EXPECT_EQ(handler.acksSeen(), (std::vector<Outcome>{{c.operation, false, pb::Status::PERMISSION_DENIED}}));
    EXPECT_TRUE(handler.eventsSeen().empty());
  } else if (answeredByEvent(c.operation)) {
    // The acknowledgement comes first on the stream and reports nothing.
    ASSERT_TRUE(handler.waitForEvent(c.operation));
    EXPECT_EQ(handler.eventsSeen(), (std::vector<Outcome>{{c.operation, true, 0}}));
    EXPECT_TRUE(handler.acksSeen().empty());
  } else {
    ASSERT_TRUE(handler.waitForAck(c.operation));
    EXPECT_EQ(handler.acksSeen(), (std::vector<Outcome>{{c.operation, true, 0}}));
  }
  if (succeed && c.operation == pb::MUCBody::JOIN) {
    EXPECT_TRUE(muc->joined());
  }
}

// Builds names such as "JoinSucceeds" and "JoinFails". GoogleTest needs them unique and made of
// plain alphanumeric characters, which is why the table names contain no spaces.
std::string caseName(const ::testing::TestParamInfo<std::tuple<OperationCase, bool>>& info) {
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Succeeds" : "Fails");
}

// Combine crosses the 16 operations with false and true, giving 32 tests; a new row automatically
// gets both its failing and its succeeding run.
INSTANTIATE_TEST_SUITE_P(
    Table, MUCOperationTest,
    ::testing::Combine(
        ::testing::Values(
            OperationCase{"Create", pb::MUCBody::CREATE,
                          [](MUC& m, const JID& me) {
                            const MUCBody::Setting setting = groupSetting();
                            m.create(me, &setting, &kBob, "welcome");
                          }},
            OperationCase{"Destroy", pb::MUCBody::DESTROY, [](MUC& m, const JID& me) { m.destroy(me); }},
            OperationCase{"Join", pb::MUCBody::JOIN, [](MUC& m, const JID& me) { m.join(me); }},
            OperationCase{"Leave", pb::MUCBody::LEAVE, [](MUC& m, const JID& me) { m.leave(me); }},
            OperationCase{"Apply", pb::MUCBody::APPLY,
                          [](MUC& m, const JID& me) { m.apply(me, JID("alice"), "let me in"); }},
            OperationCase{"ApplyAccept", pb::MUCBody::APPLY_ACCEPT,
                          [](MUC& m, const JID& me) { m.applyAccept(me, JID("bob")); }},
            OperationCase{"ApplyDecline", pb::MUCBody::APPLY_DECLINE,
                          [](MUC& m, const JID& me) { m.applyDecline(me, JID("bob"), "full"); }},
            OperationCase{"Invite", pb::MUCBody::INVITE,
                          [](MUC& m, const JID& me) { m.invite(me, &kBob, "join us"); }},
            OperationCase{"InviteAccept", pb::MUCBody::INVITE_ACCEPT,
                          [](MUC& m, const JID& me) { m.inviteAccept(me, JID("bob")); }},
            OperationCase{"InviteDecline", pb::MUCBody::INVITE_DECLINE,
                          [](MUC& m, const JID& me) { m.inviteDecline(me, JID("bob"), "busy"); }},
            OperationCase{"Kick", pb::MUCBody::KICK, [](MUC& m, const JID& me) { m.kick(me, &kBob); }},
            OperationCase{"Ban", pb::MUCBody::BAN, [](MUC& m, const JID& me) { m.ban(me, &kBob); }},
            OperationCase{"Allow", pb::MUCBody::ALLOW, [](MUC& m, const JID& me) { m.allow(me, &kBob); }},
            OperationCase{"Update", pb::MUCBody::UPDATE,
                          [](MUC& m, const JID& me) {
                            const MUCBody::Setting setting = groupSetting();
                            m.update(me, &setting);
                          }},
            OperationCase{"Block", pb::MUCBody::BLOCK, [](MUC& m, const JID& me) { m.block(me); }},
            OperationCase{"Unblock", pb::MUCBody::UNBLOCK, [](MUC& m, const JID& me) { m.unblock(me); }}),
        ::testing::Bool()),
    caseName);

class MUCTest : public supporttest::VirtualTimeTest {};

// With a null operation handler the results go to the event handlers registered on the client,
// which here means the harness's recorder.
TEST_F(MUCTest, EventsForAMucWithoutHandlerReachTheEventHandlersAndTrackJoined) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  server.createChatroom("room1", "host");
  ClientHarness alice("alice");
  alice.login(server);
  MUC room(&alice.client, JID("room1"), JID(""), nullptr);

  room.join(JID("alice"));
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.mucEvents.size() == 1; }));
  EXPECT_EQ(alice.recorder.mucEvents[0], pb::MUCBody::JOIN);
  EXPECT_TRUE(room.joined());
  // The host is a member from the creation of the room, so the join adds alice to a set that
  // already holds one name.
  EXPECT_EQ(server.muc("room1")->members, (std::set<std::string>{"alice", "host"}));

  room.leave(JID("alice"));
  // mucEvents keeps growing, so the JOIN event still counts and the leave is complete at two
  // entries.
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.mucEvents.size() == 2; }));
  EXPECT_FALSE(room.joined());
}

TEST_F(MUCTest, HeldResultEventArrivesOnlyWhenReleased) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  server.createChatroom("room1", "host");
  OperationRecorder handler;
  ClientHarness alice("alice");
  alice.login(server);
  MUC room(&alice.client, JID("room1"), JID(""), &handler);

  server.addFault({Fault::kHoldResult, pb::Meta::MUC, pb::MUCBody::JOIN});
  room.join(JID("alice"));
  // The server's own member list shows that it has carried out the join, so from here on only the
  // result event is outstanding.
  ASSERT_TRUE(server.waitUntil([&] { return server.muc("room1")->members.count("alice") == 1; }, kWaitMs));
  // A ping answered after the join's acknowledgement: still no result.
  alice.client.sendPing();
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.pongs >= 2; }));
  EXPECT_TRUE(handler.eventsSeen().empty());
  // Membership on the server is not enough: joined() turns true only when the result event
  // arrives, as the checks after the release show.
  EXPECT_FALSE(room.joined());

  server.releaseHeld();
  ASSERT_TRUE(handler.waitForEvent(pb::MUCBody::JOIN));
  EXPECT_TRUE(room.joined());
  room.clearOperationHandler();
}

// A null client must be tolerated: join() returns without dereferencing it and leaves the joined
// state false.
TEST_F(MUCTest, WithoutClientNothingIsSent) {
  OperationRecorder handler;
  MUC detached(nullptr, JID("g"), JID(""), &handler);
  detached.join(JID("alice"));
  EXPECT_FALSE(detached.joined());
}

}  // namespace
}  // namespace velquo::protocol::protocoltest
