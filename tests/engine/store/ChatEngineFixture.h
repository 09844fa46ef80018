#pragma once
// Two or more real engines (each with its own work directory and SQLite
// file, its own session and chat manager) against the local messaging server
// and REST peer. Chat events are recorded in order; waits end as soon as the
// awaited event arrives.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/protocol/Sync.h"
#include "engine/runtime/VQPathUtil.h"
#include "engine/session/VQSessionManager.h"
#include "engine/store/VQChatManager.h"
#include "engine/store/VQDatabase.h"
#include "tests/engine/session/SessionEnvironment.h"

namespace velquo::enginetest {

// Every chat event as "<event>:<message id>[:<error code>]", in arrival order.
class ChatRecorder : public VQChatManagerListener {
 public:
  void didReceiveMessages(const VQMessageList& messages) override { addList("received", messages); }
  void didReceiveCmdMessages(const VQMessageList& messages) override { addList("cmd", messages); }
  void didReceiveHasReadAcks(const VQMessageList& messages) override { addList("read", messages); }
  void didReceiveHasDeliveredAcks(const VQMessageList& messages) override {
    addList("delivered", messages);
  }
  void didMessageStatusChanged(const std::shared_ptr<VQMessage>& message,
                               const std::shared_ptr<VQError>& error) override {
    add("status:" + message->msgId() + ":" + std::to_string(error ? error->code : -1), {message});
  }
  void didMessageAttachmentsStatusChanged(const std::shared_ptr<VQMessage>& message,
                                          const std::shared_ptr<VQError>& error) override {
    add("attachments:" + std::to_string(error ? error->code : -1), {message});
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  VQMessageList messagesOf(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    auto it = messages_.find(kind);
    return it == messages_.end() ? VQMessageList() : it->second;
  }
  size_t countOf(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& event : events_) count += event.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }
  // The condition is checked without the recorder's lock, so it may read
  // the recorder.
  bool waitFor(const std::function<bool()>& condition, supporttest::Limit limit = supporttest::kLocalEventLimit) {
    return changes_.waitUntil(condition, limit);
  }
  bool waitForCount(const std::string& prefix, size_t count,
                    supporttest::Limit limit = supporttest::kLocalEventLimit) {
    return waitFor([&] { return countOf(prefix) >= count; }, limit);
  }

 private:
  void addList(const std::string& kind, const VQMessageList& messages) {
    std::string event = kind;
    for (const auto& message : messages) event += ":" + message->msgId();
    add(event, messages, kind);
  }
  void add(const std::string& event, const VQMessageList& messages, const std::string& kind = "") {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    if (!kind.empty()) {
      auto& list = messages_[kind];
      list.insert(list.end(), messages.begin(), messages.end());
    }
    changes_.notify();
  }

  mutable std::mutex mutex_;
  supporttest::Changes changes_;
  std::vector<std::string> events_;
  std::map<std::string, VQMessageList> messages_;
};

// One message's completion callback; counts its calls.
struct CallbackProbe {
  std::shared_ptr<VQCallback> make(bool accept = true) {
    return std::make_shared<VQCallback>(
        handle,
        [this, accept] {
          record("success");
          return accept;
        },
        [this, accept](std::shared_ptr<VQError> error) {
          {
            std::lock_guard lock(mutex);
            lastError = error;
          }
          record("error:" + std::to_string(error->code));
          return accept;
        },
        [this](int percent) {
          std::lock_guard lock(mutex);
          progress.push_back(percent);
        });
  }
  void record(const std::string& result) {
    std::lock_guard lock(mutex);
    results.push_back(result);
    changes.notify();
  }
  bool waitForResult(supporttest::Limit limit = supporttest::kLocalEventLimit) { return waitForResults(1, limit); }
  bool waitForResults(size_t count, supporttest::Limit limit = supporttest::kLocalEventLimit) {
    return changes.waitUntil([&] { return snapshot().size() >= count; }, limit);
  }
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex);
    return results;
  }
  std::string lastErrorText() {
    std::lock_guard lock(mutex);
    return lastError ? lastError->description : "";
  }

  VQCallbackObserverHandle handle;
  std::mutex mutex;
  supporttest::Changes changes;
  std::vector<std::string> results;
  std::vector<int> progress;
  std::shared_ptr<VQError> lastError;
};

struct ChatEngine {
  std::string user;
  std::string workPath;
  std::shared_ptr<VQChatConfigs> options;
  std::shared_ptr<VQDatabase> database;
  std::shared_ptr<VQConfigManager> config;
  std::shared_ptr<VQSessionManager> session;
  std::unique_ptr<VQChatManager> chat;
  ChatRecorder recorder;

  ~ChatEngine() { shutDown(); }

  void logout() {
    session->logout();
    chat->onDestroy();
  }
  void shutDown() {
    if (!chat) return;
    session->removeConnectionListener(chat.get());
    if (session->loginState() != VQSessionManager::kLoggedOut) logout();
    chat.reset();
    session.reset();
  }
};

// A message row as a second connection reads it from the engine's file.
struct StoredRow {
  bool found = false;
  int status = -1;
  int64_t serverTime = 0;
  std::string conversation;
  bool isAcked = false;
  bool isDelivered = false;
};

