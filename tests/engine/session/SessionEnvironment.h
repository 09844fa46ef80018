#pragma once
// Shared set-up of the session and engine-client tests: a local REST peer
// that issues tokens and serves the server list, one or more local messaging
// servers that accept the peer's tokens, options whose resolver is the peer,
// and short time-outs and reconnect delays. A recorder keeps every
// connection-listener event in order.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQTunables.h"
#include "engine/session/VQConnectionListener.h"
#include "tests/engine/runtime/RestPeerEnvironment.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/support/Timeouts.h"
#include "tests/support/Wait.h"
#include "tests/support/Wait.h"

namespace velquo::enginetest {

// Longest a test waits for something that should happen soon.
inline constexpr int kEventWaitMs = supporttest::inMilliseconds(supporttest::kLocalEventLimit);
inline constexpr char kPassword[] = "secret";

// Every connection event as text: "connect", "disconnect:<code>", "pong".
class EventRecorder : public VQConnectionListener {
 public:
  void onConnect() override { add("connect"); }
  void onDisconnect(std::shared_ptr<VQError> error) override {
    add("disconnect:" + std::to_string(error ? error->code : -1));
  }
  void onPong() override {
    std::lock_guard lock(mutex_);
    ++pongs_;
    changes_.notify();
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  int pongs() const {
    std::lock_guard lock(mutex_);
    return pongs_;
  }
  // Waits until the events (without pongs) satisfy the condition.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& condition) {
    return changes_.waitUntil([&] { return condition(events()); });
  }
  bool waitForCount(size_t count) {
    return waitFor([count](const auto& events) { return events.size() >= count; });
  }
  bool waitForPongs(int count) {
    return changes_.waitUntil([&] { return pongs() >= count; });
  }

 private:
  void add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changes_.notify();
  }

  mutable std::mutex mutex_;
  supporttest::Changes changes_;
  std::vector<std::string> events_;
  int pongs_ = 0;
};

