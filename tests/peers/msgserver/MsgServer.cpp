/*
 * Runs a messaging server on one listening socket. An acceptor thread makes a ServerConnection for
 * each client, whose frames come back through onFrame(), which logs them, dispatches by command
 * and collects the answers in the outbox. The connections' callbacks and the test's calls share
 * queues, logins and faults under mutex_; flush() does the sending after that lock is released. An
 * upload passes the fault rules first, then goes to the handler registered for its namespace,
 * which hands copies back through deliver().
 */
#include "tests/peers/msgserver/MsgServer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "engine/protocol/generated/jid.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"
#include "engine/protocol/generated/rosterbody.pb.h"
#include "engine/protocol/generated/statisticsbody.pb.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace msgserver {
namespace {

using velquo::pb::Meta;
using velquo::pb::MSync;

// Backlog of the listening socket.
constexpr int kListenBacklog = 64;
// The server id counter's name in the journal.
constexpr char kServerIdCounter[] = "server_id";

// The MUC or roster operation of an uploaded item, for fault matching.
int operationOf(const Meta& meta) {
  // A body that does not parse or names no operation ends at kAnyValue, so only rules that leave
  // the operation open can match it.
  if (meta.ns() == Meta::MUC) {
    velquo::pb::MUCBody body;
    if (body.ParseFromString(meta.payload()) && body.has_operation()) return body.operation();
  } else if (meta.ns() == Meta::ROSTER) {
    velquo::pb::RosterBody body;
    if (body.ParseFromString(meta.payload()) && body.has_operation()) return body.operation();
  }
  return kAnyValue;
}

}  // namespace

// The login answer announces the same number that setCompression() receives, so the constant and
// the protocol's value must not drift apart.
static_assert(kZlibCompression == velquo::pb::Provision::COMPRESS_ZLIB);

ReceivedFrame::ReceivedFrame(std::string fromUser, const MSync& received, bool wasCompressed, bool parsed,
                             uint64_t onConnection)
    : user(std::move(fromUser)),
      frame(received),
      compressed(wasCompressed),
      valid(parsed),
      connection(onConnection) {}
ReceivedFrame::ReceivedFrame(const ReceivedFrame& other) = default;
ReceivedFrame& ReceivedFrame::operator=(const ReceivedFrame& other) = default;
ReceivedFrame::~ReceivedFrame() = default;

// The router keeps references to the other two states, so the class must declare mucs_ and
// rosters_ before chats_: members are initialised in declaration order, not in the order written
// here.
MsgServer::MsgServer()
    : mucs_(std::make_shared<MucState>()),
      rosters_(std::make_shared<RosterState>()),
      chats_(std::make_shared<ChatRouter>(*mucs_, *rosters_)) {
  handlers_[Meta::CHAT] = chats_;
  handlers_[Meta::MUC] = mucs_;
  handlers_[Meta::ROSTER] = rosters_;
}

// Destroying a std::thread that is still joinable would terminate the process, so the acceptor has
// to be joined first.
MsgServer::~MsgServer() { stop(); }

bool MsgServer::openDataFolder(const std::string& folder) {
  std::lock_guard lock(mutex_);
  // On failure nothing has been switched over yet, and queues and chats go on in memory.
  if (!journal_.open(folder)) return false;
  queues_.setJournal(&journal_);
  chats_->setJournal(&journal_);
  // Continues from the saved counter, so that ids given out before a restart are not given out
  // again.
  nextServerId_ = journal_.counter(kServerIdCounter, nextServerId_);
  return true;
}

bool MsgServer::start(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  const int fd = ::socket(found->ai_family, SOCK_STREAM, 0);
  // Without SO_REUSEADDR a restart on the same port could fail while old connections linger in
  // TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  const bool bound = fd >= 0 && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 &&
                     ::listen(fd, kListenBacklog) == 0;
  ::freeaddrinfo(found);
  if (!bound) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  // For port 0 the system picks the port, so the real one is read back from the bound socket;
  // getnameinfo gives it as digits for IPv4 and IPv6 alike.
  sockaddr_storage local{};
  socklen_t length = sizeof(local);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  char service[NI_MAXSERV];
  ::getnameinfo(reinterpret_cast<sockaddr*>(&local), length, nullptr, 0, service, sizeof(service),
                NI_NUMERICSERV);
  port_ = std::stoi(service);
  listenSocket_ = fd;
  // Cleared before the thread starts, because after an earlier stop() the new loop would otherwise
  // end at once.
  stopping_.store(false);
  acceptor_ = std::thread([this] { acceptLoop(); });
  return true;
}

