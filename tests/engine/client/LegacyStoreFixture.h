#pragma once
// An earlier-version store written by the test: the four tables with the
// column positions the migration reads, owner and member texts encrypted
// with AES-256 (ECB, PKCS#7) under the configured legacy key and Base64
// encoded, as that version kept them.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/client/VQClientTunables.h"
#include "engine/client/VQDataUtil.h"
#include "tests/support/TemporaryFolder.h"

namespace vqsdk::clienttest {

// Base64 of the AES-256 cipher text of `plain` under the legacy key.
inline std::string legacyEncrypt(const std::string& plain) {
  const std::string key = VQClientTunables::current().legacyCredentialKey;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          &EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     nullptr);
  foundation::Data cipher(plain.size() + EVP_MAX_BLOCK_LENGTH);
  int written = 0;
  int finalBytes = 0;
  EVP_EncryptUpdate(context.get(), cipher.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &finalBytes);
  cipher.resize(static_cast<size_t>(written + finalBytes));
  return VQDataUtil::base64EncodedString(cipher, 0);
}

// One SQLite file opened for writing fixtures and reading results.
class SqlFile {
 public:
  explicit SqlFile(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~SqlFile() { sqlite3_close(db_); }
  SqlFile(const SqlFile&) = delete;
  SqlFile& operator=(const SqlFile&) = delete;

  void run(const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "") << sql;
  }
  // The first column of the first row as text; "<none>" without a row.
  std::string value(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string out = "<none>";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      out = text ? reinterpret_cast<const char*>(text) : "<null>";
    }
    sqlite3_finalize(statement);
    return out;
  }
  bool hasTable(const std::string& table) {
    return value("select count(*) from sqlite_master where type='table' and name='" + table + "'") == "1";
  }
  // Binds texts (nullptr for NULL) and doubles in order and runs the insert.
  void insert(const std::string& sql, const std::vector<std::optional<std::string>>& texts) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    for (size_t i = 0; i < texts.size(); ++i) {
      const int position = static_cast<int>(i) + 1;
      if (texts[i]) {
        sqlite3_bind_text(statement, position, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(statement, position);
      }
    }
    ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
  }

 private:
  sqlite3* db_ = nullptr;
};

// The earlier version's schema; unnamed columns are ones the migration
// does not read.
inline void createLegacySchema(SqlFile& file) {
  file.run("create table 'Conversation' (conversationId text, type integer, unreadCount integer, ext text)");
  file.run(
      "create table 'Group' (groupId text, subject text, description text, style integer, maxUsers integer, "
      "owner text, occupantsCount integer, members text, bans text)");
  file.run(
      "create table 'Chatroom' (chatroomId text, subject text, description text, maxUsers integer, "
      "occupantsCount integer, owner text)");
  file.run(
      "create table 'MessageV1' (messageId text, conversationId text, sender text, receiver text, "
      "chatType integer, groupSender text, isAnonymous integer, isOffline integer, status integer, bodies text, "
      "ext text, mtimestamp real, isRead integer, isReadAcked integer, isDeliverAcked integer)");
}

}  // namespace vqsdk::clienttest
