/*
 * Runs the client side of one chat connection: it logs in, pulls queued items page by page and
 * hands them to registered handlers. Received bytes go through the parser, and the decoded answers
 * come back to the handle methods, which notify listeners or send the next request. A connection
 * begins with handleConnect writing the login frame; a good answer in handleProvision lets other
 * frames through and sends the first unread request. Unread answers and notices lead to syncQueue,
 * whose answers reach handleSync. The write lock ties login state to writing, while
 * acknowledgements, MUCs, queue reads and ping times have their own locks.
 */
#include "engine/protocol/ChatClient.h"

#include <cstdlib>
#include <utility>

#include "engine/protocol/MSync.h"
#include "engine/protocol/MUC.h"
#include "engine/protocol/MessageBody.h"
#include "engine/protocol/Statistics.h"
#include "engine/protocol/Sync.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/statisticsbody.pb.h"
#include "engine/runtime/VQListenerSet.h"
#include "engine/runtime/VQTunables.h"
#include "platform/foundation/Clock.h"

namespace velquo::protocol {
namespace {

// The wall time, against which the server's clock offset is kept.
int64_t wallMs() { return static_cast<int64_t>(foundation::Clock::current() * 1000.0); }
// The monotonic reading, for the ping's round trip.
int64_t monotonicMs() { return static_cast<int64_t>(foundation::Clock::monotonic() * 1000.0); }

std::string receivedLine(const std::string& frameText) { return "RECV:\n" + frameText + "\n"; }

}  // namespace

// The connection is declared before the log sink and so is built first; its handler and sink are
// attached in the body, once every member exists.
ChatClient::ChatClient() : connection_(ConnectionBase::create(0)), parser_(this, &logSink_) {
  connection_->setDataHandler(this);
  connection_->setLogSink(&logSink_);
}

// Members are destroyed in reverse order of declaration, so without the explicit reset the
// connection would outlive the parser, locks and listener sets that its callbacks use.
ChatClient::~ChatClient() {
  // The connection goes first: it closes the socket.
  connection_.reset();
}

void ChatClient::log(int level, const std::string& text) const {
  logSink_.log(level, kLogAreaClient, text);
}

// Takes effect with the next login frame, which handleConnect builds from these values. The JID
// also decides in notifyMucEvent which events are the user's own.
void ChatClient::setCredentials(const JID& jid, const std::string& auth) {
  jid_ = jid;
  auth_ = auth;
}

void ChatClient::setServer(const std::string& host, int port) {
  host_ = host;
  port_ = port;
}

void ChatClient::addConnectionListener(ConnectionListener* listener) { addListenerTo(connectionListeners_, listener); }

void ChatClient::removeConnectionListener(ConnectionListener* listener) { removeListenerFrom(connectionListeners_, listener); }

void ChatClient::addChatHandler(ChatHandler* handler) { addListenerTo(chatHandlers_, handler); }

void ChatClient::removeChatHandler(ChatHandler* handler) { removeListenerFrom(chatHandlers_, handler); }

void ChatClient::addRosterEventHandler(RosterEventHandler* handler) { addListenerTo(rosterHandlers_, handler); }

void ChatClient::removeRosterEventHandler(RosterEventHandler* handler) { removeListenerFrom(rosterHandlers_, handler); }

void ChatClient::addMucEventHandler(MucEventHandler* handler) { addListenerTo(mucEventHandlers_, handler); }

void ChatClient::removeMucEventHandler(MucEventHandler* handler) { removeListenerFrom(mucEventHandlers_, handler); }

void ChatClient::addMUC(MUC* muc) {
  if (muc == nullptr) return;
  MutexGuard guard(mucLock_);
  // The map holds plain pointers and does not own them, so a MUC has to be removed before it is
  // destroyed.
  mucs_[muc->jid().name()] = muc;
}

void ChatClient::removeMUC(MUC* muc) {
  if (muc == nullptr) return;
  MutexGuard guard(mucLock_);
  mucs_.erase(muc->jid().name());
}

// --- connection control ---

bool ChatClient::connect(bool block, int timeoutSeconds) {
  log(kLogDebug, "ChatClient::connect() ");
  if (host_.empty()) return false;
  if (connection_->state() == kStateConnecting || connection_->state() == kStateConnected) return true;
  connection_->setServer(host_, port_);
  if (connection_->connect(timeoutSeconds) != 0) return false;
  // With block set, receive() runs on the calling thread before this returns, and its outcome is
  // not passed on.
  if (block) connection_->receive();
  return true;
}

void ChatClient::disconnect(int reason) {
  log(kLogDebug, "ChatClient::disconnect()");
  // A requested disconnect takes the same path as a loss, so the login state, compression and
  // queue reads are reset alike; only kReasonOwnDisconnect keeps the listeners from being told.
  handleDisconnect(connection_.get(), reason);
}

int ChatClient::recv(int timeoutMicroseconds) {
  if (connection_->state() != kStateDisconnected) {
    const int result = connection_->recv(timeoutMicroseconds);
    // "Not connected" is not returned yet: a write on another thread may have lost the connection,
    // and the code below then reports that reason instead.
    if (result != kReasonNotConnected) return result;
  }
  int reason = 0;
  {
    // A write that is losing the connection has closed it already but holds
    // the write lock until its reason is stored.
    MutexGuard guard(writeLock_);
    // Taking the reason and zeroing it in one locked step means that a loss is told once, however
    // many receive steps follow.
    reason = std::exchange(unreportedDisconnect_, 0);
  }
  if (reason == 0) return kReasonNotConnected;
  notifyDisconnect(reason);
  return reason;
}

void ChatClient::wakeReceive() { connection_->wakeReceive(); }

int64_t ChatClient::timeOffset() const {
  MutexGuard guard(pingLock_);
  return clockOffsetMs_;
}

// --- sending ---

bool ChatClient::sendFrame(MSync& frame, const BaseNode& payload) {
  // The payload's text is costly to build, so it is made only when the sink wants this level.
  if (logSink_.wants(kLogInfo, kLogAreaClient)) {
    log(kLogInfo, "SEND:\n" + frame.debugText(payload.toString()) + "\n");
  }
  // If the write fails and handleDisconnect runs inside send, this flag tells it that the loss
  // came from a writer, and it stores the reason instead of calling the listeners.
  writing_ = true;
  const bool sent = connection_->send(frame.serializeFrame(&compression_));
  writing_ = false;
  return sent;
}

template <typename Request>
bool ChatClient::sendLoggedIn(const Request& request) {
  // The login check and the write share one hold of the lock, so the connection cannot be replaced
  // between them and the compression read below belongs to the connection written to.
  MutexGuard guard(writeLock_);
  if (!loggedIn_.load()) {
    log(kLogDebug, "frame not sent: not logged in on a connection");
    return false;
  }
  MSync frame(request, compressType_.load());
  return sendFrame(frame, request);
}

void ChatClient::sendUnread() {
  const UnreadUL request;
  {
    MutexGuard guard(pingLock_);
    // Stamped before the write, so that the round trip measured in handleUnread covers sending as
    // well. The ping lock is released before the write lock is taken.
    lastPingMs_ = monotonicMs();
  }
  sendLoggedIn(request);
}

void ChatClient::sendPing() {
  log(kLogDebug, "sendPing");
  sendUnread();
}

bool ChatClient::sendSync(const Meta& meta, SyncTrackHandler* handler, int value,
                          bool removeWhenAnswered) {
  // A session number is at least 1 once logged in, so 0 never matches and the item is written on
  // each call.
  uint64_t none = 0;
  return sendSyncOnce(meta, handler, value, removeWhenAnswered, none);
}

bool ChatClient::sendSyncOnce(const Meta& meta, SyncTrackHandler* handler, int value,
                              bool removeWhenAnswered, uint64_t& session) {
  // Held across the whole method, and taken again by sendLoggedIn, so session_ still names the
  // connection that the item is written on.
  MutexGuard guard(writeLock_);
  if (!loggedIn_.load()) return false;
  // Example: with session_ at 3, a caller holding 2 gets the item written and its number set to 3;
  // calling again with 3 returns true without a second write.
  if (session == session_) return true;
  if (handler != nullptr) {
    MutexGuard pendingGuard(pendingAckLock_);
    // Filed before the write, because the answer may arrive on the receiving thread before the
    // write call has returned. If the write fails, the entry stays until a retry replaces it or
    // the handler is removed.
    pendingAcks_[meta.id()] = PendingAck{handler, value, removeWhenAnswered};
  }
  if (!sendLoggedIn(SyncUL(meta))) return false;
  session = session_;
  return true;
}

void ChatClient::sendRoster(const std::vector<JID>& tos, RosterOperation operation,
                            const std::string& reason, SyncTrackHandler* handler, int value,
                            bool biDirection, bool removeWhenAnswered) {
  auto body = std::make_unique<RosterBody>();
  body->setOperation(operation);
  body->setReason(reason);
  body->setBiDirection(biDirection);
  const RosterMeta meta(tos, std::move(body));
  sendSync(meta, handler, value, removeWhenAnswered);
}

void ChatClient::removeSyncTrackHandler(SyncTrackHandler* handler) {
  // handleSync holds this lock while it calls a handler, so a removal from another thread waits
  // for that call to end, and no acknowledgement reaches the handler after this returns unless it
  // is filed again.
  MutexGuard guard(pendingAckLock_);
  std::erase_if(pendingAcks_, [handler](const auto& entry) { return entry.second.handler == handler; });
}

// Asks for a queue's items. Key 0 starts a read and is throttled per queue; any other key
// continues a read and always goes out, or the remaining pages would never come. With a throttle
// of 1000 ms, a notice 300 ms after the last request is only noted, and handleSync asks again at
// the read's last page.
void ChatClient::syncQueue(const JID& queue, uint64_t key) {
  const std::string name = queue.bare();
  const double now = foundation::Clock::monotonic();
  const double throttleSeconds = static_cast<double>(VQTunables::current().syncQueueThrottleMs) / 1000.0;
  {
    MutexGuard guard(syncingLock_);
    const auto it = syncingQueues_.find(name);
    if (it != syncingQueues_.end() && key == 0 && now - it->second < throttleSeconds) {
      // The read under way may have been cut before this notice's item
      // arrived: its end asks once more.
      noticedWhileSyncing_.insert(name);
      return;
    }
    syncingQueues_[name] = now;
  }
  sendLoggedIn(SyncUL(queue, key));
}

// --- ConnectionDataHandler ---

void ChatClient::handleReceivedData(ConnectionBase* /*connection*/, const std::string& data) {
  // The parser was given this client at construction. The compressor is passed in because its
  // state belongs to the connection, not to one frame.
  parser_.feed(data, &compression_);
}

void ChatClient::handleConnect(ConnectionBase* /*connection*/) {
  MutexGuard guard(writeLock_);
  // A new connection starts plain and logged out, whatever the last one had.
  loggedIn_.store(false);
  compressType_.store(0);
  // A loss of the previous connection not told yet is no news on this one.
  unreportedDisconnect_ = 0;
  // Bytes of an unfinished frame from the last connection must not be joined to the first bytes of
  // this one.
  parser_.clear();
  // The login frame always travels uncompressed; its log line masks the token.
  MSync frame(provision_, jid_, auth_, 0);
  // Calls sendFrame directly, because sendLoggedIn refuses everything until the answer to this
  // very frame has come.
  sendFrame(frame, provision_);
}

// Ends the connection in a fixed order: senders are shut out under the write lock, then the socket
// is closed and the compressor reset, and the listeners hear of it last. A loss found while
// reading is told from here; one found by a write is left for recv.
void ChatClient::handleDisconnect(ConnectionBase* /*connection*/, int reason) {
  const bool told = reason != kReasonOwnDisconnect;
  bool byWrite = false;
  {
    // Waits for a frame being written; none follows on this connection.
    // Held here, the flag can only be this thread's own write failing.
    MutexGuard guard(writeLock_);
    loggedIn_.store(false);
    compressType_.store(0);
    byWrite = writing_;
    // Told now (or known to the owner): a loss a write left untold is this one.
    unreportedDisconnect_ = byWrite && told ? reason : 0;
  }
  connection_->disconnect();
  connection_->cleanup();
  compression_.cleanup();
  log(kLogError, "handleDisconnect:" + std::to_string(reason));
  // A write's loss is told by the receive step its close just woke.
  if (told && !byWrite) notifyDisconnect(reason);
  MutexGuard guard(syncingLock_);
  // Reads under way will not be answered any more. Left in place, their times could throttle the
  // first reads on the next connection.
  syncingQueues_.clear();
  noticedWhileSyncing_.clear();
}

void ChatClient::notifyDisconnect(int reason) {
  notifyListeners(connectionListeners_, [reason](ConnectionListener& listener) { listener.onDisConnect(reason); });
}

// --- CommandHandler ---

void ChatClient::logReceived(const std::string& text) { log(kLogInfo, receivedLine(text)); }

void ChatClient::logReceivedLater(std::function<std::string()> compose) {
  logSink_.logLater(kLogInfo, kLogAreaClient,
                    [compose = std::move(compose)] { return receivedLine(compose()); });
}

bool ChatClient::wantsReceivedLog() const { return logSink_.wants(kLogInfo, kLogAreaClient); }

void ChatClient::handleParseError() {
  // After a broken frame the start of the next one is unknown, so the connection is given up like
  // a lost one.
  handleDisconnect(connection_.get(), kReasonSocketError);
}

void ChatClient::handleProvision(const Provision& answer) {
  const Status* status = answer.status();
  if (status != nullptr && status->errorCode() != 0) {
    if (status->errorCode() == kStatusRedirect) {
      redirect(*status);
    } else if (status->errorCode() == kStatusLoginRefused) {
      disconnect(kReasonLoginRefused);
    }
    // Any error leaves the client logged out; codes other than the two above change nothing else.
    return;
  }
  {
    // Logged in, with the negotiated compression, before any listener hears
    // of it: a sender woken by the connect finds the connection usable.
    MutexGuard guard(writeLock_);
    // A repeated login answer must not count a new session, which would make sendSyncOnce write
    // its items again on the same connection.
    if (loggedIn_.load()) return;
    // Kept in the provision too, which is the payload of the next login frame.
    provision_.setCompressType(answer.firstCompressType());
    compressType_.store(answer.firstCompressType());
    ++session_;
    loggedIn_.store(true);
  }
  notifyListeners(connectionListeners_, [](ConnectionListener& listener) { listener.onConnect(); });
  // Sent after onConnect, so listeners have heard of the login before this request can bring in
  // any items.
  sendUnread();
}

void ChatClient::handleUnread(const UnreadDL& answer) {
  if (answer.timestamp() > 0) {
    MutexGuard guard(pingLock_);
    const int64_t rtt = monotonicMs() - lastPingMs_;
    if (rtt < kClockOffsetGoodRttMs || (rtt < kClockOffsetFirstRttMs && clockOffsetMs_ == 0)) {
      // Takes the server's stamp as made halfway through the round trip. With a wall time of
      // 10000, a stamp of 9000 and a round trip of 100, the offset is 10000 - 9000 - 50 = 950. A
      // slow answer would make that guess poor, hence the limits above.
      clockOffsetMs_ = wallMs() - static_cast<int64_t>(answer.timestamp()) - rtt / 2;
    }
  }
  const Status* status = answer.status();
  if (status != nullptr && status->errorCode() != 0) {
    if (status->errorCode() == kStatusRedirect) {
      if (loggedIn_.load()) notifyListeners(connectionListeners_, [](ConnectionListener& listener) { listener.onPong(); });
      redirect(*status);
    }
    return;
  }
  for (int i = 0; i < answer.unreadCount(); ++i) {
    // Key 0 starts at the head of each queue the server lists and goes through the same throttle
    // as a notice.
    syncQueue(MetaQueue(answer.unreadAt(i)).queue(), 0);
  }
  if (answer.unreadCount() == 0) log(kLogDebug, "NO unread queue, an response for ping?");
  if (loggedIn_.load()) notifyListeners(connectionListeners_, [](ConnectionListener& listener) { listener.onPong(); });
}

void ChatClient::handleNotice(const Notice& notice) { syncQueue(notice.queue(), 0); }

void ChatClient::handleSync(const SyncDL& answer) {
  log(kLogInfo, "ChatClient::handleSync begin");
  // A meta id marks the answer to an upload; without one, the frame is a page of a queue.
  if (answer.metaId() != 0) {
    {
      MutexGuard guard(pendingAckLock_);
      const auto it = pendingAcks_.find(answer.metaId());
      if (it != pendingAcks_.end() && it->second.handler != nullptr) {
        // Copied, because the handler may erase the map entry during the call. The sign of the
        // value filed with the item picks the callback: negative for handleSyncAck, zero or above
        // for handleOperationAck.
        const PendingAck pending = it->second;
        if (pending.value < 0) {
          pending.handler->handleSyncAck(answer, pending.value);
        } else {
          pending.handler->handleOperationAck(answer, pending.value);
        }
        // The handler may have removed itself (and this entry) meanwhile.
        if (pending.removeWhenAnswered) pendingAcks_.erase(answer.metaId());
      }
    }
    log(kLogInfo, "ChatClient::handleSync complete: response");
    return;
  }
  const JID queue(answer.queue());
  // The next page is requested before this one is delivered, so slow handlers do not hold up the
  // read.
  if (answer.nextKey() != 0) syncQueue(queue, answer.nextKey());
  std::vector<std::unique_ptr<Message>> batch;
  for (int i = 0; i < answer.metasCount(); ++i) {
    const pb::Meta& item = answer.metaAt(i);
    if (!item.has_ns()) continue;
    switch (item.ns()) {
      case pb::Meta::STATISTIC:
        handleStatistic(Statistics(item).operation());
        break;
      case pb::Meta::CHAT:
        // Chat items are collected and delivered in one call after the loop, while the other kinds
        // go out at once; within a page, MUC and roster events therefore reach their handlers
        // before the messages.
        batch.push_back(std::make_unique<Message>(item));
        break;
      case pb::Meta::MUC:
        notifyMucEvent(item);
        break;
      case pb::Meta::ROSTER:
        notifyRosterEvent(item);
        break;
      default:
        break;
    }
  }
  if (!batch.empty()) notifyChatEvent(batch);
  if (answer.isLast()) {
    bool again = false;
    {
      MutexGuard guard(syncingLock_);
      // Erased before asking again, otherwise syncQueue would find the old time and throttle the
      // request.
      syncingQueues_.erase(queue.bare());
      again = noticedWhileSyncing_.erase(queue.bare()) != 0;
    }
    if (again) syncQueue(queue, 0);
  }
  log(kLogInfo, "ChatClient::handleSync complete");
}

void ChatClient::handleStatistic(int operation) {
  log(kLogInfo, "ChatClient::handleStatistic begin");
  if (operation == pb::StatisticsBody::USER_REMOVED) disconnect(kReasonUserRemoved);
  if (operation == pb::StatisticsBody::USER_LOGIN_ANOTHER_DEVICE) disconnect(kReasonOtherDevice);
  log(kLogInfo, "ChatClient::handleStatistic complete");
}

void ChatClient::notifyChatEvent(const std::vector<std::unique_ptr<Message>>& batch) {
  log(kLogInfo, "ChatClient::notifyChatEvent begin");
  // The batch owns the messages and ends with handleSync; handlers see it as const and must copy
  // whatever they want to keep.
  notifyListeners(chatHandlers_, [&batch](ChatHandler& handler) { handler.handleReceivedMessages(batch); });
  log(kLogInfo, "ChatClient::notifyChatEvent complete");
}

void ChatClient::notifyMucEvent(const pb::Meta& wire) {
  log(kLogInfo, "ChatClient::notifyMucEvent begin");
  const MUCMeta meta(wire);
  const MUCBody* body = meta.body();
  if (body == nullptr) {
    log(kLogInfo, "ChatClient::notifyMucEvent complete: invalid body");
    return;
  }
  // An event caused by the user's own account may be the result of an operation on a registered
  // MUC. That object is asked first, and a non-zero return consumes the event; otherwise it goes
  // to the general handlers like anyone else's.
  if (body->from().name() == jid_.name()) {
    MutexGuard guard(mucLock_);
    const auto it = mucs_.find(body->mucId().name());
    if (it != mucs_.end() && it->second->handleEvent(*body) != 0) {
      log(kLogInfo, "ChatClient::notifyMucEvent complete: operation result");
      return;
    }
  }
  notifyListeners(mucEventHandlers_, [body](MucEventHandler& handler) { handler.handleMucEvent(*body); });
  log(kLogInfo, "ChatClient::notifyMucEvent complete");
}

void ChatClient::notifyRosterEvent(const pb::Meta& wire) {
  const RosterMeta meta(wire);
  const RosterBody* body = meta.body();
  // The body belongs to the local meta, so the pointer given to the handlers below is valid only
  // during the call.
  if (body == nullptr) return;
  const std::string statusText =
      body->status() != nullptr
          ? "RosterEvent: status code: " + std::to_string(body->status()->errorCode()) + "\n"
          : "RosterEvent: \n";
  log(kLogInfo, statusText + body->toString());
  const JID from = body->from();
  notifyListeners(rosterHandlers_, [body, &from](RosterEventHandler& handler) {
    handler.handleRosterEvent(static_cast<RosterOperation>(body->operation()), from, body->reason(),
                              body->rosterVersion());
  });
  log(kLogInfo, "ChatClient::notifyRosterEvent complete");
}

// Picks one of the offered servers at random, closes the connection and passes host and port to
// the listeners; connecting there is left to them.
void ChatClient::redirect(const Status& status) {
  const int count = status.redirectInfoCount();
  // With no server offered the connection is left as it is; this also keeps the modulo below from
  // dividing by zero.
  if (count == 0) return;
  std::srand(static_cast<unsigned>(foundation::Clock::current()));
  const Status::RedirectInfo chosen = status.redirectInfoAt(std::rand() % count);
  connection_->disconnect();
  notifyListeners(connectionListeners_,
                  [&chosen](ConnectionListener& listener) { listener.onRedirect(chosen.host, chosen.port); });
}

}  // namespace velquo::protocol