void MsgServer::stop() {
  stopping_.store(true);
  // Joined before the socket closes and the list is emptied, so the loop neither polls a closed
  // descriptor nor adds a connection that nobody would stop.
  if (acceptor_.joinable()) acceptor_.join();
  if (listenSocket_ >= 0) {
    ::close(listenSocket_);
    listenSocket_ = -1;
  }
  std::vector<std::shared_ptr<ServerConnection>> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  // Stopping joins the reader, which may be waiting for mutex_ in onFrame() or onClosed(); doing
  // this under the lock could block for ever.
  for (auto& connection : connections) connection->stop();
  std::lock_guard lock(mutex_);
  // These containers still hold shared pointers to the stopped connections.
  online_.clear();
  heldAcks_.clear();
  outbox_.clear();
}

void MsgServer::acceptLoop() {
  while (!stopping_.load()) {
    pollfd pfd{listenSocket_, POLLIN, 0};
    // The timeout lets the loop notice stopping_ within about kReaderPollMs even if no client ever
    // connects; a failed poll simply goes round again.
    if (::poll(&pfd, 1, kReaderPollMs) <= 0) continue;
    const int fd = ::accept(listenSocket_, nullptr, nullptr);
    if (fd < 0) continue;
    auto connection = std::make_shared<ServerConnection>(
        fd,
        [this](ServerConnection& c, const MSync& frame, bool compressed, bool valid) {
          onFrame(c, frame, compressed, valid);
        },
        [this](ServerConnection& c) { onClosed(c); }, ++lastConnectionSerial_);
    std::vector<std::shared_ptr<ServerConnection>> finished;
    {
      std::lock_guard lock(mutex_);
      // Open connections keep their order at the front and closed ones gather behind them: a, x, b
      // with x closed becomes a, b, x, and x moves to `finished`, to be joined without the lock.
      const auto closed = std::stable_partition(connections_.begin(), connections_.end(),
                                                [](const auto& c) { return !c->closed(); });
      finished.assign(closed, connections_.end());
      connections_.erase(closed, connections_.end());
      // Limit and list entry are set under one lock, so a setFrameLimit() at the same time reaches
      // this connection one way or the other; reading starts only afterwards.
      connection->setMaxFrameBytes(frameLimit_);
      connections_.push_back(connection);
    }
    // Their readers have ended; joining them here keeps a long run lean.
    for (auto& done : finished) done->stop();
    connection->start();
  }
}

void MsgServer::setTokenCheck(TokenCheck check) {
  std::lock_guard lock(mutex_);
  tokenCheck_ = std::move(check);
}

void MsgServer::setLoginScript(LoginScript script) {
  std::lock_guard lock(mutex_);
  loginScript_ = std::move(script);
}

void MsgServer::setOneLoginPerUser(bool one) {
  std::lock_guard lock(mutex_);
  oneLoginPerUser_ = one;
}

void MsgServer::setClockSkewMs(int64_t skew) {
  std::lock_guard lock(mutex_);
  clockSkewMs_ = skew;
}

void MsgServer::setPageSize(int size) {
  std::lock_guard lock(mutex_);
  queues_.setPageSize(size);
}

void MsgServer::setUploadHandler(int ns, std::shared_ptr<UploadHandler> handler) {
  std::lock_guard lock(mutex_);
  handlers_[ns] = std::move(handler);
}

void MsgServer::setFrameLimit(uint32_t bytes) {
  std::lock_guard lock(mutex_);
  frameLimit_ = bytes;
  for (const auto& connection : connections_) connection->setMaxFrameBytes(bytes);
}