inline StoredRow readRow(const ChatEngine& engine, const std::string& msgId) {
  StoredRow row;
  const std::string path = engine.workPath + "/velquoDB/" + engine.user + ".db";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return row;
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT status, servertime, conversation, isacked, isdelivered FROM message "
                     "WHERE msgid = ?",
                     -1, &statement, nullptr);
  sqlite3_bind_text(statement, 1, msgId.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement) == SQLITE_ROW) {
    row.found = true;
    row.status = sqlite3_column_int(statement, 0);
    row.serverTime = sqlite3_column_int64(statement, 1);
    row.conversation = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
    row.isAcked = sqlite3_column_int(statement, 3) != 0;
    row.isDelivered = sqlite3_column_int(statement, 4) != 0;
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return row;
}

inline int countRows(const ChatEngine& engine, const std::string& conversation) {
  const std::string path = engine.workPath + "/velquoDB/" + engine.user + ".db";
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM message WHERE conversation = ?", -1, &statement,
                     nullptr);
  sqlite3_bind_text(statement, 1, conversation.c_str(), -1, SQLITE_TRANSIENT);
  const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return count;
}

class ChatEngineTest : public ::testing::Test, protected RestPeerWorld, protected SessionWorld {
 protected:
  ChatEngineTest() : SessionWorld(static_cast<RestPeerWorld&>(*this)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RestPeerWorld::start());
    ASSERT_NO_FATAL_FAILURE(SessionWorld::start());
    VQTunables tunables = VQTunables::current();
    tunables.sendConnectionWaitMs = 500;
    tunables.sendAckWaitMs = 500;
    VQTunables::set(tunables);
    peer_.addUser("carol", kPassword);
  }

  void TearDown() override {
    engines_.clear();
    SessionWorld::stop();
    RestPeerWorld::stop();
  }

  // A logged-in engine of the user with its own files.
  ChatEngine& startEngine(const std::string& user, bool login = true) {
    auto engine = std::make_unique<ChatEngine>();
    engine->user = user;
    engine->workPath = workDir_ + "/" + user;
    std::filesystem::create_directories(engine->workPath);
    engine->options = std::make_shared<VQChatConfigs>("", engine->workPath, "org#app", 0);
    engine->options->privateConfigs->resolverServer = peerAddress_;
    engine->database = std::make_shared<VQDatabase>(
        std::make_shared<VQPathUtil>(engine->workPath, "", ""));
    EXPECT_EQ(engine->database->open(user).code, 0);
    engine->config = std::make_shared<VQConfigManager>(engine->database, engine->options);
    engine->config->init(engine->options);
    engine->session = std::make_shared<VQSessionManager>(engine->config);
    engine->chat = std::make_unique<VQChatManager>(engine->config, engine->session, engine->database);
    engine->session->addConnectionListener(engine->chat.get());
    engine->chat->addListener(&engine->recorder);
    if (login) {
      const auto error = engine->session->login(user, kPassword);
      EXPECT_TRUE(error && error->code == 0) << user;
    }
    engines_.push_back(std::move(engine));
    return *engines_.back();
  }

  static std::shared_ptr<VQMessage> textMessage(const ChatEngine& from, const std::string& to,
                                                const std::string& text,
                                                int chatType = VQChatType::SINGLE) {
    return VQMessage::createSendMessage(from.user, to, std::make_shared<VQTextMessageBody>(text),
                                        chatType);
  }

  // Once a send waits for the answer to an item it wrote, lets that wait run
  // out on the virtual clock (the answer was dropped or held). A send reads
  // the wait when it starts: `waitMs` is the one it read, when the setting
  // has changed since.
  bool passAckWait(int64_t waitMs = VQTunables::current().sendAckWaitMs) { return passSendWait(waitMs); }
  // Once a send waits for a connection, lets that wait run out.
  bool passConnectionWait() { return passSendWait(VQTunables::current().sendConnectionWaitMs); }

  // Chat items (messages and acknowledgements) the user's client uploaded.
  size_t chatUploadsFrom(const std::string& user) const;

  // The message and its row hold the status. A send stores its end before
  // it tells the callback or the listeners, so this holds once they were told.
  static bool storedWithStatus(const ChatEngine& engine, const std::shared_ptr<VQMessage>& message,
                               int status) {
    return message->status() == status && readRow(engine, message->msgId()).status == status;
  }

  // Waits until the listeners were told of the end of a message sent once
  // without a callback (its only status report; the id is the one it ended
  // with), then checks the message and its row hold the status.
  static bool sendEndedWith(ChatEngine& engine, const std::shared_ptr<VQMessage>& message, int status) {
    const bool told = engine.recorder.waitFor(
        [&] { return engine.recorder.countOf("status:" + message->msgId() + ":") > 0; });
    return told && storedWithStatus(engine, message, status);
  }

  // A group (or room) on the server that the engines have joined; each
  // engine's chat manager knows it as one of its groups (or joined rooms).
  void joinMuc(const std::string& id, bool room, const std::vector<ChatEngine*>& members) {
    std::set<std::string> names;
    for (auto* member : members) names.insert(member->user);
    server_.seedMuc(id, room, members.front()->user, names);
    for (auto* member : members) {
      if (room) {
        member->chat->updateChatroomCache({std::make_shared<VQChatroom>(id)});
        continue;
      }
      auto group = std::make_shared<VQGroup>(id);
      group->privateData().setOwner(members.front()->user);
      group->privateData().setMembers(std::make_unique<VQNameList>(names.begin(), names.end()));
      member->chat->onUpdateMyGroupList({group});
    }
  }

  std::vector<std::unique_ptr<ChatEngine>> engines_;

 private:
  bool passSendWait(int64_t waitMs) {
    return supporttest::advanceOnceWaiting(environment_.clock(), static_cast<double>(waitMs) / 1000.0);
  }
};

}  // namespace velquo::enginetest
