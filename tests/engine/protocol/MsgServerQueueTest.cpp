// The local messaging server's queues as a client sees them across resets,
// closes and restarts: what it sent stays until the client confirms it, and
// with a data folder what it acknowledged outlives the server.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/protocol/generated/msync.pb.h"
#include "tests/engine/protocol/ClientHarness.h"
#include "tests/support/EnvironmentTest.h"
#include "tests/support/TemporaryFolder.h"

namespace velquo::protocol::protocoltest {
namespace {

using msgserver::MsgServer;

// Copies the texts within a single read of the recorder, so the comparison works on a snapshot and
// not on a list that may still grow.
std::vector<std::string> textsOf(Recorder& recorder) {
  return recorder.read<std::vector<std::string>>([&] {
    std::vector<std::string> texts;
    for (const auto& message : recorder.messages) texts.push_back(message.text);
    return texts;
  });
}

// Puts the items straight into alice's queue under bob's name, so no client for bob is needed.
// They are queued in the order given, which the tests later expect on arrival.
void enqueueTexts(MsgServer& server, const std::vector<std::string>& texts) {
  for (const auto& text : texts) server.enqueue("alice", chatItem("bob", "alice", text));
}

class MsgServerQueueTest : public supporttest::VirtualTimeTest {};

// The reset comes after all three messages have arrived but before another read could confirm
// them. The server cannot tell received from lost here, so it has to keep the page and the second
// client gets the same messages again.
TEST_F(MsgServerQueueTest, LastPageSentBeforeAResetIsSentAgainOnTheNextConnection) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  enqueueTexts(server, {"m0", "m1", "m2"});
  {
    ClientHarness first("alice");
    first.login(server);
    ASSERT_TRUE(first.recorder.waitUntil([&] { return first.recorder.messages.size() == 3; }));
    server.resetUser("alice");
    ASSERT_TRUE(first.recorder.waitUntil([&] { return !first.recorder.disconnects.empty(); }));
  }
  // The client noticing the disconnect does not mean the server has dealt with it too. The queue
  // is checked only once the server counts alice as offline, because an unconfirmed page is back
  // in the count by then.
  ASSERT_TRUE(server.waitUntil([&] { return !server.online("alice"); }, kWaitMs));
  EXPECT_EQ(server.queueSize("alice"), 3u) << "a last page nobody confirmed waits for the next read";

  ClientHarness second("alice");
  second.login(server);
  ASSERT_TRUE(second.recorder.waitUntil([&] { return second.recorder.messages.size() == 3; }));
  EXPECT_EQ(textsOf(second.recorder), (std::vector<std::string>{"m0", "m1", "m2"}));
}

// Traces two pages over one connection: the first carries m0 and m1, the second m2. Fetching the
// second confirms the first, so the reset brings back one message and not three.
TEST_F(MsgServerQueueTest, NextReadOnTheSameConnectionConfirmsTheLastPage) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  enqueueTexts(server, {"m0", "m1"});
  ClientHarness alice("alice");
  alice.login(server);
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.messages.size() == 2; }));
  EXPECT_EQ(server.queueSize("alice"), 0u) << "sent to a live connection, nothing waits";

  enqueueTexts(server, {"m2"});
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.messages.size() == 3; }));
  server.resetUser("alice");
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return !alice.recorder.disconnects.empty(); }));
  ASSERT_TRUE(server.waitUntil([&] { return !server.online("alice"); }, kWaitMs));
  EXPECT_EQ(server.queueSize("alice"), 1u) << "only the page the second read sent is unconfirmed";
  // The client saw each text once, so the second read did not deliver the first page again.
  EXPECT_EQ(textsOf(alice.recorder), (std::vector<std::string>{"m0", "m1", "m2"}));
}

