/*
 * Drives a ChatClient over loopback against a MsgServer that each test starts for itself, covering
 * login, queue reading, disconnect reasons, frame dispatch, acknowledgements, logging and
 * concurrent senders. A typical test starts the server, installs the token check, logs a
 * ClientHarness in, acts, and then waits on the recorder or the server before checking. Callbacks
 * arrive on the harness's receive thread, so results are mostly read through the recorder's lock.
 * Because one connection delivers in order, the answer to a ping sent afterwards shows that
 * earlier server frames were handled.
 */
#include "engine/protocol/ChatClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>

#include "engine/protocol/MUC.h"
#include "engine/protocol/RosterBody.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"
#include "engine/protocol/generated/rosterbody.pb.h"
#include "engine/runtime/VQTunables.h"
#include "tests/engine/protocol/ClientHarness.h"
#include "tests/support/EnvironmentTest.h"

namespace velquo::protocol::protocoltest {
namespace {

using msgserver::Fault;
using msgserver::FaultRule;
using msgserver::LoginScript;
using msgserver::MsgServer;
using msgserver::ReceivedFrame;

// Queue reads (SYNC frames without an upload) the server received.
std::vector<uint64_t> queueReadKeys(const MsgServer& server) {
  std::vector<uint64_t> keys;
  for (const ReceivedFrame& received : server.received()) {
    if (received.frame->command() != pb::MSync::SYNC) continue;
    pb::CommSyncUL request;
    // A SYNC payload that does not parse is passed over. Among those that do, the presence of a
    // meta decides: without one the request is a queue read and listed here, with one it belongs
    // to uploads().
    if (request.ParseFromString(received.frame->payload()) && !request.has_meta()) {
      keys.push_back(request.key());
    }
  }
  return keys;
}

// Metas of the SYNC frames that carry one, in the order the server received them. Tests use the
// count to learn that an upload has arrived even while its acknowledgement is held back.
std::vector<pb::Meta> uploads(const MsgServer& server) {
  std::vector<pb::Meta> metas;
  for (const ReceivedFrame& received : server.received()) {
    pb::CommSyncUL request;
    if (received.frame->command() == pb::MSync::SYNC &&
        request.ParseFromString(received.frame->payload()) && request.has_meta()) {
      metas.push_back(request.meta());
    }
  }
  return metas;
}

// The parameter is the host used twice: the server listens on it and the client connects to it, so
// both ends stay in the same address family.
class ChatClientLoginTest : public supporttest::VirtualTimeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChatClientLoginTest, LogsInNegotiatesZlibAndCompressesLaterFrames) {
  MsgServer server;
  ASSERT_TRUE(server.start(GetParam()));
  acceptIssuedTokens(server);
  ClientHarness alice("alice");
  alice.login(server, GetParam());

  const std::string longText(2000, 'x');
  const auto message = alice.textMessage("bob", longText);
  alice.client.sendSync(*message, &alice.recorder, -1, true);
  // The acknowledgement is the signal that the server has taken the upload, so the list copied
  // next holds it as its last frame.
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.acks.size() == 1; }));

  const auto frames = server.received();
  // Three is the least possible: the login frame, the UNREAD that follows the login answer, and
  // the upload.
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0].frame->command(), pb::MSync::PROVISION);
  EXPECT_FALSE(frames[0].compressed) << "the login frame always travels plain";
  EXPECT_EQ(frames[0].frame->auth(), "$t$tok-alice");
  EXPECT_EQ(frames[0].frame->guid().name(), "alice");
  const ReceivedFrame& upload = frames.back();
  EXPECT_TRUE(upload.compressed) << "a compressible payload goes out zlib-compressed";
  pb::CommSyncUL request;
  ASSERT_TRUE(request.ParseFromString(upload.frame->payload()));
  EXPECT_EQ(request.meta().id(), message->id());
  pb::MessageBody body;
  ASSERT_TRUE(body.ParseFromString(request.meta().payload()));
  EXPECT_EQ(body.contents(0).text(), longText);

  const std::string log = alice.recorder.read<std::string>([&] { return alice.recorder.logText; });
  // Finding the login command first shows that the login frame was logged at all; on an empty log
  // the token check below would pass without proving anything.
  EXPECT_NE(log.find("command : PROVISION"), std::string::npos);
  EXPECT_EQ(log.find("tok-alice"), std::string::npos) << "the token never reaches the log";
}