void MsgServer::setMessageLimit(size_t bytes) {
  std::lock_guard lock(mutex_);
  messageLimit_ = bytes;
}

void MsgServer::addFault(FaultRule rule) {
  std::lock_guard lock(mutex_);
  faults_.add(std::move(rule));
}

void MsgServer::releaseHeld() {
  {
    std::lock_guard lock(mutex_);
    // Held acknowledgements leave before held results, each group in the order it was held, and
    // each acknowledgement keeps the compression recorded when it was queued.
    for (auto& held : heldAcks_) outbox_.push_back(std::move(held));
    heldAcks_.clear();
    std::vector<HeldResult> results;
    results.swap(heldResults_);
    // Goes to deliver() and not deliverResult(), so a released result cannot be caught by another
    // fault rule.
    for (auto& held : results) deliver(held.user, *held.meta);
  }
  flush();
}

void MsgServer::enqueue(const std::string& user, Meta meta) {
  {
    std::lock_guard lock(mutex_);
    deliver(user, std::move(meta));
  }
  flush();
}

void MsgServer::enqueueAll(const std::string& user, std::vector<Meta> metas) {
  if (metas.empty()) return;
  {
    std::lock_guard lock(mutex_);
    // All but the last are queued silently: three items cause one notice, sent when the whole
    // batch is there to be read. The last one needs back(), hence the early return for an empty
    // list.
    for (size_t i = 0; i + 1 < metas.size(); ++i) queues_.push(user, std::move(metas[i]));
    deliver(user, std::move(metas.back()));
  }
  flush();
}

void MsgServer::sendStatistic(const std::string& user, int operation) {
  velquo::pb::StatisticsBody body;
  body.set_operation(static_cast<velquo::pb::StatisticsBody::Operation>(operation));
  Meta meta;
  meta.set_ns(Meta::STATISTIC);
  meta.set_payload(body.SerializeAsString());
  {
    // The id counter and the clock skew are shared state, so both are read under the lock.
    std::lock_guard lock(mutex_);
    meta.set_id(nextServerId());
    meta.set_timestamp(serverTimeMs());
    deliver(user, std::move(meta));
  }
  flush();
}

bool MsgServer::sendRaw(const std::string& user, const std::string& bytes) {
  // The lock covers only the lookup; the shared pointer keeps the connection alive while it is
  // used. A user who is not online gives false.
  const auto connection = connectionOf(user);
  return connection && connection->sendRaw(bytes);
}

void MsgServer::closeUser(const std::string& user) {
  if (const auto connection = connectionOf(user)) connection->close();
}

void MsgServer::resetUser(const std::string& user) {
  if (const auto connection = connectionOf(user)) connection->reset();
}

void MsgServer::createChatroom(const std::string& id, const std::string& owner) {
  std::lock_guard lock(mutex_);
  mucs_->createChatroom(id, owner);
}

void MsgServer::seedMuc(const std::string& id, bool chatroom, const std::string& owner,
                        const std::set<std::string>& members) {
  std::lock_guard lock(mutex_);
  mucs_->seed(id, chatroom, owner, members);
}

std::optional<Muc> MsgServer::muc(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return mucs_->find(id);
}

Roster MsgServer::roster(const std::string& user) const {
  std::lock_guard lock(mutex_);
  return rosters_->roster(user);
}

size_t MsgServer::queueSize(const std::string& user) const {
  std::lock_guard lock(mutex_);
  return queues_.size(user);
}

bool MsgServer::online(const std::string& user) const { return connectionOf(user) != nullptr; }

std::vector<ReceivedFrame> MsgServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

size_t MsgServer::receivedCount() const {
  std::lock_guard lock(mutex_);
  return received_.size();
}

bool MsgServer::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  // No lock is taken here, so the condition may call the getters that take mutex_.
  return changes_.waitUntil(condition, std::chrono::milliseconds(timeoutMs));
}

void MsgServer::notifyWaiters() {
  changes_.notify();
  foundation::RunLoop::main().wake();
}

