#pragma once
// WalCheckpointer: copies a database's write-ahead log back into its main
// file on a thread and a connection of its own, so the connection that
// commits never runs a checkpoint inside its commit. The store's connection
// has SQLite's automatic checkpoint switched off and asks for one here when
// a commit leaves the log long (see Connection::setWalCommitHandler).
//
// Each checkpoint is passive: it copies the log frames no reader still needs
// and never waits for, nor blocks, the writer; frames it could not copy are
// taken by the next one. Crash safety is SQLite's own: the log is synced
// before its frames are copied and the main file before the log is reused,
// so a kill at any point loses no committed transaction.
//
// Thread safety: request() may be called from any thread, also while a
// checkpoint runs (requests made meanwhile lead to one more checkpoint).
// The destructor waits for a running checkpoint and closes the connection.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace velquo {

class WalCheckpointer {
 public:
  // Told after each checkpoint, on the checkpointer's thread: the frames in
  // the log and how many of them are now in the main file (-1, -1 when the
  // checkpoint failed).
  using Done = std::function<void(int logFrames, int copiedFrames)>;

  // `path` is an existing database file in WAL mode.
  WalCheckpointer(const std::string& path, Done done);
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Asks for a checkpoint soon; returns at once.
  void request();

 private:
  void run();

  sqlite3* db_ = nullptr;
  const Done done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velquo
