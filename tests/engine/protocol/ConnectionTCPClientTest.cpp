/*
 * Drives a client TCP connection against real loopback sockets that the test opens itself, and
 * checks what it reports to its data handler and log sink. Listener plays the server: it takes a
 * free port, accepts a peer, and reads, writes or closes on demand. The ConnectionTest fixture
 * wires one recording Handler to both the connection and its sink, and connectTo joins the two
 * ends before a test sends, reads, disconnects or cleans up. Some tests put the blocking read on a
 * second thread to show that disconnect and wake-ups reach it. The last test covers the filtering
 * of the log sink alone.
 */
#include "engine/protocol/ConnectionTCPClient.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/protocol/LogSink.h"
#include "tests/support/EnvironmentTest.h"
#include "tests/support/Timeouts.h"

namespace velquo::protocol {
namespace {

// A listening socket on a loopback address and port 0; accepts one peer.
class Listener {
 public:
  explicit Listener(const char* address) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    EXPECT_EQ(::getaddrinfo(address, "0", &hints, &found), 0);
    fd_ = ::socket(found->ai_family, SOCK_STREAM, 0);
    EXPECT_EQ(::bind(fd_, found->ai_addr, found->ai_addrlen), 0);
    ::freeaddrinfo(found);
    // From here on the kernel completes a client's handshake by itself, so a test can call connect
    // and then accept on the same thread.
    EXPECT_EQ(::listen(fd_, 1), 0);
    // Port 0 let the kernel choose, so the real port has to be read back. sockaddr_storage has
    // room for either family.
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
  }
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
    ::close(fd_);
  }
  int port() const { return port_; }
  int accept() { return peer_ = ::accept(fd_, nullptr, nullptr); }
  void write(const std::string& bytes) {
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // Loops because TCP may hand over the bytes in pieces. A close or an error ends the loop early,
  // so the result can be shorter than `count`, and is empty when nothing came.
  std::string read(size_t count) {
    std::string bytes(count, '\0');
    size_t got = 0;
    while (got < count) {
      const ssize_t n = ::recv(peer_, bytes.data() + got, count - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }
  // Closes the peer with FIN, or with RST when `reset`.
  void closePeer(bool reset) {
    // Lingering switched on with a time of 0 makes close drop the connection with RST instead of
    // the usual FIN.
    if (reset) {
      linger hard{1, 0};
      ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    }
    ::close(peer_);
    // Keeps the destructor from closing the same descriptor number twice, which by then could
    // belong to another socket.
    peer_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

class Handler : public ConnectionDataHandler, public LogHandler {
 public:
  void handleReceivedData(ConnectionBase*, const std::string& data) override { pieces.push_back(data); }
  void handleConnect(ConnectionBase*) override { ++connects; }
  // Cleans up from inside the callback, which is why the tests find the connection in the
  // disconnected state right after a failed connect or read.
  void handleDisconnect(ConnectionBase* connection, int reason) override {
    reasons.push_back(reason);
    connection->cleanup();
  }
  void handleLog(int level, int, const std::string& text) override { lines.emplace_back(level, text); }
  bool logged(const std::string& text) const {
    for (const auto& [level, line] : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> pieces;
  std::vector<int> reasons;
  std::vector<std::pair<int, std::string>> lines;
  int connects = 0;
};

class ConnectionTest : public supporttest::VirtualTimeTest {
 protected:
  ConnectionTest() {
    sink.addLogHandler(kLogDebug, kLogAreaConnection, &handler);
    connection.setDataHandler(&handler);
    connection.setLogSink(&sink);
  }
  // Connects to the listener and accepts the peer.
  void connectTo(Listener& listener, const char* host) {
    // The connect succeeds before the accept because the listener's backlog already holds the new
    // peer.
    connection.setServer(host, listener.port());
    ASSERT_EQ(connection.connect(5), 0);
    ASSERT_GE(listener.accept(), 0);
    EXPECT_EQ(connection.state(), kStateConnected);
    EXPECT_EQ(handler.connects, 1);
  }

  // The connection comes last so that it is destroyed first, while the handler and the sink it
  // points to still exist.
  Handler handler;
  LogSink sink;
  ConnectionTCPClient connection;
};

class ConnectionOverLoopbackTest : public ConnectionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConnectionOverLoopbackTest, WritesWholeDataAndReadsAtMost8192BytesPerStep) {
  Listener listener(GetParam());
  connectTo(listener, GetParam());
  EXPECT_EQ(connection.connect(5), 0) << "a connect while connected changes nothing";
  EXPECT_EQ(handler.connects, 1);

  ASSERT_TRUE(connection.send("hello"));
  EXPECT_EQ(listener.read(5), "hello");
  EXPECT_FALSE(connection.send("")) << "empty data writes nothing";

  // One full buffer plus ten bytes: the first piece must stop at kReceiveBufferSize and the ten
  // digits must arrive as the second. A recv that returns 0 may just have timed out, hence the
  // loops that wait for a piece.
  listener.write(std::string(kReceiveBufferSize, 'a') + "0123456789");
  while (handler.pieces.empty()) ASSERT_EQ(connection.recv(1000000), 0);
  ASSERT_EQ(handler.pieces[0].size(), static_cast<size_t>(kReceiveBufferSize));
  while (handler.pieces.size() < 2) ASSERT_EQ(connection.recv(1000000), 0);
  EXPECT_EQ(handler.pieces[1], "0123456789");

  int64_t received = 0;
  int64_t sent = 0;
  connection.getStatistics(received, sent);
  // Counts payload bytes in both directions: the full buffer and the ten digits received, and the
  // five bytes of "hello" sent. The refused empty send adds nothing.
  EXPECT_EQ(received, kReceiveBufferSize + 10);
  EXPECT_EQ(sent, 5);
}

INSTANTIATE_TEST_SUITE_P(Loopback, ConnectionOverLoopbackTest, ::testing::Values("127.0.0.1", "::1"));

TEST_F(ConnectionTest, PeerCloseGivesReason3WithoutLogAndResetGivesReason1WithLog) {
  // The second round connects the same object again, so this also shows that a connection can be
  // reused after its cleanup.
  for (const bool reset : {false, true}) {
    // Assigning a fresh value clears the records but keeps the address, so the pointers held by
    // the connection and the sink stay valid. Without it the second round would count two connects
    // and connectTo would fail.
    handler = Handler();
    Listener listener("127.0.0.1");
    connectTo(listener, "127.0.0.1");
    listener.closePeer(reset);
    int result = 0;
    while (result == 0) result = connection.recv(1000000);
    EXPECT_EQ(result, reset ? kReasonSocketError : kReasonPeerClosed);
    // The reason reaches the handler exactly once and equals the value that recv returned.
    EXPECT_EQ(handler.reasons, std::vector<int>{result});
    EXPECT_EQ(handler.logged("recv() failed. errno: "), reset);
    EXPECT_EQ(connection.state(), kStateDisconnected);
  }
}

struct ConnectFailure {
  const char* host;
  bool closedPort;  // else port -1
  int reason;
};

class ConnectFailureTest : public ConnectionTest, public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(ConnectFailureTest, ReportsTheReasonToTheHandler) {
  int port = -1;
  if (GetParam().closedPort) {
    // The listener closes at the end of this block, which leaves a port number that was just in
    // use but on which nothing listens any more.
    Listener listener("127.0.0.1");
    port = listener.port();
  }
  connection.setServer(GetParam().host, port);
  EXPECT_EQ(connection.connect(5), GetParam().reason);
  EXPECT_EQ(handler.reasons, std::vector<int>{GetParam().reason});
  EXPECT_EQ(handler.connects, 0);
  EXPECT_EQ(connection.state(), kStateDisconnected);
}

// Names under .invalid are reserved and do not resolve. The empty host gives the same reason with
// a real port and with -1, so the host decides the outcome there, not the port.
INSTANTIATE_TEST_SUITE_P(Table, ConnectFailureTest,
                         ::testing::Values(ConnectFailure{"127.0.0.1", true, kReasonRefused},
                                           ConnectFailure{"no-such-host.invalid", true, kReasonHostNotFound},
                                           ConnectFailure{"", true, kReasonHostNotFound},
                                           ConnectFailure{"", false, kReasonHostNotFound}));

TEST_F(ConnectionTest, WithoutDataHandlerConnectReports15) {
  ConnectionTCPClient bare;
  bare.setServer("127.0.0.1", 1);
  EXPECT_EQ(bare.connect(5), kReasonNotConnected);
}

TEST_F(ConnectionTest, DisconnectStopsReadingButKeepsTheSocketUntilCleanup) {
  Listener listener("127.0.0.1");
  connectTo(listener, "127.0.0.1");
  connection.disconnect();
  // After disconnect both ways of reading refuse at once, though the peer is still there and the
  // socket can still write.
  EXPECT_EQ(connection.recv(1000), kReasonNotConnected);
  EXPECT_EQ(connection.receive(), kReasonNotConnected);
  EXPECT_TRUE(connection.send("still")) << "the socket stays open until cleanup";
  EXPECT_EQ(listener.read(5), "still");

  connection.cleanup();
  // Starting from -1 shows that the counters are really written. The five bytes sent above are
  // gone after cleanup, so it resets them.
  int64_t received = -1;
  int64_t sent = -1;
  connection.getStatistics(received, sent);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(connection.state(), kStateDisconnected);
  EXPECT_FALSE(connection.send("late"));
  EXPECT_EQ(listener.read(1), "") << "the peer sees the close";
}

// Regression: a reader calling recv back to back, each step polling under the
// receive lock, used to win the lock back every time and starve disconnect.
TEST_F(ConnectionTest, DisconnectEndsAReaderThatReadsBackToBack) {
  constexpr int kStepMicroseconds = 200000;
  Listener listener("127.0.0.1");
  connectTo(listener, "127.0.0.1");
  std::promise<void> reading;
  std::thread reader([&] {
    // Holds back the disconnect until the reader thread is running.
    reading.set_value();
    while (connection.recv(kStepMicroseconds) == 0) {
    }
  });
  EXPECT_EQ(reading.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  auto disconnected = std::async(std::launch::async, [&] { connection.disconnect(); });
  EXPECT_EQ(disconnected.wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  // The reader leaves its loop when recv returns something other than 0, which the disconnect
  // brings about. Joining before cleanup keeps the socket from being closed under a running read.
  reader.join();
  connection.cleanup();
}

// Regression: a read step ran out its whole time, so work queued behind the
// reading thread (a logout's disconnect, the next login's connect) waited for
// it. A wake-up ends the step in progress, or the next one, as a time-out.
TEST_F(ConnectionTest, WakeUpEndsAReadStepAtOnceAndLeavesTheConnectionReading) {
  constexpr int kLongStepMicroseconds = 10000000;
  Listener listener("127.0.0.1");
  connectTo(listener, "127.0.0.1");
  // Runs one long read on another thread while `whileReading` acts on this one. True means that
  // the step ended within the limit and returned 0, the value of a time-out or of delivered data,
  // not of a disconnect.
  const auto stepEndsWithin = [&](const std::function<void()>& whileReading) {
    auto step = std::async(std::launch::async, [&] { return connection.recv(kLongStepMicroseconds); });
    whileReading();
    const bool ended = step.wait_for(supporttest::kLocalEventLimit) == std::future_status::ready;
    return ended && step.get() == 0;
  };

  EXPECT_TRUE(stepEndsWithin([&] { connection.wakeReceive(); })) << "woken while waiting";
  // Sent while nobody is reading, so it has to be remembered until the next step starts.
  connection.wakeReceive();
  EXPECT_TRUE(stepEndsWithin([] {})) << "woken before the step began";
  EXPECT_TRUE(handler.pieces.empty());

  // Had an earlier wake-up been left over, this step could end with 0 before the data came, and
  // the check of the pieces would fail.
  EXPECT_TRUE(stepEndsWithin([&] { listener.write("after"); }));
  EXPECT_EQ(handler.pieces, std::vector<std::string>{"after"});
  EXPECT_EQ(connection.state(), kStateConnected);
  EXPECT_TRUE(handler.reasons.empty());
  connection.cleanup();
}

// Regression: descriptor 0 is a valid socket, not a failed connect.
TEST_F(ConnectionTest, SocketDescriptorZeroIsUsable) {
  Listener listener("127.0.0.1");
  // The system hands out the lowest free descriptor, so closing 0 makes it the next one given. The
  // listener is opened before that, or it would take 0 itself.
  const int savedStdin = ::dup(0);
  ::close(0);
  connection.setServer("127.0.0.1", listener.port());
  const int result = connection.connect(5);
  const bool accepted = listener.accept() >= 0;
  const bool sent = connection.send("zero");
  const std::string got = listener.read(4);
  // Must come before the dup2 that puts standard input back, since that would replace whatever
  // still sits on descriptor 0. Results are kept in locals and checked once it is restored.
  connection.cleanup();
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(sent);
  EXPECT_EQ(got, "zero");
}

// The debug line goes to the connection area and the error line to the client area. `all` gets
// both, `errorsOnly` drops the first by level and `clientOnly` drops it by area. A removed handler
// gets no further lines, so its count stays at 2.
TEST(LogSinkTest, HandlersSeeLinesAtOrAboveTheirLevelInTheirAreas) {
  Handler all;
  Handler errorsOnly;
  Handler clientOnly;
  LogSink sink;
  sink.addLogHandler(kLogDebug, 0xffffff, &all);
  sink.addLogHandler(kLogError, 0xffffff, &errorsOnly);
  sink.addLogHandler(kLogDebug, kLogAreaClient, &clientOnly);
  sink.log(kLogDebug, kLogAreaConnection, "d");
  sink.log(kLogError, kLogAreaClient, "e");
  EXPECT_EQ(all.lines.size(), 2u);
  ASSERT_EQ(errorsOnly.lines.size(), 1u);
  EXPECT_EQ(errorsOnly.lines[0].second, "e");
  ASSERT_EQ(clientOnly.lines.size(), 1u);
  EXPECT_EQ(clientOnly.lines[0].second, "e");
  sink.removeLogHandler(&all);
  sink.log(kLogInfo, kLogAreaClient, "i");
  EXPECT_EQ(all.lines.size(), 2u);
}

}  // namespace
}  // namespace velquo::protocol
