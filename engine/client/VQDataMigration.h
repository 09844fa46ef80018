#pragma once
// VQDataMigration: carries the store of the engine's earlier major version
// (one SQLite file per user, <home>/Library/velquoDB/<user>.db) into the
// engine's store: conversations, groups, chat rooms and messages. Each
// table is dropped from the old file right after its rows were stored, and
// the file is removed once all four are gone, so a run that stopped part-way
// (a failed store call, a killed process) is finished by the next run; rows
// stored twice keep their first copy, so nothing is duplicated.
//
// The owner, member and banned-member texts of groups and rooms were
// AES-256 encrypted by the earlier version; they are read with the key of
// VQClientTunables::legacyCredentialKey.
//
// Thread safety: run() is synchronous and uses its own SQLite handle on the
// old file; the new store serialises its own calls. Do not run two
// migrations of one user at once.

#include <memory>
#include <string>

namespace velquo {
class VQDatabase;
class VQMessage;
class Connection;
class Statement;
}  // namespace velquo

namespace vqsdk {

class VQDataMigration {
 public:
  // Rows of the old message table read and stored per transaction.
  static constexpr int kMessagePageSize = 200;

  // `currentUsername` is the logged-in user as typed; the store must be open
  // for that user.
  VQDataMigration(std::shared_ptr<velquo::VQDatabase> database, const std::string& currentUsername);

  // <home>/Library/velquoDB.
  static std::string legacyFolderPath();
  // <folder>/<user>.db for a user name the engine accepts as a file name
  // (after lower-casing and trimming); "" for any other name.
  static std::string legacyDatabasePath(const std::string& folder, const std::string& username);

  // Migrates what the old file in `folder` still holds; nothing happens
  // when the folder or the user's file is missing.
  void run(const std::string& folder);

 private:
  // Each step answers true when its table is gone or was stored and dropped.
  bool migrateConversations(velquo::Connection& legacy);
  bool migrateGroups(velquo::Connection& legacy);
  bool migrateChatrooms(velquo::Connection& legacy);
  bool migrateMessages(velquo::Connection& legacy);
  std::shared_ptr<velquo::VQMessage> messageFromRow(const velquo::Statement& row) const;

  std::shared_ptr<velquo::VQDatabase> database_;
  std::string username_;
  std::string normalizedUsername_;
};

}  // namespace vqsdk
