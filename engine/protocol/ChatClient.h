#pragma once
// ChatClient: the engine's one link to its chat server. Owns the TCP
// connection, the frame parser and the zlib compressor; logs in with the
// provision frame, reads the named queues when the server says they hold
// items, uploads queue items and routes each acknowledgement to the object
// that filed it, keeps the heartbeat and the clock offset, and hands every
// delivered item to the handlers registered for its kind.
//
// The client has no thread of its own. Thread safety: connect, recv and
// disconnect are driven by the session; senders (sendSync, sendRoster,
// sendPing) may run on any thread; registries may change from any thread.
// On every connection the login frame is the first frame written: the write
// lock makes "logged in on this connection" and the write of a frame one
// step, so a frame is written only after the connection's login answer and
// with the compression that answer negotiated; anything sent meanwhile is
// refused (the sender hears false) rather than queued.
// Handlers are called with the client's matching lock held (the listener
// set's own lock, pending-ack lock, MUC map lock); all locks are recursive, so
// a handler may call back into the client on the same thread (and add or
// remove handlers), but it must not wait for another thread that registers
// or removes a handler.
// A connection lost by a failed write is told to the listeners by the next
// receive step, not by the writer: the writer holds the write lock, and the
// listeners' reaction (stopping the receive loop, which disconnects) takes
// it again on the receiving thread, in the other order to the listener set's lock.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/protocol/ChatClientHandlers.h"
#include "engine/protocol/CommandHandler.h"
#include "engine/protocol/Compression.h"
#include "engine/protocol/ConnectionBase.h"
#include "engine/protocol/JID.h"
#include "engine/protocol/LogSink.h"
#include "engine/protocol/Meta.h"
#include "engine/protocol/Mutex.h"
#include "engine/protocol/MUCBody.h"
#include "engine/protocol/Parser.h"
#include "engine/protocol/Provision.h"
#include "engine/protocol/RosterBody.h"
#include "engine/runtime/VQSTL.h"

namespace velquo::protocol {

class MUC;
class MSync;

// Below this response time (ms) an UNREAD answer always sets the clock
// offset; below the second only while no offset was measured yet.
inline constexpr int64_t kClockOffsetGoodRttMs = 200;
inline constexpr int64_t kClockOffsetFirstRttMs = 400;
// Login answer codes the client acts on.
inline constexpr int kStatusLoginRefused = 2;
inline constexpr int kStatusRedirect = 5;
// Prefix of the login's auth text in front of the access token.
inline constexpr char kAuthTokenPrefix[] = "$t$";

class ChatClient : public ConnectionDataHandler, public CommandHandler {
 public:
  ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;
  ~ChatClient() override;

  // --- identity and server ---
  void setCredentials(const JID& jid, const std::string& auth);
  void setServer(const std::string& host, int port);
  // An engine option kept for the frame builders; no wire field carries it.
  void setMsyncOption(int option) { msyncOption_ = option; }
  Provision& provision() { return provision_; }
  LogSink& logSink() { return logSink_; }
  void addConnectionListener(ConnectionListener* listener);
  void removeConnectionListener(ConnectionListener* listener);

  // --- connection control ---
  // False with an empty host or when the connect failed (the listeners
  // heard the reason); true when connected or already connecting.
  bool connect(bool block, int timeoutSeconds);
  void disconnect(int reason);
  // One receive step; 15 when there is no live connection. A connection a
  // write lost since the last step is told to the listeners here, and its
  // reason returned.
  int recv(int timeoutMicroseconds);
  // Ends the receive step in progress at once (any thread), so work queued
  // behind the reading thread does not wait out the step's time.
  void wakeReceive();
  void sendPing();
  // Local clock minus server clock in ms; 0 while not measured.
  int64_t timeOffset() const;
  // True from the login answer until the connection ends (cleared before
  // the socket closes).
  bool isLoggedIn() const { return loggedIn_.load(); }

  // --- sending ---
  // Uploads one queue item; with a handler, files {handler, value, remove}
  // under the item's id first (replacing an entry of the same id). False
  // when no logged-in connection took the frame.
  bool sendSync(const Meta& meta, SyncTrackHandler* handler, int value, bool removeWhenAnswered);
  // As sendSync, but writes the item at most once per connection: `session`
  // names the logged-in connection it was last written on (0: none) and is
  // set to the current one. True when the item is on the current connection
  // (written now or before); false when there is no logged-in connection.
  bool sendSyncOnce(const Meta& meta, SyncTrackHandler* handler, int value, bool removeWhenAnswered,
                    uint64_t& session);
  void sendRoster(const std::vector<JID>& tos, RosterOperation operation, const std::string& reason,
                  SyncTrackHandler* handler, int value, bool biDirection, bool removeWhenAnswered);
  void removeSyncTrackHandler(SyncTrackHandler* handler);

