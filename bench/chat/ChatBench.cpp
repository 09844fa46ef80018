// The chat manager under load: a storm of room messages that the local
// messaging server queues at once and hands out in pages of 100, and sends one after another that each
// wait for the server's acknowledgement, and one too big to send.
//   BM_RoomStorm: messages a second from the enqueue to the last listener
//   call, every message stored. Its floor, measured in the same run after
//   each storm: the same number of room rows through a bare prepared SQLite
//   INSERT into a fresh file with the store's schema and indexes, one
//   transaction per page as the engine stores them (counters floor_per_s and
//   ratio_to_floor; goal: ratio at least 0.5).
//   BM_SendTooLargeExtension: a message whose extension holds 1.5 million
//   numbers (about 25 MB on the wire, no text), from the send to its
//   failure (goal: well under a second; it is never stored or queued).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "bench/store/BareInsert.h"
#include "engine/protocol/MessageBody.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQPathUtil.h"
#include "engine/session/VQSessionManager.h"
#include "engine/store/VQChatManager.h"
#include "engine/store/VQDatabase.h"
#include "platform/foundation/Clock.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/peers/rest/RestPeer.h"

namespace velquo {
namespace {

constexpr int kStormMessages = 10000;
constexpr int kPageSize = 100;
constexpr int kSequentialSends = 1000;
constexpr char kUser[] = "bench";
constexpr char kPeer[] = "peer";
constexpr char kPassword[] = "secret";
constexpr int64_t kListValidSeconds = 86400;
constexpr char kRoomText[] = "a room message of ordinary length, with a gift or a heart";

// Counts received messages and wakes a waiter when a target is reached.
class CountingListener : public VQChatManagerListener {
 public:
  void didReceiveMessages(const VQMessageList& messages) override {
    std::lock_guard lock(mutex_);
    received_ += static_cast<int>(messages.size());
    changed_.notify_all();
  }
  void waitForReceived(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return received_ >= count; });
  }
  void reset() {
    std::lock_guard lock(mutex_);
    received_ = 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int received_ = 0;
};

// The peers and one logged-in engine, set up once for all runs.
class ChatBenchEnvironment {
 public:
  static ChatBenchEnvironment& instance() {
    static ChatBenchEnvironment environment;
    return environment;
  }

  msgserver::MsgServer server;
  CountingListener listener;
  // Every storm takes fresh item ids and a room of its own, also across
  // repetitions: the engine drops an id it has stored already as a repeat.
  uint64_t nextItemId = 1;
  int nextRoom = 0;
  std::shared_ptr<VQDatabase> database;
  std::unique_ptr<VQChatManager> chat;

  // A new store file of its own with the engine's schema, closed, for the
  // bare floor.
  std::string newFloorFile() {
    const std::string user = "floor" + std::to_string(nextFloor_++);
    auto pathUtil = std::make_shared<VQPathUtil>(workPath_, "", "");
    VQDatabase(pathUtil).open(user);
    return pathUtil->userDatabasePath(user);
  }