// A client that closes its connection in order had read all it was sent
// (with unread bytes its side would have reset the connection): its last
// page is not sent again.
TEST_F(MsgServerQueueTest, ClientClosingInOrderHasReceivedItsLastPage) {
  MsgServer server;
  ASSERT_TRUE(server.start());
  acceptIssuedTokens(server);
  enqueueTexts(server, {"m0", "m1"});
  {
    ClientHarness first("alice");
    first.login(server);
    ASSERT_TRUE(first.recorder.waitUntil([&] { return first.recorder.messages.size() == 2; }));
  }
  // Leaving the block above destroyed the first client, which closes its connection; the wait lets
  // the server finish handling that before the queue is counted.
  ASSERT_TRUE(server.waitUntil([&] { return !server.online("alice"); }, kWaitMs));
  EXPECT_EQ(server.queueSize("alice"), 0u);

  enqueueTexts(server, {"m2"});
  ClientHarness second("alice");
  second.login(server);
  // Were m0 and m1 still queued, they would arrive ahead of m2 and the comparison below would
  // fail.
  ASSERT_TRUE(second.recorder.waitUntil([&] { return second.recorder.messages.size() == 1; }));
  EXPECT_EQ(textsOf(second.recorder), (std::vector<std::string>{"m2"}));
}

// The first server lives in an inner block, so it is destroyed before the second one opens the
// same folder. The restarted server must then know both the undelivered queue and the messages
// already acknowledged.
TEST_F(MsgServerQueueTest, DataFolderKeepsQueuesAndRecognisesAResendAfterARestart) {
  supporttest::TemporaryFolder folder;
  // The same object is sent to both servers, so the second sending is a true resend and not a new
  // message with equal text.
  const auto message = textMessage("alice", "bob", "kept");
  uint64_t firstServerId = 0;
  {
    MsgServer server;
    // The folder is opened before the server starts, so stored state is in place before a client
    // can connect.
    ASSERT_TRUE(server.openDataFolder(folder.path()));
    ASSERT_TRUE(server.start());
    acceptIssuedTokens(server);
    ClientHarness alice("alice");
    alice.login(server);
    alice.client.sendSync(*message, &alice.recorder, -1, true);
    ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.acks.size() == 1; }));
    firstServerId = alice.recorder.read<uint64_t>([&] { return alice.recorder.acks[0].serverId; });
  }

  MsgServer restarted;
  ASSERT_TRUE(restarted.openDataFolder(folder.path()));
  ASSERT_TRUE(restarted.start());
  acceptIssuedTokens(restarted);
  // Bob never logged in to the first server, so his message was still waiting when it stopped.
  EXPECT_EQ(restarted.queueSize("bob"), 1u);
  ClientHarness alice("alice");
  alice.login(restarted);
  alice.client.sendSync(*message, &alice.recorder, -1, true);
  const auto fresh = textMessage("alice", "bob", "new");
  alice.client.sendSync(*fresh, &alice.recorder, -1, true);
  // Acknowledgements are expected in sending order: entry 0 belongs to the resend, entry 1 to the
  // new message.
  ASSERT_TRUE(alice.recorder.waitUntil([&] { return alice.recorder.acks.size() == 2; }));
  const auto acks = alice.recorder.read<std::vector<AckSeen>>([&] { return alice.recorder.acks; });
  EXPECT_EQ(acks[0].serverId, firstServerId) << "the resend is recognised";
  EXPECT_GT(acks[1].serverId, firstServerId) << "ids go on from where the first server stopped";

  ClientHarness bob("bob");
  bob.login(restarted);
  // Two messages and not three: the resend was acknowledged again but not queued a second time.
  ASSERT_TRUE(bob.recorder.waitUntil([&] { return bob.recorder.messages.size() == 2; }));
  EXPECT_EQ(textsOf(bob.recorder), (std::vector<std::string>{"kept", "new"}));
}

TEST_F(MsgServerQueueTest, UnusableDataFolderIsRefused) {
  supporttest::TemporaryFolder folder;
  const std::string file = folder.path() + "/plain-file";
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before the server is given its path.
  std::ofstream(file) << "not a folder";
  MsgServer server;
  EXPECT_FALSE(server.openDataFolder(file));
}

}  // namespace
}  // namespace velquo::protocol::protocoltest
