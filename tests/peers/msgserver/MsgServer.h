#pragma once
// The local messaging server that engine tests and the demo talk to. It
// speaks length-prefixed MSync frames with zlib over TCP: checks logins
// against its REST side's tokens, answers UNREAD with its clock and the
// user's waiting queues, pages queues on SYNC, acknowledges uploads and
// routes chat items, keeps group, chat-room and roster state, and injects
// the faults a test asks for.
//
// A test starts it on port 0, scripts it, and reads what it received.
// Later areas add namespaces or replace handlers with setUploadHandler.
//
// Thread safety: every public member may be called from any thread. Frames
// are handled on each connection's reader thread, one at a time per server.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/protocol/WireHolder.h"
#include "tests/peers/msgserver/ChatRouter.h"
#include "tests/peers/msgserver/FaultInjector.h"
#include "tests/peers/msgserver/MucState.h"
#include "tests/peers/msgserver/QueueStore.h"
#include "tests/peers/msgserver/RosterState.h"
#include "tests/peers/msgserver/ServerConnection.h"
#include "tests/peers/msgserver/ServerContext.h"
#include "tests/peers/msgserver/ServerJournal.h"
#include "tests/support/Wait.h"

namespace velquo::pb {
class JID;
class Meta;
class MSync;
enum MSync_Command : int;
}  // namespace velquo::pb

namespace msgserver {

// The login answer's compression value for zlib.
inline constexpr uint32_t kZlibCompression = 1;

// How a login is answered once its token checked out.
struct LoginScript {
  enum class Outcome { kAccept, kRefuse, kRedirect };
  Outcome outcome = Outcome::kAccept;
  // Entries of the status-5 answer (host, port).
  std::vector<std::pair<std::string, int>> redirects;
  // Compression offered in an accepted answer: 1 zlib, 0 none.
  uint32_t compression = kZlibCompression;

  static LoginScript refuse() {
    LoginScript script;
    script.outcome = Outcome::kRefuse;
    return script;
  }
  static LoginScript redirect(std::vector<std::pair<std::string, int>> entries) {
    LoginScript script;
    script.outcome = Outcome::kRedirect;
    script.redirects = std::move(entries);
    return script;
  }
};

// One frame as the server received it, payload already inflated.
struct ReceivedFrame {
  // Out of line: they copy the wire frame.
  ReceivedFrame(std::string user, const velquo::pb::MSync& frame, bool compressed, bool valid, uint64_t connection);
  ReceivedFrame(const ReceivedFrame& other);
  ReceivedFrame& operator=(const ReceivedFrame& other);
  ~ReceivedFrame();

  std::string user;  // empty before login
  velquo::protocol::WireHolder<velquo::pb::MSync> frame;
  bool compressed = false;
  bool valid = true;
  uint64_t connection = 0;  // serial of the connection it came on, from 1
};

// The refusal reason of a chat item over the server's message limit.
inline constexpr char kMessageTooLargeReason[] = "message too large";

// Login text prefix in front of the token.
inline constexpr char kTokenAuthPrefix[] = "$t$";

class MsgServer : private ServerContext {
 public:
  using TokenCheck = std::function<bool(const std::string& user, const std::string& token)>;

  MsgServer();
  MsgServer(const MsgServer&) = delete;
  MsgServer& operator=(const MsgServer&) = delete;
  ~MsgServer() override;

  // Keeps queues, accepted uploads and ids in a SQLite file in `folder`
  // and takes up what an earlier server left there; call before start.
  // False when the folder cannot be used.
  bool openDataFolder(const std::string& folder);

  // Listens on the address (numeric IPv4 or IPv6) and port (0: any free).
  bool start(const std::string& address = "127.0.0.1", int port = 0);
  void stop();
  int port() const { return port_; }

  // Without a check every login is refused.
  void setTokenCheck(TokenCheck check);
  void setLoginScript(LoginScript script);
  // With it, a user logs in on one device at a time, as the service's own
  // server has it: a login of a user whose earlier login's connection is
  // still open ends that one with the other-device notice (a STATISTIC item
  // sent on it alone). Off by default: engine tests log one user in from
  // several clients at once.
  void setOneLoginPerUser(bool one);
  void setClockSkewMs(int64_t skew);
  void setPageSize(int size);
  void setUploadHandler(int ns, std::shared_ptr<UploadHandler> handler);
  // The longest frame the connections take, from now on (kMaxFrameBytes by
  // default); a longer one ends the connection, as the frame of a broken
  // peer: being unreadable, it cannot be answered.
  void setFrameLimit(uint32_t bytes);
  // The server's own limit on a chat item's body (none by default): a longer
  // one is refused with kMessageTooLargeReason, answered like any refusal.
  void setMessageLimit(size_t bytes);

