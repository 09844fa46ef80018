#pragma once
// VQChatManager: the engine's hub of messaging. It sends messages through
// queued tasks that wait for a connection, upload attachments over REST,
// send through the session's protocol client and wait for the server's
// acknowledgement; it downloads attachments; it turns received batches into
// messages, stores them in their conversations and tells its listeners; it
// runs the engine's own command actions and uploads the log; and it owns the
// conversation manager.
//
// Engine command actions (server-list refresh, debug mode, log upload,
// printing the user) run only for a command sent by the service's own sender
// (the engine options' engineCommandSender, or setEngineCommandSender; none
// by default, so no chat peer can trigger them). Read and delivery acknowledgements change a message only when they
// come from its receiver (for a group, a member; for a room, while joined).
//
// Threads: the public operations return at once and queue their work on the
// send queue (1 worker), the attachment queue (2) or the download queue (2).
// Sends to one conversation run one after another in call order, whichever
// queue they use; sends to different conversations stay concurrent.
// handleReceivedMessages and handleSyncAck run on the session's receive
// thread. Every callback and listener event runs on the session's callback
// thread, listener events while the listener lock is held.
//
// Thread safety: every operation may be called from any thread. The caches
// and the listener set each have their own recursive lock. The owner removes
// the object from the session's connection listeners before destroying it;
// destruction drops queued callbacks and waits for running tasks.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/protocol/ChatClientHandlers.h"
#include "engine/protocol/MessageBody.h"
#include "engine/protocol/Sync.h"
#include "engine/protocol/WireHolder.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQHttpRequest.h"
#include "engine/runtime/VQManagerBase.h"
#include "engine/runtime/VQOrderedLanes.h"
#include "engine/runtime/VQPathUtil.h"
#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQSemaphoreTracker.h"
#include "engine/runtime/VQTaskQueue.h"
#include "engine/session/VQConnectionListener.h"
#include "engine/session/VQSessionManager.h"
#include "engine/store/VQChatManagerInterface.h"
#include "engine/store/VQConversationManager.h"
#include "engine/store/VQDatabase.h"