  // --- registries (null is ignored; a handler is registered once) ---
  void addChatHandler(ChatHandler* handler);
  void removeChatHandler(ChatHandler* handler);
  void addRosterEventHandler(RosterEventHandler* handler);
  void removeRosterEventHandler(RosterEventHandler* handler);
  void addMucEventHandler(MucEventHandler* handler);
  void removeMucEventHandler(MucEventHandler* handler);
  // Keyed by the MUC JID's name; the newest MUC of a name wins.
  void addMUC(MUC* muc);
  void removeMUC(MUC* muc);

  // --- ConnectionDataHandler ---
  void handleReceivedData(ConnectionBase* connection, const std::string& data) override;
  void handleConnect(ConnectionBase* connection) override;
  void handleDisconnect(ConnectionBase* connection, int reason) override;

  // --- CommandHandler ---
  void handleSync(const SyncDL& answer) override;
  void handleUnread(const UnreadDL& answer) override;
  void handleNotice(const Notice& notice) override;
  void handleProvision(const Provision& answer) override;
  void handleParseError() override;
  void logReceived(const std::string& text) override;
  void logReceivedLater(std::function<std::string()> compose) override;
  bool wantsReceivedLog() const override;

 private:
  struct PendingAck {
    SyncTrackHandler* handler;
    int value;
    bool removeWhenAnswered;
  };

  void log(int level, const std::string& text) const;
  // Logs "SEND:" with the frame's text (built only when someone reads it),
  // then frames and writes it; true when every byte was written.
  bool sendFrame(MSync& frame, const BaseNode& payload);
  // Frames the request with the negotiated compression and writes it, only
  // while logged in on the current connection.
  template <typename Request>
  bool sendLoggedIn(const Request& request);
  void sendUnread();
  void syncQueue(const JID& queue, uint64_t key);
  void redirect(const Status& status);
  void notifyDisconnect(int reason);
  void handleStatistic(int operation);
  void notifyChatEvent(const std::vector<std::unique_ptr<Message>>& batch);
  void notifyMucEvent(const pb::Meta& wire);
  void notifyRosterEvent(const pb::Meta& wire);

  // Made with the client so senders never see it appear; reused by every
  // connect.
  std::unique_ptr<ConnectionBase> connection_;
  CompressionZlib compression_;
  JID jid_;
  std::string auth_;
  std::string host_;
  int port_ = -1;
  LogSink logSink_;
  // Held while a frame is written and while the connection's login state
  // changes (login frame, login answer, disconnect).
  Mutex writeLock_;
  std::atomic<bool> loggedIn_{false};
  // True while a frame is written (under the write lock).
  bool writing_ = false;
  // Why a write lost the connection, until a receive step tells it; 0 for
  // none. Under the write lock.
  int unreportedDisconnect_ = 0;
  // Counts logged-in connections; the current one's number while logged in.
  uint64_t session_ = 0;
  int msyncOption_ = 0;
  Provision provision_;
  // The current connection's negotiated compression; 0 until its login answer.
  std::atomic<int> compressType_{0};
  Parser parser_;

  Mutex pendingAckLock_;
  std::map<uint64_t, PendingAck> pendingAcks_;
  // Each listener set has its own recursive lock, held while it calls out.
  VQSet<ConnectionListener*> connectionListeners_;
  VQSet<ChatHandler*> chatHandlers_;
  VQSet<RosterEventHandler*> rosterHandlers_;
  VQSet<MucEventHandler*> mucEventHandlers_;
  Mutex mucLock_;
  std::map<std::string, MUC*> mucs_;
  Mutex syncingLock_;
  std::map<std::string, double> syncingQueues_;  // bare queue JID -> monotonic seconds of last read
  // Queues whose notice came while they were being read.
  std::set<std::string> noticedWhileSyncing_;
  mutable Mutex pingLock_;
  int64_t lastPingMs_ = 0;  // monotonic
  int64_t clockOffsetMs_ = 0;
};

}  // namespace velquo::protocol