INSTANTIATE_TEST_SUITE_P(Loopback, ChatClientLoginTest, ::testing::Values("127.0.0.1", "::1"));

class ChatClientTest : public supporttest::VirtualTimeTest {};

TEST_F(ChatClientTest, ReadsWaitingQueuePageByPageAfterLogin) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  // The items are queued before login with two to a page, so five of them arrive as pages of 2, 2
  // and 1. That gives the three batches and the three queue reads expected below.
  server.setPageSize(2);
  for (int i = 0; i < 5; ++i) server.enqueue("alice", chatItem("bob", "alice", "m" + std::to_string(i)));

  ClientHarness alice("alice");
  alice.login(server);
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.messages.size() == 5; }));

  // The checks run inside read() so that the recorder's lock is held for the whole loop. The
  // returned 0 is there just to give read() a value.
  alice.recorder.read<int>([&] {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(alice.recorder.messages[i].text, "m" + std::to_string(i));
      EXPECT_EQ(alice.recorder.messages[i].from, "bob");
    }
    EXPECT_EQ(alice.recorder.batches, 3) << "one batch per page";
    return 0;
  });
  const auto keys = queueReadKeys(server);
  ASSERT_EQ(keys.size(), 3u);
  // The first read starts from key 0, and the later ones must carry growing keys; a repeated key
  // would mean that the client asked for the same page twice.
  EXPECT_EQ(keys[0], 0u);
  EXPECT_LT(keys[0], keys[1]);
  EXPECT_LT(keys[1], keys[2]);
  EXPECT_EQ(server.queueSize("alice"), 0u);
}

TEST_F(ChatClientTest, NoticeAsksForAFirstPageAtMostOncePerThrottleInterval) {
  VQTunables tunables;
  tunables.syncQueueThrottleMs = 5000;
  VQTunables::set(tunables);
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  ClientHarness alice("alice");
  alice.login(server);

  // The first read goes unanswered, so the queue stays "being read".
  server.addFault({Fault::kDropPage});
  server.enqueue("alice", chatItem("bob", "alice", "one"));
  // The wait is on the server's side because the dropped page leaves nothing for the recorder to
  // see.
  ASSERT_TRUE(server.waitUntil([&] { return queueReadKeys(server).size() == 1; }, kWaitMs));

  // A second notice, then a ping whose answer (listing the queue) comes
  // after it on the stream: neither may read the queue again yet.
  auto pingAndWait = [&] {
    // The count is taken before the ping goes out. Taken afterwards, it could already include the
    // answer, and the wait for a higher count would run into its limit.
    const int pongs = alice.recorder.read<int>([&] { return alice.recorder.pongs; });
    alice.client.sendPing();
    ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.pongs > pongs; }));
  };
  server.enqueue("alice", chatItem("bob", "alice", "two"));
  // Virtual time in seconds: 4 s is short of the 5000 ms interval, so the ping's answer must not
  // start a read. The further 1 s below brings the total to 5 s, where reading is allowed again.
  environment.clock().advance(4);
  pingAndWait();
  EXPECT_EQ(queueReadKeys(server).size(), 1u);

  // Past the interval the queue is read again; the notices that came
  // during the first read ask for one more read once it ends.
  environment.clock().advance(1);
  pingAndWait();
  ASSERT_TRUE(server.waitUntil([&] { return queueReadKeys(server).size() >= 2; }, kWaitMs));
  // Both items arrive although the first page was dropped, so an unanswered read loses nothing
  // from the queue.
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.messages.size() == 2; }));
}

TEST_F(ChatClientTest, ClockOffsetFollowsTheServersSkew) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  // The server's clock runs 90 s behind, so local minus server is 0 - (-90000) = 90000. The exact
  // comparison holds because nothing in this test advances the virtual clock between request and
  // answer.
  server.setClockSkewMs(-90000);
  ClientHarness alice("alice");
  EXPECT_EQ(alice.client.timeOffset(), 0);
  alice.login(server);
  EXPECT_EQ(alice.client.timeOffset(), 90000) << "local minus server, response time 0";
}