 private:
  ChatBenchEnvironment() {
    char pattern[] = "/tmp/vqchatbench-XXXXXX";
    workPath_ = ::mkdtemp(pattern);
    peer_.start();
    peer_.addUser(kUser, kPassword);
    peer_.addUser(kPeer, kPassword);
    server.setTokenCheck(
        [this](const std::string& user, const std::string& token) { return peer_.tokenValid(user, token); });
    server.setPageSize(kPageSize);
    server.start();
    const std::string rest = "127.0.0.1:" + std::to_string(peer_.port());
    const auto validBefore = static_cast<int64_t>(foundation::Clock::current()) + kListValidSeconds;
    peer_.setServerList(
        "{\"deploy_name\":\"bench\",\"file_version\":\"1\",\"valid_before\":\"" +
        std::to_string(validBefore) + "\",\"resolver\":{\"hosts\":[{\"domain\":\"" + rest +
        "\",\"protocol\":\"http\"}]},\"rest\":{\"hosts\":[{\"domain\":\"" + rest +
        "\",\"protocol\":\"http\"}]},\"msync-im\":{\"hosts\":[{\"domain\":\"\",\"protocol\":\"tcp\","
        "\"ip\":\"127.0.0.1\",\"port\":\"" + std::to_string(server.port()) + "\"}]}}");
    options_ = std::make_shared<VQChatConfigs>("", workPath_, "org#app", 0);
    options_->privateConfigs->resolverServer = rest;
    database = std::make_shared<VQDatabase>(std::make_shared<VQPathUtil>(workPath_, "", ""));
    database->open(kUser);
    config_ = std::make_shared<VQConfigManager>(database, options_);
    config_->init(options_);
    session_ = std::make_shared<VQSessionManager>(config_);
    chat = std::make_unique<VQChatManager>(config_, session_, database);
    session_->addConnectionListener(chat.get());
    chat->addListener(&listener);
    session_->login(kUser, kPassword);
  }
  ~ChatBenchEnvironment() {
    session_->removeConnectionListener(chat.get());
    session_->logout();
    chat->onDestroy();
    chat.reset();
    session_.reset();
    server.stop();
    peer_.stop();
    std::filesystem::remove_all(workPath_);
  }

