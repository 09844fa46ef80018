#pragma once
// VQDNSManager: the engine's server list. It downloads the server-list
// document for the application key from a resolver, keeps it as
// "server.json" in the work directory (written atomically) and hands out one
// host of a kind at a time — resolver, instant-messaging server or REST
// server — moving on to the next candidate when the current one fails and
// downloading a new document when all were tried. With the options' DNS
// switch off it serves the fixed private hosts of the options instead.
//
// A host the document marks "https" keeps that scheme: it is never addressed
// over plain http.
//
// Thread safety: every operation may be called from any thread. Host lists
// have their own locks, the document record one lock, the document file one
// process-wide lock; a download runs on the caller's thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/VQError.h"
#include "engine/runtime/VQSTL.h"

namespace velquo {

class VQConfigManager;

class VQDNSManager {
 public:
  // Host kinds.
  static constexpr int kResolver = 0;
  static constexpr int kIm = 1;
  static constexpr int kRest = 2;

  static constexpr const char* kDocumentFileName = "server.json";
  // The setting holding the document's valid-before time (ms, decimal).
  static constexpr const char* kValidTimeKey = "dns_time";
  // Resolver used until a document names others (overridden by the private
  // options' resolver address when that is set).
  static constexpr const char* kDefaultResolverHost = "rs.velquo.com";
  static constexpr const char* kDocumentPath = "/velquo/server.json";
  // A document that is expired when read stays valid this long.
  static constexpr int64_t kExpiredGraceMs = 259200000;
  static constexpr int kDownloadAttempts = 2;

  struct Host {
    std::string domain;
    std::string ip;
    int port = -1;
    std::string protocol;

    // The URL scheme of the host: its protocol, unchanged.
    std::string scheme() const { return protocol; }
    // The ip when set, else the domain.
    std::string address() const { return ip.empty() ? domain : ip; }
  };

  struct DnsConfig {
    std::string deployName;
    std::string fileVersion = "1";
    VQVector<Host> resolvers;
    VQVector<Host> imServers;
    VQVector<Host> restServers;
  };

  // configManager owns this object and outlives it.
  explicit VQDNSManager(VQConfigManager* configManager);
  virtual ~VQDNSManager() = default;
  VQDNSManager(const VQDNSManager&) = delete;
  VQDNSManager& operator=(const VQDNSManager&) = delete;

  std::shared_ptr<VQError> getCurrentHost(int kind, Host& host);
  std::shared_ptr<VQError> getNextAvailableHost(int kind, Host& host);
  std::shared_ptr<VQError> getHost(int kind, Host& host);
  std::shared_ptr<VQError> privateHost(int kind, Host& host);
  void checkDNS();
  std::shared_ptr<VQError> getDnsListFromServer();
  // Replaces the record with the document in text, or in the document file
  // when fromFile is set.
  std::shared_ptr<VQError> parseDnsServer(const std::string& text, bool fromFile);
  void clearDnsConfig();
  std::string buildUrl(bool useNextResolver);
  void ranomOffer();
  void randomServers(VQVector<Host>& hosts);

  int64_t validBefore() const { return validBefore_.load(); }
  std::string fileVersion() const;
  std::string deployName() const;
  bool gcmEnabled() const { return gcmEnabled_.load(); }
  const std::string& documentPath() const { return documentPath_; }

 private:
  bool dnsEnabled() const;
  VQVector<Host>& hostsOf(int kind);
  std::atomic<int>& indexOf(int kind);
  void resetRecord();
  std::string resolverBase();
  static void adaptAddress(Host& host);

  VQConfigManager* configManager_;
  mutable std::mutex recordMutex_;  // deploy name and file version
  DnsConfig config_;
  // The document's end of validity, ms since 1970; -1: no document.
  std::atomic<int64_t> validBefore_{-1};
  std::atomic<bool> gcmEnabled_{false};
  std::atomic<int> resolverIndex_{0};
  std::atomic<int> imIndex_{0};
  std::atomic<int> restIndex_{0};
  std::string documentPath_;
};

}  // namespace velquo
