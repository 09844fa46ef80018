/*
 * Stresses one store from six threads: each writer fills its own conversation while two readers
 * load pages and conversations until the writers are done. Afterwards the totals are checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "StoreFixture.h"

namespace velquo {
namespace {

constexpr int kWriters = 4;
constexpr int kBatches = 20;
constexpr int kBatchSize = 10;

class DatabaseThreadsTest : public enginetest::StoreTest {};

// Writers, readers and cache walks from several threads at once: the store
// lock serialises them, so every row arrives and every page is whole.
TEST_F(DatabaseThreadsTest, ConcurrentWritersAndReadersSeeWholeBatches) {
  ASSERT_EQ(store->open("me").code, 0);
  // Cleared only after all writers are joined; the readers loop on it, so joining them first would
  // never return.
  std::atomic<bool> writing{true};
  std::atomic<int> badPages{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      const std::string conversation = "c" + std::to_string(w);
      for (int b = 0; b < kBatches; ++b) {
        VQMessageList batch;
        for (int i = 0; i < kBatchSize; ++i) {
          // Serves as id suffix and time, and does not repeat within a conversation: batch 3,
          // message 4 gives 34.
          const int n = b * kBatchSize + i;
          batch.push_back(
              textMessage(conversation + "-" + std::to_string(n), "bob", conversation, n));
        }
        store->insertMessages(batch);
        store->markAllMessagesAsRead(conversation, true);
      }
    });
  }
  auto reader = [&] {
    while (writing) {
      for (int w = 0; w < kWriters; ++w) {
        auto page = store->loadMoreConversationMessages("c" + std::to_string(w), "", 1000, 0);
        // Batches hold 10 messages, so a page of, say, 37 shows a batch half written. The limit of
        // 1000 lies above the 200 messages of a conversation and never cuts a page.
        if (page.size() % kBatchSize != 0) ++badPages;
      }
      VQMap<std::string, std::shared_ptr<VQConversation>> known;
      store->loadAllConversations(known);
    }
  };
  std::thread reader1(reader);
  std::thread reader2(reader);
  for (auto& thread : threads) thread.join();
  writing = false;
  reader1.join();
  reader2.join();

  EXPECT_EQ(badPages, 0);
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(store->loadMoreConversationMessages("c" + std::to_string(w), "", 1000, 0).size(),
              static_cast<size_t>(kBatches * kBatchSize));
  }
  // 4 * 20 * 10 = 800 rows, each marked as read by its own writer.
  EXPECT_EQ(enginetest::sqlValue(dbPath("me"), "SELECT count(*) FROM message WHERE isread = 1"),
            std::to_string(kWriters * kBatches * kBatchSize));
}

}  // namespace
}  // namespace velquo
