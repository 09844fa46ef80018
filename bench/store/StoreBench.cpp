// Engine database speed on real files in a temporary folder: single and
// batched message inserts against a bare prepared INSERT of the same rows
// (each run on a fresh file, with the rows really stored as a counter),
// a 50-message page at 1,000,000 stored messages and the full conversation
// list at 100,000 messages in 1,000 conversations.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/store/BareInsert.h"
#include "engine/runtime/VQPathUtil.h"
#include "engine/store/VQDatabase.h"

namespace velquo {
namespace {

constexpr int kBatch = 50;
constexpr int kPageMessages = 1000000;
constexpr int kPageConversations = 1000;
constexpr int kListMessages = 100000;
constexpr int kListConversations = 1000;

// One work folder per process, removed at exit.
const std::string& workDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "storebench-XXXXXX").string();
    std::string made = mkdtemp(pattern.data());
    static std::string removeAtExit = made;
    atexit([] { std::filesystem::remove_all(removeAtExit); });
    return made;
  }();
  return dir;
}

std::shared_ptr<VQDatabase> openStore(const std::string& user) {
  auto store = std::make_shared<VQDatabase>(
      std::make_shared<VQPathUtil>(workDir(), workDir() + "/log", workDir() + "/appdata"));
  store->open(user);
  return store;
}

std::string storePath(const std::string& user) { return workDir() + "/velquoDB/" + user + ".db"; }

// A user name whose file does not exist yet: the benchmark library calls a
// benchmark several times, and each run inserts into a fresh database.
std::string freshUser(const std::string& name) {
  static int runs = 0;
  return name + "-" + std::to_string(++runs);
}

// The message rows really in the user's (closed) file.
int64_t storedRows(const std::string& user) {
  sqlite3* db = nullptr;
  int64_t rows = -1;
  if (sqlite3_open_v2(storePath(user).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM message;", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      rows = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
  }
  sqlite3_close(db);
  return rows;
}

// Reports the rows the run stored (a counter beside the rate, which counts
// the rows the run asked to insert), fails the run if any is missing, and
// removes the file so the runs do not fill the disk.
void reportStored(benchmark::State& state, const std::string& user, int64_t inserted) {
  const int64_t stored = storedRows(user);
  state.counters["stored"] = static_cast<double>(stored);
  state.SetItemsProcessed(inserted);
  if (stored != inserted) state.SkipWithError("not every inserted row was stored");
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(storePath(user) + suffix);
}

std::shared_ptr<VQMessage> message(int64_t n, const std::string& conversation) {
  auto m = VQMessage::createReceiveMessage(
      conversation, "me",
      std::make_shared<VQTextMessageBody>("a message of ordinary length, #" + std::to_string(n)),
      VQChatType::SINGLE, "id" + std::to_string(n));
  m->setConversationId(conversation);
  m->setTimestamp(1700000000000LL + n);
  m->setServerTime(1700000000000LL + n);
  return m;
}

// Every run starts its ids at 0 in a fresh file, so the product and the bare
// baseline insert the same rows and none is skipped as already stored.
VQMessageList nextBatch(int64_t& counter) {
  VQMessageList batch;
  for (int i = 0; i < kBatch; ++i, ++counter) batch.push_back(message(counter, "bob"));
  return batch;
}

void BM_InsertSingle(benchmark::State& state) {
  const std::string user = freshUser("single");
  auto store = openStore(user);
  int64_t counter = 0;
  std::shared_ptr<VQMessage> m;
  for (auto _ : state) {
    state.PauseTiming();
    m = message(counter++, "bob");
    state.ResumeTiming();
    benchmark::DoNotOptimize(store->insertMessage(m));
  }
  store->close();
  reportStored(state, user, counter);
}
BENCHMARK(BM_InsertSingle);

void BM_InsertBatch50(benchmark::State& state) {
  const std::string user = freshUser("batch");
  auto store = openStore(user);
  int64_t counter = 0;
  VQMessageList batch;
  for (auto _ : state) {
    state.PauseTiming();
    batch = nextBatch(counter);  // the previous batch is freed untimed
    state.ResumeTiming();
    benchmark::DoNotOptimize(store->insertMessages(batch));
  }
  store->close();
  reportStored(state, user, counter);
}
BENCHMARK(BM_InsertBatch50);

// The floor: the same rows through one prepared INSERT in one transaction,
// on a fresh file with the same schema and settings.
void BM_RawSqliteInsertBatch50(benchmark::State& state) {
  const std::string user = freshUser("raw");
  openStore(user)->close();
  int64_t counter = 0;
  {
    bench::BareInsert bare(storePath(user));
    std::vector<bench::BareRow> rows;
    for (auto _ : state) {
      state.PauseTiming();
      rows.clear();
      for (const auto& m : nextBatch(counter)) rows.push_back(bench::bareRow(*m));
      state.ResumeTiming();
      bare.insertTransaction(rows);
    }
  }
  reportStored(state, user, counter);
}
BENCHMARK(BM_RawSqliteInsertBatch50);

// Fills a user's file with `total` messages spread over `conversations`
// conversations (with their rows), in bulk transactions of kFillChunk rows.
void fill(const std::string& user, int total, int conversations) {
  constexpr int kFillChunk = 50000;
  auto store = openStore(user);
  VQConversationList rows;
  for (int c = 0; c < conversations; ++c) {
    rows.push_back(VQDatabase::createConversation("c" + std::to_string(c), 0, ""));
  }
  store->insertConversations(rows);
  for (int start = 0; start < total; start += kFillChunk) {
    VQMessageList chunk;
    for (int n = start; n < std::min(total, start + kFillChunk); ++n) {
      chunk.push_back(message(n, "c" + std::to_string(n % conversations)));
    }
    store->insertMessages(chunk);
  }
}

std::shared_ptr<VQDatabase> filledStore(const std::string& user, int total, int conversations) {
  static std::map<std::string, bool> filled;
  if (!filled[user]) {
    fill(user, total, conversations);
    filled[user] = true;
  }
  return openStore(user);
}

void BM_LoadPage50(benchmark::State& state) {
  auto store = filledStore("page", kPageMessages, kPageConversations);
  // A reference message in the middle of conversation c7's history.
  const std::string reference = "id" + std::to_string(kPageMessages / 2 + 7);
  for (auto _ : state) {
    auto page = store->loadMoreConversationMessages("c7", reference, kBatch, 0);
    if (page.size() != kBatch) state.SkipWithError("short page");
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LoadPage50)->Unit(benchmark::kMicrosecond);

void BM_LoadAllConversations(benchmark::State& state) {
  auto store = filledStore("list", kListMessages, kListConversations);
  for (auto _ : state) {
    VQMap<std::string, std::shared_ptr<VQConversation>> known;
    auto conversations = store->loadAllConversations(known);
    if (conversations.size() != kListConversations) state.SkipWithError("missing conversations");
    benchmark::DoNotOptimize(conversations);
  }
}
BENCHMARK(BM_LoadAllConversations)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velquo
