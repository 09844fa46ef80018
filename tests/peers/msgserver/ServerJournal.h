#pragma once
// The local messaging server's optional data folder: a SQLite file that
// keeps the users' queues, the uploads it accepted (sender and item id with
// the server id and time it answered) and its id counter, so a server that
// is killed and started again on the same folder still holds what it
// acknowledged and recognises a resend.
//
// Every change is committed before the server answers, so what a client has
// been told survives a kill of the process.
//
// Thread safety: none; MsgServer calls it under its lock.

#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace velquo::pb {
class Meta;
}  // namespace velquo::pb

namespace msgserver {

// File name of the database inside the data folder.
inline constexpr char kJournalFileName[] = "msgserver.db";

class ServerJournal {
 public:
  ServerJournal() = default;
  ServerJournal(const ServerJournal&) = delete;
  ServerJournal& operator=(const ServerJournal&) = delete;
  ~ServerJournal();

  // Opens (creating when needed) the database in `folder`; false when the
  // folder or file cannot be used.
  bool open(const std::string& folder);
  bool isOpen() const { return db_ != nullptr; }

  // Groups the changes between them into one commit (one upload: its
  // acceptance together with the copies it queued).
  void begin();
  void commit();

  void addItem(const std::string& user, uint64_t sequence, const velquo::pb::Meta& meta);
  // Removes the user's items up to and including `sequence`.
  void removeItems(const std::string& user, uint64_t sequence);
  // Every stored item in sequence order.
  void forEachItem(
      const std::function<void(const std::string& user, uint64_t sequence, velquo::pb::Meta meta)>&
          visit) const;

  void addAccepted(const std::string& sender, uint64_t metaId, uint64_t serverId, uint64_t timestamp);
  // The server id and time an upload got, when it was accepted before.
  bool findAccepted(const std::string& sender, uint64_t metaId, uint64_t& serverId,
                    uint64_t& timestamp) const;

  void saveCounter(const std::string& name, uint64_t value);
  // The stored value, or `fallback` when none is stored.
  uint64_t counter(const std::string& name, uint64_t fallback) const;

 private:
  sqlite3_stmt* prepare(const char* sql) const;
  // Runs a statement without rows; a failure ends the process, since a peer
  // that silently forgets would make kill tests measure the wrong side.
  void run(sqlite3_stmt* statement) const;

  sqlite3* db_ = nullptr;
};

}  // namespace msgserver
