// Login and reconnection times of the session manager against the local REST
// peer and the local messaging server on loopback.
//   BM_Login: from login() to logged in (server list, token, connect, login
//   answer) on a session made for the run, as at the app's start. Goal:
//   under 50 ms.
//   BM_LoginAfterLogout: the same right after a logout of the same session,
//   made while its connection was idle between reads. Goal: under 50 ms.
//   BM_Reconnect: from the server's restart to logged in again, with the
//   reconnect delays set to zero. Goal: under 1 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTokenStore.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"
#include "engine/session/VQSessionManager.h"
#include "tests/peers/msgserver/MsgServer.h"
#include "tests/peers/rest/RestPeer.h"

namespace {

using Clock = std::chrono::steady_clock;
using velquo::VQSessionManager;

constexpr char kUser[] = "alice";
constexpr char kPassword[] = "secret";
constexpr auto kEventWait = std::chrono::seconds(10);
constexpr int64_t kListValidSeconds = 86400;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class NoTokenStore : public velquo::VQTokenStore {
 public:
  bool loadToken(const std::string&, std::string&, int64_t&) override { return false; }
  void saveToken(const std::string&, const std::string&, int64_t) override {}
};

// Counts connection events and lets the benchmark wait for the next one.
class Events : public velquo::VQConnectionListener {
 public:
  void onConnect() override { bump(connects_); }
  void onDisconnect(std::shared_ptr<velquo::VQError>) override { bump(disconnects_); }
  void onPong() override { bump(pongs_); }
  int connects() { return read(connects_); }
  int disconnects() { return read(disconnects_); }
  int pongs() { return read(pongs_); }
  bool waitConnects(int count) { return waitFor(connects_, count); }
  bool waitDisconnects(int count) { return waitFor(disconnects_, count); }
  bool waitPongs(int count) { return waitFor(pongs_, count); }

 private:
  void bump(int& counter) {
    std::lock_guard lock(mutex_);
    ++counter;
    changed_.notify_all();
  }
  int read(const int& counter) {
    std::lock_guard lock(mutex_);
    return counter;
  }
  bool waitFor(const int& counter, int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kEventWait, [&] { return counter >= count; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  int connects_ = 0;
  int disconnects_ = 0;
  int pongs_ = 0;
};

// A REST peer and a messaging server accepting its tokens, and a session
// whose options point at them through the server list.
class Environment {
 public:
  Environment() {
    char pattern[] = "/tmp/vqbench-XXXXXX";
    workDir_ = ::mkdtemp(pattern);
    velquo::VQLog::getInstance().setLogLevel(1);
    peer_.start();
    peer_.addUser(kUser, kPassword);
    server_.setTokenCheck([this](const std::string& user, const std::string& token) {
      return peer_.tokenValid(user, token);
    });
    server_.start();
    const std::string peerHost = "{\"domain\":\"127.0.0.1:" + std::to_string(peer_.port()) + "\",\"protocol\":\"http\"}";
    const std::string imHost =
        "{\"ip\":\"127.0.0.1\",\"port\":\"" + std::to_string(server_.port()) + "\",\"protocol\":\"tcp\"}";
    const int64_t validBefore = velquo::VQUtils::currentTimeMillis() / 1000 + kListValidSeconds;
    peer_.setServerList("{\"deploy_name\":\"bench\",\"file_version\":\"1\",\"valid_before\":\"" +
                        std::to_string(validBefore) + "\",\"resolver\":{\"hosts\":[" + peerHost +
                        "]},\"rest\":{\"hosts\":[" + peerHost + "]},\"msync-im\":{\"hosts\":[" + imHost + "]}}");
    newSession();
  }
  ~Environment() {
    session_.reset();
    server_.stop();
    peer_.stop();
    velquo::VQUtils::removePath(workDir_);
  }

  // Replaces the session with a new one on the same work folder, as a new
  // start of the app makes.
  void newSession() {
    session_.reset();
    options_ = std::make_shared<velquo::VQChatConfigs>("", workDir_, "org#app", 0);
    options_->privateConfigs->resolverServer = "127.0.0.1:" + std::to_string(peer_.port());
    configManager_ = std::make_shared<velquo::VQConfigManager>(std::make_shared<NoTokenStore>(), options_);
    configManager_->init(options_);
    session_ = std::make_unique<VQSessionManager>(configManager_);
    session_->addConnectionListener(&events_);
  }

  // Logs in and waits for the listeners to hear it; the iteration time is
  // the login call's. False (the run marked failed) when it did not succeed.
  bool timedLogin(benchmark::State& state) {
    const int connects = events_.connects();
    const auto start = Clock::now();
    const int code = session_->login(kUser, kPassword)->code;
    state.SetIterationTime(secondsSince(start));
    if (code == 0 && events_.waitConnects(connects + 1)) return true;
    state.SkipWithError("login failed");
    return false;
  }

  std::string workDir_;
  peers::RestPeer peer_;
  msgserver::MsgServer server_;
  std::shared_ptr<velquo::VQChatConfigs> options_;
  std::shared_ptr<velquo::VQConfigManager> configManager_;
  std::unique_ptr<VQSessionManager> session_;
  Events events_;
};

void BM_Login(benchmark::State& state) {
  velquo::VQTunables::reset();
  Environment env;
  for (auto _ : state) {
    if (!env.timedLogin(state)) break;
    state.PauseTiming();
    env.session_->logout();
    env.newSession();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Login)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoginAfterLogout(benchmark::State& state) {
  velquo::VQTunables::reset();
  Environment env;
  int pongsBeforeLogin = env.events_.pongs();
  if (env.session_->login(kUser, kPassword)->code != 0) {
    state.SkipWithError("first login failed");
    return;
  }
  for (auto _ : state) {
    // The server answers a login's first read with a pong: once the
    // listeners heard it, the connection waits in its next read step.
    if (!env.events_.waitPongs(pongsBeforeLogin + 1)) {
      state.SkipWithError("no answer to the login's first read");
      break;
    }
    env.session_->logout();
    pongsBeforeLogin = env.events_.pongs();
    if (!env.timedLogin(state)) break;
  }
}
BENCHMARK(BM_LoginAfterLogout)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Reconnect(benchmark::State& state) {
  velquo::VQTunables tunables;
  for (int64_t* value : {&tunables.reconnectShortBaseMs, &tunables.reconnectShortSpreadMs,
                         &tunables.reconnectMediumBaseMs, &tunables.reconnectMediumSpreadMs,
                         &tunables.reconnectLongBaseMs, &tunables.reconnectLongSpreadMs}) {
    *value = 0;
  }
  velquo::VQTunables::set(tunables);
  Environment env;
  if (env.session_->login(kUser, kPassword)->code != 0 || !env.events_.waitConnects(1)) {
    state.SkipWithError("login failed");
    return;
  }
  const int port = env.server_.port();
  for (auto _ : state) {
    const int connects = env.events_.connects();
    const int disconnects = env.events_.disconnects();
    env.server_.stop();
    if (!env.events_.waitDisconnects(disconnects + 1)) {
      state.SkipWithError("no disconnect");
      break;
    }
    const auto start = Clock::now();
    env.server_.start("127.0.0.1", port);
    const bool back = env.events_.waitConnects(connects + 1);
    state.SetIterationTime(secondsSince(start));
    if (!back) {
      state.SkipWithError("no reconnection");
      break;
    }
  }
  velquo::VQTunables::reset();
}
BENCHMARK(BM_Reconnect)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