TEST_F(ChatClientTest, RedirectLeadsToTheSecondServer) {
  MsgServer second;
  ASSERT_TRUE(second.start());
  acceptIssuedTokens(second);
  MsgServer first;
  ASSERT_TRUE(first.start());
  acceptIssuedTokens(first);
  // The second server is started first because its port has to be known for this script, and the
  // script has to be in place before the client connects.
  first.setLoginScript(LoginScript::redirect({{"127.0.0.1", second.port()}}));

  ClientHarness alice("alice");
  ASSERT_TRUE(alice.connect("127.0.0.1", first.port()));
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.redirects.size() == 1; }));
  // Joining works because a redirect makes recv return non-zero, which ends the receive loop. With
  // that thread gone, this one can disconnect and connect again without a receive step running in
  // between.
  alice.stopReceiving();
  const auto [host, port] = alice.recorder.read<std::pair<std::string, int>>(
      [&] { return alice.recorder.redirects.front(); });
  EXPECT_EQ(port, second.port());
  // A redirect does not count as a login, so onConnect has not been called yet; the single call
  // expected further down belongs to the second server.
  EXPECT_EQ(alice.recorder.read<int>([&] { return alice.recorder.connects; }), 0);

  alice.client.disconnect(kReasonOwnDisconnect);
  ASSERT_TRUE(alice.connect(host, port));
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.connects == 1; }));
  EXPECT_TRUE(second.online("alice"));
  EXPECT_FALSE(first.online("alice"));
}

// --- why a connection ends ---

struct ReasonCase {
  // Also becomes the suffix of the GoogleTest name through the lambda at the end of the table, so
  // it must be unique and made of characters allowed there.
  const char* name;
  // Brings the logged-in (or, for login failures, connecting) client down.
  std::function<void(MsgServer&, ClientHarness&)> cause;
  int reason;
  // When true, the test logs in before running the cause. When false, the cause makes the
  // connection attempt itself, so it can first change the script, the credentials or the port.
  bool needsLogin;
};

// Finds a port on which a connect is refused. Binding with port 0 lets the kernel choose a free
// one, getsockname reads the choice back, and the socket is closed without ever listening.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class DisconnectReasonTest : public supporttest::VirtualTimeTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(DisconnectReasonTest, ListenersHearTheReason) {
  const ReasonCase& c = GetParam();
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  ClientHarness alice("alice");
  if (c.needsLogin) alice.login(server);
  c.cause(server, alice);
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return !alice.recorder.disconnects.empty(); }));
  // The receive thread is joined before the list is compared, so a second report from it would
  // already be recorded. Comparing with a one-element vector therefore checks both the reason and
  // that it was told once.
  alice.stopReceiving();
  EXPECT_EQ(alice.recorder.read<std::vector<int>>([&] { return alice.recorder.disconnects; }),
            std::vector<int>{c.reason});
  EXPECT_FALSE(alice.client.isLoggedIn());
}

