#pragma once
// A store on real SQLite files in a fresh temporary work directory, in a
// test environment of its own.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/runtime/VQPathUtil.h"
#include "engine/store/VQDatabase.h"
#include "tests/support/EnvironmentTest.h"
#include "tests/support/TemporaryFolder.h"

namespace velquo::enginetest {

class StoreTest : public supporttest::VirtualTimeTest {
 public:
  StoreTest()
      : pathUtil(
            std::make_shared<VQPathUtil>(dir.path(), dir.path() + "/log", dir.path() + "/appdata")),
        store(std::make_shared<VQDatabase>(pathUtil)) {}

  std::string dbPath(const std::string& user) const {
    return dir.path() + "/velquoDB/" + user + ".db";
  }

  // A text message of the conversation at the given local and server time.
  static std::shared_ptr<VQMessage> textMessage(const std::string& id, const std::string& from,
                                                const std::string& conversation, int64_t time,
                                                const std::string& text = "hello") {
    auto message = VQMessage::createReceiveMessage(
        from, "me", std::make_shared<VQTextMessageBody>(text), VQChatType::SINGLE, id);
    message->setConversationId(conversation);
    message->setTimestamp(time);
    message->setServerTime(time);
    return message;
  }

  static std::vector<std::string> ids(const VQMessageList& messages) {
    std::vector<std::string> out;
    for (const auto& message : messages) out.push_back(message->msgId());
    return out;
  }

  supporttest::TemporaryFolder dir;
  std::shared_ptr<VQPathUtil> pathUtil;
  std::shared_ptr<VQDatabase> store;
};

// Reads a single value straight from a database file, beside the store.
inline std::string sqlValue(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::string value = "<none>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    value = text ? reinterpret_cast<const char*>(text) : "<null>";
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

// Runs SQL straight on a database file (fixtures of older versions).
inline void sqlRun(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* error = nullptr;
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(error, nullptr) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace velquo::enginetest