  std::string workPath_;
  int nextFloor_ = 0;
  peers::RestPeer peer_;
  std::shared_ptr<VQChatConfigs> options_;
  std::shared_ptr<VQConfigManager> config_;
  std::shared_ptr<VQSessionManager> session_;
};

pb::Meta roomItem(uint64_t id, const std::string& room) {
  auto content = std::make_unique<protocol::MessageBodyContent>(pb::MessageBody_Content::TEXT);
  content->setText(kRoomText);
  pb::Meta meta;
  meta.set_id(id);
  meta.set_ns(pb::Meta::CHAT);
  meta.set_timestamp(1700000000000 + id);
  meta.mutable_from()->set_name(kPeer);
  meta.mutable_to()->set_name(room);
  meta.set_payload(protocol::MessageBody(pb::MessageBody::CHATROOM, protocol::JID(kPeer),
                                         protocol::JID(room), std::move(content))
                       .serialize());
  return meta;
}

// The storm's rows as the store writes them, in pages of kPageSize.
std::vector<std::vector<bench::BareRow>> floorPages(uint64_t firstId, const std::string& room) {
  std::vector<std::vector<bench::BareRow>> pages(kStormMessages / kPageSize);
  for (int i = 0; i < kStormMessages; ++i) {
    const uint64_t id = firstId + static_cast<uint64_t>(i);
    auto message = VQMessage::createReceiveMessage(kPeer, room, std::make_shared<VQTextMessageBody>(kRoomText),
                                                   VQChatType::CHATROOM, std::to_string(id));
    message->setTimestamp(static_cast<int64_t>(1700000000000 + id));
    message->setServerTime(message->timestamp());
    pages[static_cast<size_t>(i / kPageSize)].push_back(bench::bareRow(*message));
  }
  return pages;
}

// Seconds the bare inserts of the pages take on a fresh file.
double floorSeconds(ChatBenchEnvironment& environment, const std::vector<std::vector<bench::BareRow>>& pages) {
  bench::BareInsert bare(environment.newFloorFile());
  const auto start = std::chrono::steady_clock::now();
  for (const auto& page : pages) bare.insertTransaction(page);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RoomStorm(benchmark::State& state) {
  auto& environment = ChatBenchEnvironment::instance();
  double stormSeconds = 0;
  double floorTotalSeconds = 0;
  for (auto _ : state) {
    const std::string room = "room" + std::to_string(environment.nextRoom++);
    environment.chat->updateChatroomCache({std::make_shared<VQChatroom>(room)});
    std::vector<pb::Meta> items;
    items.reserve(kStormMessages);
    const uint64_t firstId = environment.nextItemId;
    for (int i = 0; i < kStormMessages; ++i) items.push_back(roomItem(environment.nextItemId++, room));
    environment.listener.reset();
    const auto start = std::chrono::steady_clock::now();
    environment.server.enqueueAll(kUser, std::move(items));
    environment.listener.waitForReceived(kStormMessages);
    const auto end = std::chrono::steady_clock::now();
    stormSeconds += std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    state.PauseTiming();
    const auto conversation = environment.chat->getConversation(room, VQChatType::CHATROOM, false);
    if (!conversation || conversation->messagesCount() != kStormMessages) {
      state.SkipWithError("not every room message was stored");
    }
    floorTotalSeconds += floorSeconds(environment, floorPages(firstId, room));
    state.ResumeTiming();
  }
  const double messages = static_cast<double>(state.iterations()) * kStormMessages;
  state.SetItemsProcessed(static_cast<int64_t>(messages));
  if (stormSeconds > 0 && floorTotalSeconds > 0) {
    state.counters["floor_per_s"] = messages / floorTotalSeconds;
    state.counters["ratio_to_floor"] = floorTotalSeconds / stormSeconds;
  }
}
BENCHMARK(BM_RoomStorm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Wall time: the sending thread mostly waits for the server's answer. Only
// acknowledged sends count as processed items; a failed send is counted apart.
void BM_SendSequential(benchmark::State& state) {
  auto& environment = ChatBenchEnvironment::instance();
  VQCallbackObserverHandle handle;
  std::mutex mutex;
  std::condition_variable done;
  int64_t acknowledged = 0;
  int64_t failed = 0;
  const auto finish = [&](int64_t& outcome) {
    std::lock_guard lock(mutex);
    ++outcome;
    done.notify_all();
    return true;
  };
  auto callback = std::make_shared<VQCallback>(
      handle, [&] { return finish(acknowledged); }, [&](std::shared_ptr<VQError>) { return finish(failed); });
  for (auto _ : state) {
    for (int i = 0; i < kSequentialSends; ++i) {
      auto message = VQMessage::createSendMessage(
          kUser, kPeer, std::make_shared<VQTextMessageBody>("one after another"), VQChatType::SINGLE);
      message->setCallback(callback);
      std::unique_lock lock(mutex);
      const int64_t target = acknowledged + failed + 1;
      lock.unlock();
      environment.chat->sendMessage(message);
      lock.lock();
      done.wait(lock, [&] { return acknowledged + failed >= target; });
    }
  }
  state.SetItemsProcessed(acknowledged);
  state.counters["acknowledged"] = static_cast<double>(acknowledged);
  state.counters["failed"] = static_cast<double>(failed);
  if (failed != 0) state.SkipWithError("a send was not acknowledged");
}
BENCHMARK(BM_SendSequential)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SendTooLargeExtension(benchmark::State& state) {
  constexpr int kNumbers = 1500000;
  auto& environment = ChatBenchEnvironment::instance();
  VQCallbackObserverHandle handle;
  std::mutex mutex;
  std::condition_variable done;
  std::shared_ptr<VQError> failure;
  bool succeeded = false;
  auto callback = std::make_shared<VQCallback>(
      handle,
      [&] {
        std::lock_guard lock(mutex);
        succeeded = true;
        done.notify_all();
        return true;
      },
      [&](std::shared_ptr<VQError> error) {
        std::lock_guard lock(mutex);
        failure = std::move(error);
        done.notify_all();
        return true;
      });
  for (auto _ : state) {
    state.PauseTiming();
    auto message = VQMessage::createSendMessage(kUser, kPeer, std::make_shared<VQTextMessageBody>(""),
                                                VQChatType::SINGLE);
    for (int i = 0; i < kNumbers; ++i) message->setAttribute("n" + std::to_string(i), i);
    message->setCallback(callback);
    failure.reset();
    state.ResumeTiming();
    environment.chat->sendMessage(message);
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return failure || succeeded; });
    lock.unlock();
    state.PauseTiming();
    message.reset();
    state.ResumeTiming();
  }
  if (succeeded || !failure || failure->code != VQError::MESSAGE_INVALID) {
    state.SkipWithError("the message did not fail as too large");
  }
}
BENCHMARK(BM_SendTooLargeExtension)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velquo