// The expected reasons are bare numbers, so renumbering the client's constants makes these cases
// fail. A close by the peer gives 3, while a reset gives 1, as does a frame the client cannot use,
// and the same split holds when the connection ends during a request.
INSTANTIATE_TEST_SUITE_P(
    Table, DisconnectReasonTest,
    ::testing::Values(
        ReasonCase{"PeerClose", [](MsgServer& s, ClientHarness&) { s.closeUser("alice"); }, 3, true},
        ReasonCase{"Reset", [](MsgServer& s, ClientHarness&) { s.resetUser("alice"); }, 1, true},
        ReasonCase{"GarbageFrame",
                   [](MsgServer& s, ClientHarness&) {
                     // The explicit length 4 keeps the zero bytes, which would otherwise end the
                     // string. The prefix announces 5 bytes and exactly five follow, so the
                     // framing is right and it is the content that fails to parse. The next case
                     // instead announces 0x7fffffff bytes and sends one, so the length alone must
                     // be enough to give up.
                     s.sendRaw("alice", std::string("\0\0\0\5", 4) + "\xff\xff\xff\xff\xff");
                   },
                   1, true},
        ReasonCase{"OversizeFrame",
                   [](MsgServer& s, ClientHarness&) { s.sendRaw("alice", std::string("\x7f\xff\xff\xff", 4) + "x"); },
                   1, true},
        ReasonCase{"CloseMidRequest",
                   [](MsgServer& s, ClientHarness& h) {
                     // The fault is added after the login has finished, so it is the upload on the
                     // next line that runs into it.
                     s.addFault({Fault::kCloseSocket});
                     h.client.sendSync(*textMessage("alice", "bob", "hi"), nullptr, -1, true);
                   },
                   3, true},
        ReasonCase{"ResetMidRequest",
                   [](MsgServer& s, ClientHarness& h) {
                     s.addFault({Fault::kResetSocket});
                     h.client.sendSync(*textMessage("alice", "bob", "hi"), nullptr, -1, true);
                   },
                   1, true},
        ReasonCase{"RefusedPort",
                   [](MsgServer&, ClientHarness& h) {
                     // The harness starts no receive thread when connect fails, so the reason has
                     // to be reported from within connect itself.
                     EXPECT_FALSE(h.connect("127.0.0.1", closedPort()));
                   },
                   4, false},
        ReasonCase{"UnresolvableHost",
                   [](MsgServer&, ClientHarness& h) { EXPECT_FALSE(h.connect("no-such-host.invalid", 5222)); },
                   5, false},
        ReasonCase{"LoginRefused",
                   [](MsgServer& s, ClientHarness& h) {
                     s.setLoginScript(LoginScript::refuse());
                     // Connect succeeds even though the login will be refused: it covers the
                     // transport, while the login answer is read later by the receive thread,
                     // which then reports the reason.
                     EXPECT_TRUE(h.connect("127.0.0.1", s.port()));
                   },
                   11, false},
        ReasonCase{"WrongToken",
                   [](MsgServer& s, ClientHarness& h) {
                     // Replaces the credentials set by the harness. The prefix is the usual one,
                     // but the rest is not "tok-alice", so the check installed by
                     // acceptIssuedTokens returns false.
                     h.client.setCredentials(userJid("alice"), "$t$stolen");
                     EXPECT_TRUE(h.connect("127.0.0.1", s.port()));
                   },
                   11, false},
        ReasonCase{"UserRemoved", [](MsgServer& s, ClientHarness&) { s.sendStatistic("alice", 1); }, 12,
                   true},
        ReasonCase{"OtherDevice", [](MsgServer& s, ClientHarness&) { s.sendStatistic("alice", 2); }, 13,
                   true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ChatClientTest, OwnDisconnectTellsNoListener) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  ClientHarness alice("alice");
  alice.login(server);
  alice.client.disconnect(kReasonOwnDisconnect);
  // After the join no receive step is left that could still report something, so the empty list
  // checked next is final.
  alice.stopReceiving();
  EXPECT_TRUE(alice.recorder.read<std::vector<int>>([&] { return alice.recorder.disconnects; }).empty());
  EXPECT_EQ(alice.client.recv(1000), kReasonNotConnected);
  EXPECT_TRUE(server.waitUntil([&] { return !server.online("alice"); }, kWaitMs));
}

// A write that finds the connection gone holds the write lock: the loss is
// told by the next receive step, on the receiving thread, once.
TEST_F(ChatClientTest, ConnectionLostByAWriteIsToldByTheNextReceiveStep) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  // No harness here, since its connect would start a receive thread and that thread would pick up
  // the loss first. The recorder is declared before the client so that it outlives it.
  Recorder recorder;
  ChatClient client;
  client.addConnectionListener(&recorder);
  client.setCredentials(userJid("alice"), std::string(kAuthTokenPrefix) + tokenOf("alice"));
  client.setServer("127.0.0.1", server.port());
  ASSERT_TRUE(client.connect(false, 5));
  // This thread is the receiving one: no step runs but the ones below.
  for (int step = 0; step < 100 && recorder.read<int>([&] { return recorder.connects; }) == 0; ++step) {
    ASSERT_EQ(client.recv(kReceiveStepUs), 0);
  }
  ASSERT_TRUE(client.isLoggedIn());
  server.resetUser("alice");
  ASSERT_TRUE(server.waitUntil([&] { return !server.online("alice"); }, kWaitMs));

  // The peer's reset fails a write (the first one, or the one after it).
  bool refused = false;
  for (int attempt = 0; attempt < 2 && !refused; ++attempt) {
    refused = !client.sendSync(*textMessage("alice", "bob", "into the void"), nullptr, 0, false);
  }
  ASSERT_TRUE(refused);
  // The failed write ends the login state at once, although the listeners have not been told yet.
  EXPECT_FALSE(client.isLoggedIn());
  EXPECT_TRUE(recorder.read<std::vector<int>>([&] { return recorder.disconnects; }).empty())
      << "the writer told the listeners";

  // The first step reports the pending loss and returns its reason. The second finds no connection
  // and must not report again, which is why the list ends up with one entry.
  EXPECT_EQ(client.recv(kReceiveStepUs), kReasonSocketError);
  EXPECT_EQ(client.recv(kReceiveStepUs), kReasonNotConnected);
  EXPECT_EQ(recorder.read<std::vector<int>>([&] { return recorder.disconnects; }),
            std::vector<int>{kReasonSocketError});
  client.removeConnectionListener(&recorder);
}