  void addFault(FaultRule rule);
  // Sends every held acknowledgement and result event.
  void releaseHeld();

  // Queue an item for the user (with a NOTICE when online).
  void enqueue(const std::string& user, velquo::pb::Meta meta);
  // Queue many items at once, with one NOTICE after the last.
  void enqueueAll(const std::string& user, std::vector<velquo::pb::Meta> metas);
  // The removed-user (1) or other-device (2) notice, as a STATISTIC item.
  void sendStatistic(const std::string& user, int operation);
  // Raw bytes straight onto the user's connection (garbage, oversize).
  bool sendRaw(const std::string& user, const std::string& bytes);
  void closeUser(const std::string& user);
  void resetUser(const std::string& user);

  void createChatroom(const std::string& id, const std::string& owner);
  // A group or room whose members have joined already.
  void seedMuc(const std::string& id, bool chatroom, const std::string& owner,
               const std::set<std::string>& members);
  std::optional<Muc> muc(const std::string& id) const;
  Roster roster(const std::string& user) const;
  size_t queueSize(const std::string& user) const;
  bool online(const std::string& user) const;

  std::vector<ReceivedFrame> received() const;
  size_t receivedCount() const;
  // Frames of one command the server received from the user.
  size_t receivedCount(const std::string& user, int command) const;
  // Waits until `condition` holds, re-checking whenever a frame arrives or a
  // connection closes; false after `timeoutMs`. The condition may call the
  // server's accessors. Each such change also wakes the main run loop, so a
  // test serving that loop re-checks its own conditions on the server.
  bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

 private:
  struct Outgoing {
    std::shared_ptr<ServerConnection> connection;
    velquo::protocol::WireHolder<velquo::pb::MSync> frame;
    uint32_t compression;  // as negotiated when the frame was queued
  };
  struct HeldResult {
    std::string user;
    velquo::protocol::WireHolder<velquo::pb::Meta> meta;
  };

  // ServerContext
  void deliver(const std::string& user, velquo::pb::Meta meta) override;
  void deliverResult(const std::string& user, velquo::pb::Meta meta) override;
  uint64_t serverTimeMs() const override;
  uint64_t nextServerId() override;

  void acceptLoop();
  void onFrame(ServerConnection& connection, const velquo::pb::MSync& frame, bool compressed,
               bool valid);
  void onClosed(ServerConnection& connection);
  void handleLogin(const std::shared_ptr<ServerConnection>& connection, const velquo::pb::MSync& frame);
  // Tells the connection of `user`'s earlier login that the user logged in
  // elsewhere; the client then ends it.
  void endLoginElsewhere(const std::shared_ptr<ServerConnection>& earlier, const std::string& user);
  void handleUnread(const std::shared_ptr<ServerConnection>& connection);
  void handleSync(const std::shared_ptr<ServerConnection>& connection, const velquo::pb::MSync& frame);
  void handleUpload(const std::shared_ptr<ServerConnection>& connection, const velquo::pb::Meta& meta);
  void queueFrame(const std::shared_ptr<ServerConnection>& connection, velquo::pb::MSync_Command command,
                  const std::string& payload);
  void flush();
  std::shared_ptr<ServerConnection> connectionOf(const std::string& user) const;
  std::shared_ptr<ServerConnection> find(const ServerConnection& connection) const;
  velquo::pb::JID queueOf(const std::string& user) const;
  void notifyWaiters();

  mutable std::mutex mutex_;
  supporttest::Changes changes_;
  std::vector<Outgoing> outbox_;  // sent after the lock is let go
  std::vector<Outgoing> heldAcks_;
  std::vector<HeldResult> heldResults_;

  std::vector<std::shared_ptr<ServerConnection>> connections_;
  std::map<std::string, std::shared_ptr<ServerConnection>> online_;
  std::map<std::string, velquo::protocol::WireHolder<velquo::pb::JID>> userJids_;
  std::vector<ReceivedFrame> received_;

  TokenCheck tokenCheck_;
  LoginScript loginScript_;
  bool oneLoginPerUser_ = false;
  int64_t clockSkewMs_ = 0;
  size_t messageLimit_ = SIZE_MAX;
  uint32_t frameLimit_ = kMaxFrameBytes;
  uint64_t nextServerId_ = 1000000;

  ServerJournal journal_;
  QueueStore queues_;
  FaultInjector faults_;
  std::shared_ptr<MucState> mucs_;
  std::shared_ptr<RosterState> rosters_;
  std::shared_ptr<ChatRouter> chats_;
  std::map<int, std::shared_ptr<UploadHandler>> handlers_;

  uint64_t lastConnectionSerial_ = 0;  // acceptor thread only
  int listenSocket_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
};

}  // namespace msgserver