namespace velquo {

class VQChatManager : public VQChatManagerInterface,
                      public VQConversationManagerListener,
                      public VQManagerBase,
                      public VQGroupManagerListener,
                      public protocol::ChatHandler,
                      public protocol::SyncTrackHandler,
                      public VQConnectionListener {
 public:
  // Largest attachment accepted for upload, in bytes.
  static constexpr int64_t kMaxUploadFileBytes = 10485760;
  // Route of attachment uploads below the REST base with application path.
  static constexpr const char* kChatFilesPath = "/chatfiles";
  static constexpr const char* kLogUploadPath = "/velquo/logger/chatfiles";
  static constexpr const char* kLogRegisterPath = "/velquo/logger/devicelogs";
  // Key prefix of the connection wait of a send task.
  static constexpr const char* kReconnectWaitPrefix = "ReconnectIdentifer_";
  // Key prefix of the connection wait of a read acknowledgement.
  static constexpr const char* kReadAckWaitPrefix = "ReadAckIdentifier_";
  // Why a message too big to send fails: one over the frame limit never
  // leaves, one over the server's own limit is refused by the server with
  // kMessageTooLargeReason. Either fails with MESSAGE_INVALID and this text.
  // One too big for a frame, measured whole as it would be written, is
  // refused by sendMessage and resendMessage at once, before it is stored or
  // queued (as a message without body is); one that has grown past the
  // limit by the time it is built is stored as failed.
  static constexpr const char* kMessageTooLargeText = "Message is too large.";
  static constexpr const char* kMessageTooLargeReason = "message too large";
  // Log level remembered before the first debug command.
  static constexpr int kDefaultRememberedLogLevel = 2;
  // Most received chat messages stored in one transaction when several
  // batches wait (a batch is never split).
  static constexpr size_t kReceivedStoreMax = 1000;

  // Wait results handed to the send tasks by cancelAll.
  enum WaitResult : int { kLoggedOut = -1, kConnected = -2, kDisconnected = -3 };
  // Acknowledgement kinds of sendAck.
  enum AckKind : int { kReadAck = 0, kDeliveryAck = 1 };

  VQChatManager(std::shared_ptr<VQConfigManager> configManager,
                std::shared_ptr<VQSessionManager> sessionManager,
                std::shared_ptr<VQDatabase> database);
  ~VQChatManager() override;
  VQChatManager(const VQChatManager&) = delete;
  VQChatManager& operator=(const VQChatManager&) = delete;

  // --- VQChatManagerInterface ---
  void sendMessage(std::shared_ptr<VQMessage> message) override;
  void sendReadAckForMessage(std::shared_ptr<VQMessage> message) override;
  void resendMessage(std::shared_ptr<VQMessage> message) override;
  void downloadMessageThumbnail(std::shared_ptr<VQMessage> message) override;
  void downloadMessageAttachments(std::shared_ptr<VQMessage> message) override;
  void removeConversation(const std::string& conversationId, bool deleteMessages) override;
  std::shared_ptr<VQConversation> getConversation(const std::string& conversationId, int type,
                                                  bool createIfNotExist) override;
  VQConversationList getConversations() override;
  VQConversationList loadAllConversationsFromDB() override;
  void addListener(VQChatManagerListener* listener) override;
  void removeListener(VQChatManagerListener* listener) override;
  void clearListeners() override;
  void setEncryptProvider(VQEncryptProviderInterface* provider) override;
  VQEncryptProviderInterface* getEncryptProvider(bool createDefault) override;
  bool insertMessages(const VQMessageList& messages) override;
  std::shared_ptr<VQMessage> getMessage(const std::string& msgId) override;
  VQError uploadLog() override;

  // --- VQConversationManagerListener ---
  void onUpdateConversationList(const VQConversationList& conversations) override;
  // --- VQManagerBase: logout clean-up ---
  void onDestroy() override;
  // --- VQGroupManagerListener ---
  void onUpdateMyGroupList(const VQGroupList& groups) override;
  // --- protocol::ChatHandler ---
  void handleReceivedMessages(
      const std::vector<std::unique_ptr<protocol::Message>>& messages) override;
  // --- protocol::SyncTrackHandler ---
  void handleSyncAck(const protocol::SyncDL& ack, int value) override;
  // --- VQConnectionListener ---
  void onConnect() override;
  void onDisconnect(std::shared_ptr<VQError> error) override;

  // --- wiring by the engine client ---
  void setGroupManager(VQGroupManagerInterface* groupManager);
  void updateChatroomCache(const VQChatroomList& chatrooms);
  // The user whose engine commands are obeyed; empty obeys nobody.
  void setEngineCommandSender(const std::string& userName);

  // --- used across the chat manager ---
  std::shared_ptr<VQMessage> findMessage(const std::string& msgId);
  void cacheMessage(const std::shared_ptr<VQMessage>& message);
  void insertMessageToConversation(const std::shared_ptr<VQMessage>& message,
                                   bool createIfNotExist);
  bool isSameLoginUser(const std::string& userName) const;
  static bool isCmdMessage(const VQMessage& message);
  // The id as a decimal number; 0 (the protocol layer then draws one) when
  // it is not one.
  static uint64_t messageIdNumber(const std::string& msgId);

  // --- sending (queue workers) ---
  void asyncSendMessage(const std::shared_ptr<VQMessage>& message);
  void buildProtocolMessage(const VQMessage& message, protocol::Message& protocolMessage);

  // --- attachments ---
  // Uploads every file body. A message that failed for good (a missing or
  // too big file, or the last attempt failed) is marked failed and its error
  // is left in `failure` for the send to report once it is stored.
  bool uploadAttachments(const std::shared_ptr<VQMessage>& message, bool moreAttempts,
                         bool& fatal, std::shared_ptr<VQError>& failure);
  // Reports go to `callback`, the one set when the download was asked for: a
  // download asked for later sets its own and must not receive this one's end.
  void downloadAttachments(const std::shared_ptr<VQMessage>& message, bool thumbnail,
                           bool report, const std::shared_ptr<VQCallback>& callback);
  static bool hasDownloadableBody(const VQMessage& message);
  void assignAttachmentLocalPaths(const VQMessage& message);

  // --- receiving (receive thread) ---
  std::shared_ptr<VQMessage> buildMessageFromProtocol(const protocol::Message& message);
  // Sends a delivery or read acknowledgement at once when connected, without
  // waiting for the server's answer; true when it was written.
  bool sendAck(const std::shared_ptr<VQMessage>& message, int kind);
  // A received single-chat message not yet acknowledged this way, while
  // logged in.
  bool canAcknowledge(const VQMessage& message, int kind) const;
  static std::unique_ptr<protocol::Message> ackItem(const VQMessage& message, int kind);
  bool shouldCreateConversation(const std::shared_ptr<VQMessage>& message);
  bool handleCmdAction(const std::shared_ptr<VQMessage>& message);

 private:
  struct DownloadInfo {
    std::string url;
    std::string secret;
    std::string localPath;
  };
  struct UploadResult {
    std::string remotePath;
    std::string secretKey;
  };
  // What an attempt's preparation (the upload) leaves: write now, try the
  // next attempt, or give up.
  enum class Prepared { kReady, kRetry, kStop };
  enum class ConnectionWait { kConnected, kTimedOut, kLoggedOut };
  // How one write-and-wait of an item ended.
  enum class Delivery { kAcknowledged, kConnectionLost, kTimedOut, kLoggedOut };

  // --- results to callbacks and listeners ---
  void callbackSuccess(const std::shared_ptr<VQCallback>& callback,
                       const std::shared_ptr<VQMessage>& message, bool attachments);
  void callbackError(const std::shared_ptr<VQCallback>& callback,
                     const std::shared_ptr<VQMessage>& message,
                     const std::shared_ptr<VQError>& error, bool attachments);
  void callbackProgress(const std::shared_ptr<VQCallback>& callback,
                        const std::shared_ptr<VQMessage>& message, int percent);
  void callbackMessageStatusChanged(const std::shared_ptr<VQMessage>& message,
                                    const std::shared_ptr<VQError>& error);
  void callbackMessageAttachmentsStatusChanged(const std::shared_ptr<VQMessage>& message,
                                               const std::shared_ptr<VQError>& error);
  // Posts the task to the callback thread; it is dropped once this object is
  // being destroyed.
  void postCallback(std::function<void()> task);
  void forEachListener(const std::function<void(VQChatManagerListener*)>& call);
  void reportStatus(const std::shared_ptr<VQMessage>& message,
                    const std::shared_ptr<VQError>& error, bool attachments);

  // --- sending ---
  // Refuses (through the callback) a message without id or body, one too big
  // for a frame, or any while no user is logged in.
  bool checkSendable(const std::shared_ptr<VQMessage>& message);
  // The message's item, as it would be built now, fits a frame: measured
  // exactly, item by item, without building it.
  bool fitsFrame(const VQMessage& message) const;
  // Where the message's item goes.
  protocol::JID itemAddress(const VQMessage& message) const;
  void queueSendTask(const std::shared_ptr<VQMessage>& message);
  // How a delivery ended: answered (the answer's code tells whether it was
  // taken), given up, or given up waiting for a connection after the item
  // had been written, so the server may have it.
  enum class Delivered { kAnswered, kGaveUp, kWrittenThenOffline };
  // The road of one item to the server: wait for a connection, prepare,
  // write it (once per connection), wait for its acknowledgement. A lost
  // connection costs no attempt; a connection wait or an acknowledgement
  // wait that times out costs one. When answered, the answer's code is in
  // `code`.
  // The slot of one item's acknowledgement, kept from its first write until
  // the caller lets it go.
  class AckSlot;
  Delivered deliver(const std::string& connectKey, const std::string& userName,
                    const std::function<Prepared(int attemptsLeft)>& prepare,
                    const std::unique_ptr<protocol::Message>& wire, AckSlot& slot, int& code);
  // Waits until the session is connected, through disconnects, until the
  // time-out or a logout.
  ConnectionWait waitForConnection(const std::string& key, int64_t timeoutMs);
  Delivery writeAndWait(const protocol::Message& wire, AckSlot& slot, uint64_t& session, int& code,
                        int64_t timeoutMs);
  bool deliverReadAck(const std::shared_ptr<VQMessage>& message);
  // Sets the status the server's answer gives the message; true when it was
  // taken, else the refusal's error is left in `failure`.
  static bool takeAnswer(const std::shared_ptr<VQMessage>& message, int code, std::shared_ptr<VQError>& failure);
  // Stores the message as its send ended; a send that ended still
  // delivering is failed and its error left in `failure`.
  void storeSendEnd(const std::shared_ptr<VQMessage>& message, const std::string& userName,
                    std::shared_ptr<VQError>& failure);
  // A message failed after it was written and the connection went for its
  // whole wait: it is kept (and cached, so its answer finds it) and written
  // once more under the same id on every new connection until the server
  // answers or the user logs out. The receiver drops the repeat. Its
  // completion was called with the failure; that answer makes it sent
  // through its status and the listeners' status notice (handleSyncAck).
  void rememberUnanswered(const std::shared_ptr<VQMessage>& message, const protocol::Message& wire);
  // Writes each remembered message on the current connection, once.
  void writeUnanswered();
  // Records the connection an item was written on, if it is still unanswered.
  void noteUnansweredWritten(uint64_t id, uint64_t session);
  // The answer to a remembered message came: it is no longer kept.
  void forgetUnanswered(uint64_t id);
  int refusalCode(const protocol::SyncDL& ack);
  // Renames and times the acknowledged message; the message, when found.
  std::shared_ptr<VQMessage> acceptAck(const protocol::SyncDL& ack);

  // --- attachments ---
  bool uploadFile(const std::shared_ptr<VQMessage>& message, const std::string& path,
                  bool withProgress, UploadResult& result, std::string& errorText);
  static bool getUploadPaths(const VQMessageBody& body, std::string& localPath,
                             std::string& thumbnailPath);
  static std::string checkFile(const std::string& path);
  DownloadInfo downloadInfo(const VQMessageBody& body, bool thumbnail);
  static void setDownloadStatus(VQMessageBody& body, int status, bool thumbnail);
  // The URL on the current REST host, or empty when it names no path there.
  std::string moveToRestHost(const std::string& url);
  VQHttpRequest::ProgressFunction progressReporter(const std::shared_ptr<VQMessage>& message,
                                                   const std::shared_ptr<VQCallback>& callback);

  // --- receiving ---
  bool isAckFromReceiver(const VQMessage& message, const std::string& sender);
  void markAcknowledged(const protocol::MessageBody& body, const std::string& sender,
                        bool delivery, VQMessageList& list);
  static void addBodies(const protocol::MessageBody& body, VQMessage& message);
  static void addExts(const protocol::MessageBody& body, VQMessage& message);
  bool isEngineCommandSender(const std::string& userName) const;
  // What one received batch brings its listeners, in the order they hear it.
  struct ReceivedBatch {
    VQMessageList delivered;
    VQMessageList read;
    VQMessageList commands;
    VQMessageList chats;
  };
  // Callback thread: stores the chat messages of the batches waiting (up to
  // kReceivedStoreMax, at least one batch) in one transaction, then tells
  // the listeners batch by batch. A storm of pages that outruns the store
  // thus costs one transaction per several pages, not one per page.
  void deliverReceivedBatches();
  std::vector<ReceivedBatch> takeReceivedBatches();
  // Log-out, before the store closes: stores the batches still waiting for
  // the callback thread into the leaving user's store (the server had them
  // acknowledged); their listeners are not told, the user has gone.
  void storeWaitingBatches();
  // Drops the repeats of the batches and stores the rest in one
  // transaction; the messages whose conversation is kept.
  std::set<VQMessage*> storeBatches(std::vector<ReceivedBatch>& batches, bool remember);
  // Duplicates (a page read again after a reconnect, a resent message): an
  // id stored already, or met earlier in the batches, is dropped.
  void dropStoredMessages(std::vector<ReceivedBatch>& batches);
  // Stores the messages in their conversations; the ones whose conversation
  // is kept (a joined room, a group of ours, a single chat).
  // Their conversations are remembered (row and map) with remember.
  std::set<VQMessage*> storeReceivedMessages(const VQMessageList& messages, bool remember);
  void runEngineCommand(const std::string& action);
  VQError uploadLogUUID(const std::string& uuid);

  std::shared_ptr<VQSemaphoreTracker> semaphoreTracker() const { return mSemaphoreTracker; }

  VQSet<VQChatManagerListener*> mListeners;
  std::shared_ptr<VQSemaphoreTracker> mSemaphoreTracker;
  VQMap<std::string, std::shared_ptr<VQMessage>> mMessageCache;
  std::unique_ptr<VQConversationManager> mConversationManager;
  std::atomic<VQGroupManagerInterface*> mGroupManager{nullptr};
  std::shared_ptr<VQConfigManager> mConfigManager;
  std::shared_ptr<VQSessionManager> mSessionManager;
  VQMap<std::string, std::shared_ptr<VQGroup>> mGroupCache;
  VQMap<std::string, std::shared_ptr<VQChatroom>> mChatroomCache;
  // Received batches the callback thread has not taken yet, oldest first.
  struct {
    std::mutex mutex;
    std::deque<ReceivedBatch> items;
  } mReceivedBatches;
  // Held from taking batches until they are stored: the log-out drain waits
  // for a store the callback thread runs, so no page of the leaving user is
  // written after its store closed (or into the next user's).
  std::mutex mReceivedStoreLock;
  std::shared_ptr<VQDatabase> mDatabase;
  std::string mConferenceDomain;
  std::shared_ptr<VQTaskQueue::VQTaskQueueThread> mCallbackThread;
  std::shared_ptr<VQTaskQueue> mDownloadQueue;
  std::shared_ptr<VQTaskQueue> mSendQueue;
  std::shared_ptr<VQTaskQueue> mAttachmentQueue;
  // Sends of one conversation leave in call order.
  VQOrderedLanes mSendLanes;
  struct Unanswered {
    std::shared_ptr<VQMessage> message;
    protocol::WireHolder<pb::Meta> item;
    // The logged-in connection it was last written on.
    uint64_t session = 0;
  };
  // Messages written, then failed without a connection, by item id.
  VQMap<uint64_t, Unanswered> mUnanswered;
  // Held while the unanswered messages are written (never with the list's lock).
  std::mutex mUnansweredWriteLock;
  std::mutex mEncryptLock;
  std::unique_ptr<VQEncryptProviderInterface> mEncryptProvider;
  VQPathUtil mPathUtil;
  mutable std::mutex mCommandSenderLock;
  std::string mEngineCommandSender;
  // Held by every callback task while it runs; destruction waits for it.
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);
  const std::weak_ptr<int> mAliveWeak = mAlive;
};

}  // namespace velquo