// --- dispatch of crafted server frames ---

// A frame of the given command carrying `payload`, as the server writes it.
std::string serverFrame(pb::MSync::Command command, const std::string& payload) {
  pb::MSync frame;
  frame.set_version(pb::MSync::MSYNC_V1);
  frame.set_command(command);
  frame.set_payload(payload);
  return msgserver::frameBytes(frame);
}

// The acting user is set in the body alone; the meta has no sender or receiver. The room is fixed
// to "g1", and the operation is taken as an int and cast, so a value without a name can be passed
// too.
pb::Meta mucItem(const std::string& actor, int operation) {
  pb::MUCBody body;
  body.mutable_muc_id()->set_name("g1");
  body.set_operation(static_cast<pb::MUCBody::Operation>(operation));
  body.mutable_from()->set_name(actor);
  pb::Meta meta;
  meta.set_ns(pb::Meta::MUC);
  meta.set_payload(body.SerializeAsString());
  return meta;
}

class ChatClientDispatchTest : public supporttest::VirtualTimeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    acceptIssuedTokens(server);
    alice.login(server);
  }
  // Sends the frame, then a ping; once its answer is in, the frame was handled.
  void sendAndSettle(const std::string& frame) {
    ASSERT_TRUE(server.sendRaw("alice", frame));
    // The crafted frame is already written when the ping is sent, so on the stream it comes before
    // the ping's answer. A higher pong count thus shows that the client has got past it.
    const int pongs = alice.recorder.read<int>([&] { return alice.recorder.pongs; });
    alice.client.sendPing();
    ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.pongs > pongs; }));
  }

  // Declared before the client harness so that it is destroyed after it: the harness disconnects
  // in its destructor while the server still exists.
  MsgServer server;
  ClientHarness alice{"alice"};
};

TEST_F(ChatClientDispatchTest, PageDeliversItsMucEventBeforeOneBatchOfItsChatItems) {
  // The four items mix kinds on purpose. Although the MUC item sits between two chat items, it is
  // delivered first, and the chat items follow together as one batch of 2. The item without a
  // namespace counts in neither.
  pb::CommSyncDL page;
  *page.add_metas() = chatItem("bob", "alice", "first");
  *page.add_metas() = mucItem("bob", pb::MUCBody::PRESENCE);
  *page.add_metas() = chatItem("bob", "alice", "second");
  page.add_metas()->set_payload("no namespace: skipped");
  page.set_is_last(true);
  sendAndSettle(serverFrame(pb::MSync::SYNC, page.SerializeAsString()));
  EXPECT_EQ(alice.recorder.read<std::vector<std::string>>([&] { return alice.recorder.order; }),
            (std::vector<std::string>{"muc:17", "batch:2"}));
}

TEST_F(ChatClientDispatchTest, AcknowledgementWithItemsOnlyAcknowledges) {
  pb::CommSyncDL answer;
  // A meta id turns the answer into an acknowledgement, so the chat item next to it must not be
  // delivered. No upload with this id was sent, so an unknown id has to be tolerated as well.
  answer.set_meta_id(12345);
  *answer.add_metas() = chatItem("bob", "alice", "ignored");
  sendAndSettle(serverFrame(pb::MSync::SYNC, answer.SerializeAsString()));
  EXPECT_TRUE(alice.recorder.read<bool>([&] { return alice.recorder.messages.empty(); }));
}

TEST_F(ChatClientDispatchTest, SecondLoginAnswerIsIgnored) {
  const size_t framesBefore = server.receivedCount();
  sendAndSettle(serverFrame(pb::MSync::PROVISION, pb::Provision().SerializeAsString()));
  EXPECT_EQ(alice.recorder.read<int>([&] { return alice.recorder.connects; }), 1);
  EXPECT_EQ(server.receivedCount(), framesBefore + 1) << "only the ping went out, no second UNREAD";
}

// --- acknowledgements ---

