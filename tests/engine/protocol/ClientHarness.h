#pragma once
// A protocol client wired to the local messaging server for tests: a
// recorder for every callback the client makes, a receive thread that runs
// the client's receive steps, and waits with short real limits.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/protocol/ChatClient.h"
#include "engine/protocol/MessageBody.h"
#include "engine/protocol/Sync.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/support/Timeouts.h"
#include "tests/support/Wait.h"

namespace velquo::protocol::protocoltest {

// Longest a test waits for something that should happen.
inline constexpr int kWaitMs = supporttest::inMilliseconds(supporttest::kLocalEventLimit);
// Receive step of the test's receive thread.
inline constexpr int kReceiveStepUs = 20000;
inline constexpr char kAppKey[] = "org#app";
inline constexpr char kDomain[] = "chat.local";

inline std::string tokenOf(const std::string& user) { return "tok-" + user; }

inline void acceptIssuedTokens(msgserver::MsgServer& server) {
  server.setTokenCheck(
      [](const std::string& user, const std::string& token) { return token == tokenOf(user); });
}

inline JID userJid(const std::string& name) { return JID(name, kAppKey, kDomain, "phone"); }

// A text message of chat type CHAT, or the given type, from one user to another.
std::unique_ptr<Message> textMessage(const std::string& from, const std::string& to, const std::string& text);
std::unique_ptr<Message> textMessage(const std::string& from, const std::string& to, const std::string& text,
                                     int chatType);

// A queue item for `to` holding a text message from `from`.
pb::Meta chatItem(const std::string& from, const std::string& to, const std::string& text);

// One acknowledgement as a SyncTrackHandler saw it.
struct AckSeen {
  bool operation;  // through handleOperationAck
  int value;
  uint64_t metaId;
  uint64_t serverId;
  int errorCode;  // 0 without status
};

struct RosterSeen {
  int operation;
  std::string from;
  std::string reason;
  std::string version;
};

// Records every callback; all members may be called from any thread.
class Recorder : public ConnectionListener,
                 public ChatHandler,
                 public SyncTrackHandler,
                 public RosterEventHandler,
                 public MucEventHandler,
                 public LogHandler {
 public:
  void onConnect() override { record([this] { ++connects; }); }
  void onDisConnect(int reason) override { record([&] { disconnects.push_back(reason); }); }
  void onPong() override { record([this] { ++pongs; }); }
  void onRedirect(const std::string& host, int port) override {
    record([&] { redirects.emplace_back(host, port); });
  }
  void handleReceivedMessages(const std::vector<std::unique_ptr<Message>>& batch) override {
    record([&] {
      for (const auto& message : batch) {
        const MessageBody* body = message->body();
        const std::string text =
            body != nullptr && !body->contents().empty() ? body->contents().front()->text() : "";
        messages.push_back({message->from().name(), text, body != nullptr ? body->type() : -1});
      }
      ++batches;
      order.push_back("batch:" + std::to_string(batch.size()));
    });
  }
  void handleSyncAck(const SyncDL& ack, int value) override { recordAck(false, ack, value); }
  void handleOperationAck(const SyncDL& ack, int value) override { recordAck(true, ack, value); }
  void handleRosterEvent(RosterOperation operation, const JID& from, std::string reason,
                         std::string version) override {
    record([&] { rosterEvents.push_back({operation, from.name(), reason, version}); });
  }
  void handleMucEvent(const MUCBody& body) override {
    record([&] {
      mucEvents.push_back(body.operation());
      order.push_back("muc:" + std::to_string(body.operation()));
    });
  }
  void handleLog(int /*level*/, int /*area*/, const std::string& text) override {
    record([&] { logText += text + "\n"; });
  }

  // Waits until the condition (called under the recorder's lock) holds.
  bool waitUntil(const std::function<bool()>& condition) {
    return changes_.waitUntil([&] {
      std::lock_guard lock(mutex_);
      return condition();
    });
  }
  template <typename T>
  T read(const std::function<T()>& reader) {
    std::lock_guard lock(mutex_);
    return reader();
  }

  struct MessageSeen {
    std::string from;
    std::string text;
    int chatType;
  };

  int connects = 0;
  int pongs = 0;
  int batches = 0;
  std::vector<int> disconnects;
  std::vector<std::pair<std::string, int>> redirects;
  std::vector<MessageSeen> messages;
  std::vector<AckSeen> acks;
  std::vector<RosterSeen> rosterEvents;
  std::vector<int> mucEvents;
  // Chat batches and MUC events in the order they arrived.
  std::vector<std::string> order;
  std::string logText;

 private:
  void recordAck(bool operation, const SyncDL& ack, int value) {
    record([&] {
      acks.push_back({operation, value, ack.metaId(), ack.serverId(),
                      ack.status() != nullptr ? ack.status()->errorCode() : 0});
    });
  }
  template <typename Change>
  void record(Change change) {
    std::lock_guard lock(mutex_);
    change();
    changes_.notify();
  }

  std::mutex mutex_;
  supporttest::Changes changes_;
};

// A client for one user with its recorder and receive thread.
class ClientHarness {
 public:
  explicit ClientHarness(const std::string& user, bool recordLog = true) : user_(user) {
    client.addConnectionListener(&recorder);
    client.addChatHandler(&recorder);
    client.addRosterEventHandler(&recorder);
    client.addMucEventHandler(&recorder);
    if (recordLog) client.logSink().addLogHandler(kLogDebug, 0xffffff, &recorder);
    client.setCredentials(userJid(user), std::string(kAuthTokenPrefix) + tokenOf(user));
  }
  ~ClientHarness() {
    client.disconnect(kReasonOwnDisconnect);
    stopReceiving();
  }

  // Connects and starts the receive thread; false when the connect failed.
  bool connect(const std::string& host, int port) {
    stopReceiving();
    client.setServer(host, port);
    if (!client.connect(false, 5)) return false;
    receiver_ = std::thread([this] {
      while (client.recv(kReceiveStepUs) == 0) {
      }
    });
    return true;
  }
  // Connects and waits for the login and its first UNREAD answer.
  void login(const msgserver::MsgServer& server, const std::string& host = "127.0.0.1") {
    ASSERT_TRUE(connect(host, server.port()));
    ASSERT_TRUE(recorder.waitUntil([this] { return recorder.connects == 1 && recorder.pongs >= 1; }));
  }
  // Waits for the receive thread to end (after a disconnect).
  void stopReceiving() {
    if (receiver_.joinable()) receiver_.join();
  }

  // A text message from this user to `to`.
  std::unique_ptr<Message> textMessage(const std::string& to, const std::string& text) const {
    return velquo::protocol::protocoltest::textMessage(user_, to, text);
  }

  // Declared first so it outlives the client, which logs while it closes.
  Recorder recorder;
  ChatClient client;

 private:
  std::string user_;
  std::thread receiver_;
};

}  // namespace velquo::protocol::protocoltest