size_t MsgServer::receivedCount(const std::string& user, int command) const {
  std::lock_guard lock(mutex_);
  return std::count_if(received_.begin(), received_.end(), [&](const ReceivedFrame& received) {
    return received.user == user && received.frame->command() == command;
  });
}

std::shared_ptr<ServerConnection> MsgServer::connectionOf(const std::string& user) const {
  std::lock_guard lock(mutex_);
  const auto it = online_.find(user);
  return it == online_.end() ? nullptr : it->second;
}

// Needs mutex_ held. A user who has not logged in yet gets a JID with just the name, so items can
// be queued ahead of the first login.
velquo::pb::JID MsgServer::queueOf(const std::string& user) const {
  const auto it = userJids_.find(user);
  if (it != userJids_.end()) return *it->second;
  velquo::pb::JID jid;
  jid.set_name(user);
  return jid;
}

uint64_t MsgServer::serverTimeMs() const {
  const auto localMs = static_cast<int64_t>(foundation::Clock::current() * 1000.0);
  // A clock of 12.5 seconds with a skew of -500 gives 12000.
  return static_cast<uint64_t>(localMs + clockSkewMs_);
}

uint64_t MsgServer::nextServerId() {
  const uint64_t id = nextServerId_++;
  // Saves the next unused id, not the one returned: after handing out 7 the journal holds 8.
  if (journal_.isOpen()) journal_.saveCounter(kServerIdCounter, nextServerId_);
  return id;
}

void MsgServer::deliver(const std::string& user, Meta meta) {
  // The item is queued whether or not the user is online. An online user is sent only a notice
  // naming the queue and reads the item with a SYNC. The caller holds mutex_ and flushes
  // afterwards.
  queues_.push(user, std::move(meta));
  const auto it = online_.find(user);
  if (it == online_.end()) return;
  velquo::pb::CommNotice notice;
  *notice.mutable_queue() = queueOf(user);
  queueFrame(it->second, MSync::NOTICE, notice.SerializeAsString());
}

void MsgServer::deliverResult(const std::string& user, Meta meta) {
  // Checked before anything is queued, so a dropped result cannot turn up in a later queue read
  // either.
  const auto fault = faults_.take(FaultStage::kResult, meta.ns(), operationOf(meta));
  if (fault && fault->fault == Fault::kDropResult) return;
  if (fault && fault->fault == Fault::kHoldResult) {
    heldResults_.push_back(HeldResult{user, velquo::protocol::WireHolder<Meta>(meta)});
    return;
  }
  deliver(user, std::move(meta));
}

void MsgServer::queueFrame(const std::shared_ptr<ServerConnection>& connection,
                           MSync::Command command, const std::string& payload) {
  MSync frame;
  frame.set_version(MSync::MSYNC_V1);
  frame.set_command(command);
  frame.set_payload(payload);
  // Compression is recorded now, not when sending: the login answer is queued before
  // setCompression() and so travels plain, although flush() runs later.
  outbox_.push_back(Outgoing{connection, velquo::protocol::WireHolder<MSync>(frame), connection->compression()});
}

void MsgServer::flush() {
  std::vector<Outgoing> outgoing;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole outbox at once lets the slow socket writes run unlocked, and no frame is
    // sent by two threads. Callers must have released mutex_.
    outgoing.swap(outbox_);
  }
  for (auto& item : outgoing) item.connection->sendFrame(*item.frame, item.compression);
}

void MsgServer::onFrame(ServerConnection& source, const MSync& frame, bool compressed, bool valid) {
  const auto connection = source.shared_from_this();
  {
    std::lock_guard lock(mutex_);
    // Logged before dispatch, so a login frame carries the user the connection had before that
    // login. Frames that are not valid are logged too, but go no further.
    received_.emplace_back(connection->user(), frame, compressed, valid, connection->serial());
    if (valid) {
      switch (frame.command()) {
        case MSync::PROVISION: handleLogin(connection, frame); break;
        case MSync::UNREAD: handleUnread(connection); break;
        case MSync::SYNC: handleSync(connection, frame); break;
        default: break;
      }
    }
  }
  flush();
  // Comes last, so a waiter woken by this frame finds its answers already handed to sendFrame().
  notifyWaiters();
}