TEST_F(ChatClientTest, AcknowledgementsReachTheHandlerFiledUnderTheirId) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  ClientHarness alice("alice");
  alice.login(server);
  Recorder other;

  const auto chat = alice.textMessage("bob", "hi");
  const auto refused = alice.textMessage("bob", "no");
  const auto forgotten = alice.textMessage("bob", "gone");
  // The rule is used up by the first chat upload it matches. That is why the message to be refused
  // is sent first and gets FAIL, while the one sent after it is accepted with error code 0.
  server.addFault({Fault::kErrorStatus, pb::Meta::CHAT, msgserver::kAnyValue, pb::Status::FAIL, "blocked"});
  alice.client.sendSync(*refused, &alice.recorder, -1, true);
  alice.client.sendSync(*chat, &alice.recorder, 4, true);
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.acks.size() == 2; }));
  server.addFault({Fault::kHoldAck});
  alice.client.sendSync(*forgotten, &other, -1, true);
  ASSERT_TRUE(server.waitUntil([&] { return uploads(server).size() == 3; }, kWaitMs));

  // The handler is removed while its acknowledgement is still held on the server. Releasing first
  // would let the receive thread deliver it before the removal.
  alice.client.removeSyncTrackHandler(&other);
  server.releaseHeld();
  // A ping answered after the held acknowledgement proves it was handled.
  alice.client.sendPing();
  // One pong was counted during login, so the second belongs to this ping.
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.pongs >= 2; }));

  const auto acks = alice.recorder.read<std::vector<AckSeen>>([&] { return alice.recorder.acks; });
  EXPECT_FALSE(acks[0].operation);
  EXPECT_EQ(acks[0].metaId, refused->id());
  EXPECT_EQ(acks[0].errorCode, pb::Status::FAIL);
  EXPECT_TRUE(acks[1].operation) << "values from 0 go to handleOperationAck";
  EXPECT_EQ(acks[1].value, 4);
  EXPECT_EQ(acks[1].metaId, chat->id());
  EXPECT_NE(acks[1].serverId, 0u);
  EXPECT_EQ(acks[1].errorCode, 0);
  EXPECT_TRUE(other.acks.empty()) << "a removed handler hears nothing";
}

TEST_F(ChatClientTest, ChatItemsAndReadAcksAreRoutedBetweenUsers) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  ClientHarness alice("alice");
  ClientHarness bob("bob");
  alice.login(server);
  bob.login(server);

  alice.client.sendSync(*alice.textMessage("bob", "hello bob"), &alice.recorder, -1, true);
  ASSERT_TRUE(bob.recorder.waitUntil([&] { return bob.recorder.messages.size() == 1; }));
  EXPECT_EQ(bob.recorder.messages[0].from, "alice");
  EXPECT_EQ(bob.recorder.messages[0].text, "hello bob");

  // A read acknowledgement has an acknowledged id, here 42, in place of contents. It still travels
  // as a chat message, so the recorder lists it among the messages, with READ_ACK as its type.
  auto ackBody = std::make_unique<MessageBody>(pb::MessageBody::READ_ACK, userJid("bob"), userJid("alice"),
                                               uint64_t{42});
  const Message readAck(userJid("alice"), std::move(ackBody), 0);
  bob.client.sendSync(readAck, nullptr, -1, true);
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.messages.size() == 1; }));
  EXPECT_EQ(alice.recorder.messages[0].chatType, pb::MessageBody::READ_ACK);
  EXPECT_EQ(alice.recorder.messages[0].from, "bob");
}

