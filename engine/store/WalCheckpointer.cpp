/*
 * Runs one worker thread that sleeps on a condition variable until request() or the destructor
 * sets a flag under the mutex, checkpoints with the lock released, reports the frame counts
 * through the callback and sleeps again.
 */
#include "engine/store/WalCheckpointer.h"
#include "platform/foundation/ThreadName.h"

#include <sqlite3.h>

namespace velquo {

WalCheckpointer::WalCheckpointer(const std::string& path, Done done) : done_(std::move(done)) {
  // A new connection knows the file is in WAL mode only once it has read it;
  // until then a checkpoint does nothing.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle to free. With db_ null, run() answers each request
    // with -1, -1.
    sqlite3_close(db_);
    db_ = nullptr;
  }
  thread_ = std::thread([this] {
    foundation::nameCurrentThread("vq-wal");
    run();
  });
}

WalCheckpointer::~WalCheckpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_close(db_);
}

void WalCheckpointer::request() {
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  wake_.notify_one();
}

void WalCheckpointer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return requested_ || stopping_; });
    // Tested before requested_ is served, so a request still pending at destruction is dropped.
    if (stopping_) return;
    requested_ = false;
    lock.unlock();
    int logFrames = -1;
    int copiedFrames = -1;
    if (db_ == nullptr ||
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames) != SQLITE_OK) {
      logFrames = -1;
      copiedFrames = -1;
    }
    if (done_) done_(logFrames, copiedFrames);
    lock.lock();
  }
}

}  // namespace velquo