void MsgServer::onClosed(ServerConnection& connection) {
  {
    std::lock_guard lock(mutex_);
    const auto it = online_.find(connection.user());
    // The user may have logged in again on a newer connection; comparing pointers keeps that newer
    // entry when the old one closes.
    if (it != online_.end() && it->second.get() == &connection) online_.erase(it);
    if (journal_.isOpen()) journal_.begin();
    queues_.endReader(&connection, connection.closedInOrderByClient());
    if (journal_.isOpen()) journal_.commit();
  }
  notifyWaiters();
}

void MsgServer::handleLogin(const std::shared_ptr<ServerConnection>& connection, const MSync& frame) {
  const std::string& user = frame.guid().name();
  const std::string& auth = frame.auth();
  const std::string prefix = kTokenAuthPrefix;
  // With no check set, every login is refused. The token is cut out only once the prefix has
  // matched, so substr() cannot start past the end.
  const bool tokenOk = tokenCheck_ && auth.compare(0, prefix.size(), prefix) == 0 &&
                       tokenCheck_(user, auth.substr(prefix.size()));
  velquo::pb::Provision answer;
  // A bad token outranks the script: redirects are given only to users whose token passed.
  if (!tokenOk || loginScript_.outcome == LoginScript::Outcome::kRefuse) {
    answer.mutable_status()->set_error_code(velquo::pb::Status::UNAUTHORIZED);
    answer.mutable_status()->set_reason("invalid token");
  } else if (loginScript_.outcome == LoginScript::Outcome::kRedirect) {
    answer.mutable_status()->set_error_code(velquo::pb::Status::REDIRECT);
    for (const auto& [host, port] : loginScript_.redirects) {
      auto* entry = answer.mutable_status()->add_redirect_info();
      entry->set_host(host);
      entry->set_port(static_cast<uint32_t>(port));
    }
  } else {
    if (loginScript_.compression != 0) {
      answer.add_compress_type(
          static_cast<velquo::pb::Provision::CompressType>(loginScript_.compression));
    }
    // Without the client resource, logins from different devices name the same queue.
    velquo::pb::JID queue = frame.guid();
    queue.clear_client_resource();
    *userJids_[user] = queue;
    connection->setUser(user);
    const auto earlier = online_.find(user);
    // Logging in again on the same connection, or after the earlier one closed, sends no notice.
    if (oneLoginPerUser_ && earlier != online_.end() && earlier->second != connection && !earlier->second->closed()) {
      endLoginElsewhere(earlier->second, user);
    }
    // Even where several logins are allowed, the latest takes the entry, and later notices go to
    // that connection alone.
    online_[user] = connection;
  }
  queueFrame(connection, MSync::PROVISION, answer.SerializeAsString());
  // The answer itself still travels plain; compression starts after it.
  if (!answer.has_status()) connection->setCompression(loginScript_.compression);
}

// Writes a complete one-item page straight to the earlier connection, marked as last so that no
// further read is needed. The connection is not closed here.
void MsgServer::endLoginElsewhere(const std::shared_ptr<ServerConnection>& earlier, const std::string& user) {
  velquo::pb::StatisticsBody body;
  body.set_operation(velquo::pb::StatisticsBody::USER_LOGIN_ANOTHER_DEVICE);
  velquo::pb::CommSyncDL page;
  Meta* notice = page.add_metas();
  notice->set_ns(Meta::STATISTIC);
  notice->set_id(nextServerId());
  notice->set_timestamp(serverTimeMs());
  notice->set_payload(body.SerializeAsString());
  *page.mutable_queue() = queueOf(user);
  page.set_is_last(true);
  // Not queued for the user: the new login would read it too.
  queueFrame(earlier, MSync::SYNC, page.SerializeAsString());
}