// The engine log is uploaded on request: sent and received frames show ids
// and lengths but no chat text, address or coordinates.
TEST_F(ChatClientTest, FrameLogsMaskWhatUsersWrote) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  ClientHarness alice("alice");
  ClientHarness bob("bob");
  alice.login(server);
  bob.login(server);

  auto location = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::LOCATION);
  location->setLatitude(48.8606);
  location->setLongitude(2.3376);
  location->setAddress("Rue de Rivoli");
  auto body = std::make_unique<MessageBody>(pb::MessageBody::CHAT, userJid("alice"), userJid("bob"),
                                            std::move(location));
  auto text = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::TEXT);
  text->setText("meet me at the Louvre");
  body->addContent(std::move(text));
  const Message message(userJid("bob"), std::move(body), 0);
  alice.client.sendSync(message, &alice.recorder, -1, true);
  ASSERT_TRUE(bob.recorder.waitUntil([&] { return bob.recorder.messages.size() == 1; }));

  // Both logs are checked because alice's shows the frame as sent and bob's as received. The
  // masked lines must be found first, proving that the message was logged; 21 and 13 are the
  // lengths of the text and the address.
  for (ClientHarness* side : {&alice, &bob}) {
    const std::string log = side->recorder.read<std::string>([&] { return side->recorder.logText; });
    EXPECT_NE(log.find("text : <masked> 21 bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("address : <masked> 13 bytes"), std::string::npos);
    // The coordinates are searched by their leading digits, so they are found whatever digits a
    // floating-point conversion leaves at the end.
    for (const char* secret : {"Louvre", "Rivoli", "48.8", "2.33", "tok-"}) {
      EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
  }
  const std::string sent = alice.recorder.read<std::string>([&] { return alice.recorder.logText; });
  EXPECT_NE(sent.find("id : " + std::to_string(message.id())), std::string::npos) << "ids stay";
}

TEST_F(ChatClientTest, RoomMessagesReachTheOtherJoinedMembers) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  server.createChatroom("room1", "host");
  ClientHarness alice("alice");
  ClientHarness bob("bob");
  alice.login(server);
  bob.login(server);
  MUC aliceInRoom(&alice.client, JID("room1"), JID(""), nullptr);
  MUC bobInRoom(&bob.client, JID("room1"), JID(""), nullptr);
  aliceInRoom.join(JID("alice"));
  bobInRoom.join(JID("bob"));
  // Both joins must have taken effect before anything is sent, since a room message goes to the
  // members who are in the room at that moment.
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return !alice.recorder.mucEvents.empty(); }));
  ASSERT_TRUE(bob.recorder.waitUntil([&] { return !bob.recorder.mucEvents.empty(); }));

  alice.client.sendSync(*textMessage("alice", "room1", "hi room", pb::MessageBody::CHATROOM), &alice.recorder,
                        -1, true);
  alice.client.sendSync(*textMessage("alice", "nowhere", "lost", pb::MessageBody::GROUPCHAT), &alice.recorder,
                        -1, true);
  ASSERT_TRUE(bob.recorder.waitUntil([&] { return bob.recorder.messages.size() == 1; }));
  EXPECT_EQ(bob.recorder.messages[0].text, "hi room");
  EXPECT_EQ(bob.recorder.messages[0].chatType, pb::MessageBody::CHATROOM);
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.acks.size() == 2; }));
  EXPECT_EQ(alice.recorder.acks[0].errorCode, 0);
  EXPECT_EQ(alice.recorder.acks[1].errorCode, pb::Status::FAIL) << "no such group";
  EXPECT_TRUE(alice.recorder.read<bool>([&] { return alice.recorder.messages.empty(); }))
      << "the sender gets no copy";
}

TEST_F(ChatClientTest, RosterRequestIsAcknowledgedAndReachesTheOtherUser) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  ClientHarness alice("alice");
  ClientHarness bob("bob");
  alice.login(server);
  bob.login(server);

  // The operation is passed twice: first as the request itself, then as the value handed back with
  // the acknowledgement, which is how the handler can tell what was acknowledged.
  alice.client.sendRoster({userJid("bob")}, pb::RosterBody::ADD, "be my friend", &alice.recorder,
                          pb::RosterBody::ADD, false, true);
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.acks.size() == 1; }));
  EXPECT_EQ(alice.recorder.acks[0].value, pb::RosterBody::ADD);
  ASSERT_TRUE(bob.recorder.waitUntil([&] { return bob.recorder.rosterEvents.size() == 1; }));
  const RosterSeen event = bob.recorder.read<RosterSeen>([&] { return bob.recorder.rosterEvents[0]; });
  EXPECT_EQ(event.operation, pb::RosterBody::ADD);
  EXPECT_EQ(event.from, "alice");
  EXPECT_EQ(event.reason, "be my friend");
  EXPECT_EQ(event.version, "1");

  bob.client.sendRoster({userJid("alice")}, pb::RosterBody::ACCEPT, "", &bob.recorder, pb::RosterBody::ACCEPT,
                        false, true);
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.rosterEvents.size() == 1; }));
  // Bob sends ACCEPT but alice receives REMOTE_ACCEPT, which marks the decision as the other
  // side's.
  EXPECT_EQ(alice.recorder.rosterEvents[0].operation, pb::RosterBody::REMOTE_ACCEPT);
  EXPECT_EQ(server.roster("alice").contacts, std::set<std::string>{"bob"});
}

// --- many senders ---