// A TCP port that accepts connections and never says a word; counts them,
// and counts those the client has closed (what it sends is read and dropped).
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentServer() {
    stopping_ = true;
    thread_.join();
    for (int fd : accepted_) ::close(fd);
    ::close(fd_);
  }
  int port() const { return port_; }
  int accepted() const {
    std::lock_guard lock(mutex_);
    return acceptedCount_;
  }
  // Waits until at least `count` connections were accepted.
  bool waitForAccepted(int count) {
    return changes_.waitUntil([&] { return accepted() >= count; });
  }
  // Waits until the client has closed every connection accepted so far.
  bool waitUntilAllClosed() {
    return changes_.waitUntil([&] {
      std::lock_guard lock(mutex_);
      return closedCount_ == acceptedCount_;
    });
  }

 private:
  // One poll over the listening socket and every open connection; the
  // poll's limit only bounds how late the stop is seen.
  void serve() {
    constexpr int kStopCheckMs = 10;
    std::vector<int> open;
    while (!stopping_) {
      std::vector<pollfd> fds{{fd_, POLLIN, 0}};
      for (int fd : open) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), kStopCheckMs) <= 0) continue;
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents != 0 && closedByClient(fds[i].fd)) {
          std::erase(open, fds[i].fd);
          count(closedCount_);
        }
      }
      if ((fds[0].revents & POLLIN) == 0) continue;
      const int fd = ::accept(fd_, nullptr, nullptr);
      if (fd < 0) continue;
      accepted_.push_back(fd);
      open.push_back(fd);
      count(acceptedCount_);
    }
  }
  static bool closedByClient(int fd) {
    char dropped[4096];
    const ssize_t read = ::recv(fd, dropped, sizeof dropped, MSG_DONTWAIT);
    return read == 0 || (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }
  void count(int& counter) {
    std::lock_guard lock(mutex_);
    ++counter;
    changes_.notify();
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  supporttest::Changes changes_;
  int acceptedCount_ = 0;
  int closedCount_ = 0;
  std::vector<int> accepted_;  // closed by the destructor only
  std::thread thread_;
};

// A port on which nothing listens (connections are refused).
inline int closedPort() {
  SilentServer probe;
  return probe.port();
}

// The messaging server, short time-outs and the connection recorder as one
// part of a fixture, over its RestPeerWorld: start() after the peer world's,
// stop() before it.
class SessionWorld {
 public:
  explicit SessionWorld(RestPeerWorld& peerWorld) : peerWorld_(peerWorld) {}

  void start() {
    VQTunables tunables = VQTunables::current();
    tunables.loginWaitMs = 1000;  // long enough for a loaded machine, short enough for a time-out test
    tunables.connectTimeoutMs = 1000;
    tunables.receiveStepUs = 10000;
    tunables.connectAnswerWatchMs = 42000;
    for (int64_t* base : {&tunables.reconnectShortBaseMs, &tunables.reconnectMediumBaseMs,
                          &tunables.reconnectLongBaseMs}) {
      *base = kReconnectDelayMs;
    }
    for (int64_t* spread : {&tunables.reconnectShortSpreadMs, &tunables.reconnectMediumSpreadMs,
                            &tunables.reconnectLongSpreadMs}) {
      *spread = 0;
    }
    VQTunables::set(tunables);
    for (const char* user : {"alice", "bob"}) peerWorld_.peer_.addUser(user, kPassword);
    ASSERT_TRUE(startServer(server_));
    useImServers({server_.port()});
  }

  void stop() { server_.stop(); }

  // Starts a messaging server that accepts the tokens the peer issued.
  bool startServer(msgserver::MsgServer& server, int port = 0) {
    server.setTokenCheck(
        [this](const std::string& user, const std::string& token) { return peerWorld_.peer_.tokenValid(user, token); });
    return server.start("127.0.0.1", port);
  }

  // The server list names the peer for REST and these instant-messaging ports.
  void useImServers(const std::vector<int>& ports) {
    std::vector<std::string> im;
    for (int port : ports) im.push_back(hostJson("", "tcp", "127.0.0.1", std::to_string(port)));
    const auto validBefore = static_cast<int64_t>(foundation::Clock::current()) + kListValidSeconds;
    const std::string peer = hostsJson({hostJson(peerWorld_.peerAddress_)});
    peerWorld_.peer_.setServerList("{\"deploy_name\":\"test\",\"file_version\":\"1\",\"valid_before\":\"" +
                                   std::to_string(validBefore) + "\",\"resolver\":" + peer + ",\"rest\":" + peer +
                                   ",\"msync-im\":" + hostsJson(im) + "}");
  }

  // The engine's countdowns run on the test's virtual clock: once the
  // engine waits to reconnect after a lost connection, lets that delay pass.
  bool passReconnectDelay(supporttest::Limit limit = supporttest::kLocalEventLimit) {
    return supporttest::advanceOnceWaiting(peerWorld_.environment_.clock(), kReconnectDelayMs / 1000.0, limit);
  }

  // Frames of one command the server received from the user.
  size_t framesFrom(const msgserver::MsgServer& server, const std::string& user, int command) const {
    return server.receivedCount(user, command);
  }

  static constexpr int64_t kReconnectDelayMs = 10;
  static constexpr int64_t kListValidSeconds = 86400;

  msgserver::MsgServer server_;
  EventRecorder recorder_;

 private:
  RestPeerWorld& peerWorld_;
};

// The fixture of the session tests.
class SessionEnvironment : public ::testing::Test, protected RestPeerWorld, protected SessionWorld {
 protected:
  SessionEnvironment() : SessionWorld(static_cast<RestPeerWorld&>(*this)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RestPeerWorld::start());
    SessionWorld::start();
  }

  void TearDown() override {
    SessionWorld::stop();
    RestPeerWorld::stop();
  }
};

}  // namespace velquo::enginetest