void MsgServer::handleUnread(const std::shared_ptr<ServerConnection>& connection) {
  const std::string user = connection->user();
  // The name is set only by an accepted login, so a request before that gets no answer.
  if (user.empty()) return;
  velquo::pb::CommUnreadDL answer;
  answer.set_timestamp(serverTimeMs());
  const auto waiting = queues_.nonEmpty();
  const auto it = waiting.find(user);
  // An empty queue adds no entry, and the answer then carries the time alone.
  if (it != waiting.end()) {
    auto* entry = answer.add_unread();
    *entry->mutable_queue() = queueOf(user);
    entry->set_n(it->second);
  }
  queueFrame(connection, MSync::UNREAD, answer.SerializeAsString());
}

void MsgServer::handleSync(const std::shared_ptr<ServerConnection>& connection, const MSync& frame) {
  const std::string user = connection->user();
  if (user.empty()) return;
  velquo::pb::CommSyncUL request;
  if (!request.ParseFromString(frame.payload())) return;
  // One command serves two ends: with an item it is an upload, without one it reads the user's
  // queue from the given key.
  if (request.has_meta()) {
    handleUpload(connection, request.meta());
    return;
  }
  // Asked with neither namespace nor operation, so only a rule that leaves both open fires. The
  // queue is still untouched at this point, and the client can repeat the read.
  if (faults_.take(FaultStage::kPage, kAnyValue, kAnyValue)) return;
  velquo::pb::CommSyncDL page;
  *page.mutable_queue() = queueOf(user);
  if (journal_.isOpen()) journal_.begin();
  // The connection's address identifies the reader; onClosed() passes the same one to endReader().
  queues_.page(user, request.key(), connection.get(), page);
  if (journal_.isOpen()) journal_.commit();
  queueFrame(connection, MSync::SYNC, page.SerializeAsString());
}

void MsgServer::handleUpload(const std::shared_ptr<ServerConnection>& connection, const Meta& meta) {
  const int ns = meta.has_ns() ? meta.ns() : kAnyValue;
  const auto fault = faults_.take(FaultStage::kAck, ns, operationOf(meta));
  // Both exits come before an id is drawn or a handler runs, so a retry is treated as a new
  // upload.
  if (fault && fault->fault == Fault::kCloseSocket) return connection->close();
  if (fault && fault->fault == Fault::kResetSocket) return connection->reset();

  velquo::pb::CommSyncDL ack;
  ack.set_meta_id(meta.id());
  // Set ahead of the handler because ChatRouter copies id and time into what it delivers, or
  // replaces them for a repeated upload. A refused upload uses up an id as well.
  ack.set_server_id(nextServerId());
  ack.set_timestamp(serverTimeMs());
  if (fault && fault->fault == Fault::kErrorStatus) {
    failAck(ack, fault->errorCode, fault->reason);
  } else if (ns == Meta::CHAT && meta.payload().size() > messageLimit_) {
    // Applies to chat items only, and the limit itself still passes: with a limit of 100, 100
    // bytes are accepted and 101 refused.
    failAck(ack, velquo::pb::Status::FAIL, kMessageTooLargeReason);
  } else if (const auto handler = handlers_.find(ns); handler != handlers_.end()) {
    const std::string user = connection->user();
    // Spans the whole handler, so the copies it queues and its record of the accepted upload fall
    // into one group of journal writes.
    if (journal_.isOpen()) journal_.begin();
    handler->second->handleUpload(*this, Upload{user, queueOf(user), meta}, ack);
    if (journal_.isOpen()) journal_.commit();
  }
  // By now the handler has run: the item is applied and delivered, and a retry of a chat item
  // meets ChatRouter's check for repeats.
  if (fault && fault->fault == Fault::kDropAck) return;
  const size_t before = outbox_.size();
  queueFrame(connection, MSync::SYNC, ack.SerializeAsString());
  if (fault && fault->fault == Fault::kHoldAck) {
    // queueFrame() appends exactly one frame, so the acknowledgement is the last: with 2 frames
    // before, it is the third, and cutting back to 2 leaves the notices queued earlier to go out
    // now.
    heldAcks_.push_back(std::move(outbox_.back()));
    outbox_.resize(before);
  }
}

}  // namespace msgserver