// Counts acknowledgements that carry a server id.
class AckCounter : public SyncTrackHandler {
 public:
  // Refused uploads carry no server id and are not counted. Only this callback is overridden, so
  // uploads must be sent with a negative value; values from 0 go to handleOperationAck.
  void handleSyncAck(const SyncDL& ack, int) override {
    if (ack.serverId() == 0) return;
    std::lock_guard lock(mutex);
    ++count;
    changes.notify();
  }
  // Takes the mutex inside the condition, so the caller must not hold it.
  bool waitFor(int wanted, supporttest::Limit limit) {
    return changes.waitUntil(
        [&] {
          std::lock_guard lock(mutex);
          return count == wanted;
        },
        limit);
  }
  std::mutex mutex;
  supporttest::Changes changes;
  int count = 0;
};

// Regression: after a reconnect, a sender that had waited for the
// connection wrote its frame before the new login frame, or compressed it
// with the compression of the old connection before the new one had
// negotiated any. Here the second server offers none, and a sender keeps
// writing while the connection is closed and made again, many times.
TEST_F(ChatClientTest, FramesWaitForTheLoginAnswerOfTheirConnection) {
  constexpr int kReconnects = 20;
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  ClientHarness alice("alice", /*recordLog=*/false);
  alice.login(server);
  LoginScript plain;
  plain.compression = 0;
  // Set after the first login, which therefore still negotiates zlib. The later connections get no
  // compression, so state kept from the old connection would show up as a compressed frame.
  server.setLoginScript(plain);

  std::atomic<bool> sending{true};
  std::atomic<int> refused{0};
  std::thread sender([&] {
    while (sending.load()) {
      if (!alice.client.sendSync(*alice.textMessage("bob", "through the gap"), nullptr, 0, false)) {
        ++refused;
      }
      std::this_thread::yield();
    }
  });
  for (int round = 1; round <= kReconnects; ++round) {
    // A failed write and the reader's end of stream may each report the loss.
    const size_t lost = alice.recorder.read<size_t>([&] { return alice.recorder.disconnects.size(); });
    server.closeUser("alice");
    ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.disconnects.size() > lost; }));
    alice.stopReceiving();
    ASSERT_TRUE(alice.connect("127.0.0.1", server.port()));
    // The first login already counted one connect, so round 1 waits for 2. The sender keeps
    // writing throughout, which puts its frames right into the gap under test.
    ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.connects == round + 1; }));
  }
  sending = false;
  sender.join();
  // Without at least one refusal the sender never met a closed connection, and the checks below
  // would say little.
  EXPECT_GT(refused.load(), 0) << "sends between connections are refused";

  // Each login starts a connection; only the first one negotiated zlib.
  int logins = 0;
  for (const ReceivedFrame& received : server.received()) {
    const bool login = received.frame->command() == pb::MSync::PROVISION;
    logins += login ? 1 : 0;
    // The user is empty for a frame that arrives before its connection has logged in, so such a
    // frame may only be the login frame itself.
    if (received.user.empty()) {
      EXPECT_TRUE(login) << "a frame came before the login frame of its connection";
    }
    if (logins > 1) {
      EXPECT_FALSE(received.compressed) << "compressed before it was negotiated";
    }
  }
  EXPECT_EQ(logins, kReconnects + 1);
}

TEST_F(ChatClientTest, FourThreadsSendTenThousandFramesEachWhileReceiving) {
  constexpr int kThreads = 4;
  constexpr int kFramesPerThread = 10000;
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  AckCounter counter;  // outlives the receive thread
  ClientHarness alice("alice", /*recordLog=*/false);
  alice.login(server);

  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while the thread runs.
    senders.emplace_back([&, t] {
      for (int i = 0; i < kFramesPerThread; ++i) {
        const auto message = alice.textMessage("bob", "t" + std::to_string(t) + "-" + std::to_string(i));
        alice.client.sendSync(*message, &counter, -1, true);
      }
    });
  }
  for (auto& sender : senders) sender.join();
  ASSERT_TRUE(counter.waitFor(kThreads * kFramesPerThread, supporttest::kBulkLimit));

  // Texts such as "t0-0" and "t3-9999" are unique per thread and frame. Frames mixed up by
  // concurrent writes would fail to parse or lose a text, so 40000 distinct entries show that none
  // was damaged or lost.
  std::set<std::string> texts;
  for (const pb::Meta& meta : uploads(server)) {
    pb::MessageBody body;
    ASSERT_TRUE(body.ParseFromString(meta.payload()));
    texts.insert(body.contents(0).text());
  }
  EXPECT_EQ(texts.size(), size_t{kThreads} * kFramesPerThread) << "every frame arrived whole, once";
  for (const ReceivedFrame& received : server.received()) EXPECT_TRUE(received.valid);
}

}  // namespace
}  // namespace velquo::protocol::protocoltest
