#pragma once
// Shared set-up of the engine's REST tests: a local REST peer, a temporary
// work directory, a virtual clock, short HTTP time-outs and options whose
// resolver is the peer, plus a server-list document that points every kind of
// host at the peer. An in-memory token store stands in for the engine
// database's profile rows.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQDNSManager.h"
#include "engine/runtime/VQTokenStore.h"
#include "engine/runtime/VQTunables.h"
#include "platform/foundation/Clock.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestEnvironment.h"

namespace velquo::enginetest {

// Generous, so that a loaded machine never trips it (a TLS handshake under
// the sanitizers, with every core busy, has taken more than 5 s): no test
// waits for it.
constexpr int64_t kTestHttpTimeoutMs = 15000;
// For the tests that do wait for a time-out; a slow reply is delayed by
// kSlowReplyMs, which the peer cuts short when it stops.
constexpr int64_t kShortHttpTimeoutMs = 300;
constexpr int kSlowReplyMs = 10000;

class MemoryTokenStore : public VQTokenStore {
 public:
  bool loadToken(const std::string& userName, std::string& token, int64_t& savedAtMs) override {
    std::lock_guard lock(mutex_);
    ++loads;
    auto it = rows_.find(userName);
    if (it == rows_.end()) return false;
    token = it->second.first;
    savedAtMs = it->second.second;
    return true;
  }
  void saveToken(const std::string& userName, const std::string& token, int64_t savedAtMs) override {
    std::lock_guard lock(mutex_);
    rows_[userName] = {token, savedAtMs};
  }
  int loads = 0;

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, int64_t>> rows_;
};

// A host object of the server-list document.
inline std::string hostJson(const std::string& domain, const std::string& protocol = "http",
                            const std::string& ip = "", const std::string& port = "") {
  std::string json = "{\"domain\":\"" + domain + "\",\"protocol\":\"" + protocol + "\"";
  if (!ip.empty()) json += ",\"ip\":\"" + ip + "\"";
  if (!port.empty()) json += ",\"port\":\"" + port + "\"";
  return json + "}";
}

inline std::string hostsJson(const std::vector<std::string>& hosts) {
  std::string json = "{\"hosts\":[";
  for (size_t i = 0; i < hosts.size(); ++i) json += (i ? "," : "") + hosts[i];
  return json + "]}";
}

// The peer, work directory, a fresh environment (virtual clock, single
// instances as new) and options as one part of a fixture: start() in SetUp,
// stop() in TearDown.
class RestPeerWorld {
 public:
  void start() {
    VQTunables tunables;
    tunables.httpShortTimeoutMs = kTestHttpTimeoutMs;
    tunables.httpTimeoutMs = kTestHttpTimeoutMs;
    VQTunables::set(tunables);
    workDir_ = tempDir_.path();
    ASSERT_FALSE(workDir_.empty());
    ASSERT_TRUE(peer_.start());
    peerAddress_ = "127.0.0.1:" + std::to_string(peer_.port());
    options_ = std::make_shared<VQChatConfigs>("", workDir_, "org#app", 0);
    options_->privateConfigs->resolverServer = peerAddress_;
    tokenStore_ = std::make_shared<MemoryTokenStore>();
  }

  void stop() { peer_.stop(); }

  // A document valid for validSeconds from now whose REST and instant-
  // messaging hosts are the given ones (by default, the peer).
  std::string serverList(std::vector<std::string> rest = {}, int64_t validSeconds = 86400,
                         const std::string& fileVersion = "7") const {
    if (rest.empty()) rest = {hostJson(peerAddress_)};
    const auto validBefore = static_cast<int64_t>(foundation::Clock::current()) + validSeconds;
    return "{\"deploy_name\":\"test\",\"file_version\":\"" + fileVersion + "\",\"valid_before\":\"" +
           std::to_string(validBefore) + "\",\"resolver\":" + hostsJson({hostJson(peerAddress_)}) +
           ",\"rest\":" + hostsJson(rest) + ",\"msync-im\":" +
           hostsJson({hostJson("", "tcp", "127.0.0.1", "6717")}) + "}";
  }

  // Makes every engine request give up after kShortHttpTimeoutMs.
  static void shortenHttpTimeouts() {
    VQTunables tunables = VQTunables::current();
    tunables.httpShortTimeoutMs = kShortHttpTimeoutMs;
    tunables.httpTimeoutMs = kShortHttpTimeoutMs;
    VQTunables::set(tunables);
  }

  static peers::RestReply slowReply() {
    peers::RestReply reply;
    reply.delayMs = kSlowReplyMs;
    return reply;
  }

  std::shared_ptr<VQConfigManager> makeConfigManager() {
    auto manager = std::make_shared<VQConfigManager>(tokenStore_, options_);
    manager->init(options_);
    return manager;
  }

  std::string workFile(const std::string& name) const { return workDir_ + "/" + name; }

  supporttest::TemporaryFolder tempDir_;
  supporttest::TestEnvironment environment_;
  peers::RestPeer peer_;
  std::string peerAddress_;
  std::string workDir_;
  std::shared_ptr<VQChatConfigs> options_;
  std::shared_ptr<MemoryTokenStore> tokenStore_;
};

// The fixture of the tests that need the peer alone.
class RestPeerEnvironment : public ::testing::Test, protected RestPeerWorld {
 protected:
  void SetUp() override { RestPeerWorld::start(); }
  void TearDown() override { RestPeerWorld::stop(); }
};

}  // namespace velquo::enginetest
