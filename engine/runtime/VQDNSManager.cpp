/*
 * Chooses the host that callers connect to, using validBefore_ to tell whether a usable document
 * is in memory. With the DNS switch on, getCurrentHost and getNextAvailableHost first run
 * checkDNS, which keeps the loaded document, re-reads the saved file or downloads. File text and
 * downloaded text both pass through parseDnsServer, which fills the three host lists, and then
 * through ranomOffer, which shuffles them and sets the indexes to 0. getHost finally returns the
 * host at the index of its kind. With the switch off, privateHost answers from the options and
 * none of that state is used.
 */
#include "engine/runtime/VQDNSManager.h"

#include <netdb.h>
#include <sys/socket.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQFileStore.h"
#include "engine/runtime/VQHttpRequest.h"
#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUrlEncode.h"
#include "engine/runtime/VQUtils.h"

namespace velquo {

namespace {

// Guards every read and write of a server-list document file.
std::recursive_mutex& documentFileMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Success is an object too, with code NO_ERROR, so callers test the code rather than the pointer.
// An empty description lets VQError fill in its table text.
std::shared_ptr<VQError> error(int code, const std::string& description = "") {
  return std::make_shared<VQError>(code, description);
}

// The value must be a JSON object, as FindMember requires it. A missing member and one of another
// type both give an empty string; hasString tells those cases from a string that is really empty.
std::string stringMember(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return {};
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

bool hasString(const rapidjson::Value& object, const char* name) {
  auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsString();
}

// Each field counts only when it is a JSON string: "port": "443" gives 443, while "port": 443
// leaves the default -1. An element that is no object yields a default host with an empty address,
// which getHost answers with an error.
VQDNSManager::Host hostFrom(const rapidjson::Value& value) {
  VQDNSManager::Host host;
  if (!value.IsObject()) return host;
  if (hasString(value, "domain")) host.domain = stringMember(value, "domain");
  if (hasString(value, "ip")) host.ip = stringMember(value, "ip");
  if (hasString(value, "port")) host.port = static_cast<int>(VQUtils::stringToInt64(stringMember(value, "port")));
  if (hasString(value, "protocol")) host.protocol = stringMember(value, "protocol");
  return host;
}

// Calls visit for each element of document[section]["hosts"] when that is an
// array.
template <typename Visit>
void forEachHost(const rapidjson::Value& document, const char* section, Visit visit) {
  auto it = document.FindMember(section);
  if (it == document.MemberEnd() || !it->value.IsObject()) return;
  auto hosts = it->value.FindMember("hosts");
  if (hosts == it->value.MemberEnd() || !hosts->value.IsArray()) return;
  for (const auto& element : hosts->value.GetArray()) visit(hostFrom(element));
}

// Seconds to milliseconds, saturating: a far-off time from the document
// must not overflow.
int64_t secondsToMillis(int64_t seconds) {
  // The limit is 9223372036854775, and times 1000 that is 9223372036854775000, which still fits in
  // an int64_t.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
  return std::clamp(seconds, -kLimit, kLimit) * 1000;
}

}  // namespace

// configManager is dereferenced here for the work path, so it must not be null. The path is fixed
// from then on.
VQDNSManager::VQDNSManager(VQConfigManager* configManager)
    : configManager_(configManager), documentPath_(configManager->workPath() + "/" + kDocumentFileName) {}

bool VQDNSManager::dnsEnabled() const {
  return configManager_->getChatConfigs()->privateConfigs->enableDnsConfig;
}

// Any kind other than kResolver and kIm falls through to REST, and indexOf does the same, so a
// list and its index stay paired. The list comes back unlocked: take its mutex before touching
// items, or use snapshot().
VQVector<VQDNSManager::Host>& VQDNSManager::hostsOf(int kind) {
  if (kind == kResolver) return config_.resolvers;
  if (kind == kIm) return config_.imServers;
  return config_.restServers;
}

std::atomic<int>& VQDNSManager::indexOf(int kind) {
  if (kind == kResolver) return resolverIndex_;
  if (kind == kIm) return imIndex_;
  return restIndex_;
}

// Returns a copy made under the lock, because resetRecord and parseDnsServer may rewrite the
// string on another thread. It is "1" until the first parse begins, which clears it.
std::string VQDNSManager::fileVersion() const {
  std::lock_guard lock(recordMutex_);
  return config_.fileVersion;
}

std::string VQDNSManager::deployName() const {
  std::lock_guard lock(recordMutex_);
  return config_.deployName;
}

std::shared_ptr<VQError> VQDNSManager::getCurrentHost(int kind, Host& host) {
  VQLog::getInstance().debugStream() << "VQDNSManager::getCurrentHost: type: " << kind;
  if (!dnsEnabled()) return privateHost(kind, host);
  checkDNS();
  return getHost(kind, host);
}

// Moves the shared index of the kind, so the step is seen by every caller asking for that kind,
// not just this one.
std::shared_ptr<VQError> VQDNSManager::getNextAvailableHost(int kind, Host& host) {
  VQLog::getInstance().debugStream() << "VQDNSManager::getNextAvailableHost: type: " << kind;
  if (!dnsEnabled()) return privateHost(kind, host);
  checkDNS();
  if (validBefore_ == -1) return error(VQError::SERVER_GET_DNSLIST_FAILED);
  auto& index = indexOf(kind);
  const int next = index + 1;
  const size_t count = hostsOf(kind).snapshot().size();
  // With 3 hosts and index 2, next is 3 and equals the count: the index returns to 0 and a new
  // document is fetched. With index 0, next is 1 and the second host is simply tried.
  if (next >= 0 && static_cast<size_t>(next) == count) {
    index = 0;
    VQLog::getInstance().infoStream() << "tried all candidates, download again";
    auto result = getDnsListFromServer();
    if (result->code != VQError::NO_ERROR) return result;
  } else {
    index = next;
  }
  VQLog::getInstance().debugStream() << "VQDNSManager::getNextAvailableHost: new index: " << index.load();
  return getHost(kind, host);
}

// Reads the current choice without calling checkDNS, so it neither loads nor downloads anything
// and gives SERVER_GET_DNSLIST_FAILED while validBefore_ is -1.
std::shared_ptr<VQError> VQDNSManager::getHost(int kind, Host& host) {
  VQLog::getInstance().debugStream() << "VQDNSManager::getHost: type: " << kind;
  if (!dnsEnabled()) return privateHost(kind, host);
  if (validBefore_ == -1) return error(VQError::SERVER_GET_DNSLIST_FAILED);
  // Clearing the caller's host first means an index outside the list leaves an empty address,
  // which the test below turns into an error instead of returning an old host.
  host = Host();
  {
    auto& hosts = hostsOf(kind);
    std::lock_guard lock(hosts.mutex);
    const int index = indexOf(kind);
    if (index >= 0 && static_cast<size_t>(index) < hosts.items.size()) host = hosts.items[index];
  }
  if (kind != kIm) adaptAddress(host);
  VQLog::getInstance().infoStream() << "current host: domain: " << host.address() << " port: " << host.port;
  if (host.address().empty()) return error(VQError::SERVER_GET_DNSLIST_FAILED);
  return error(VQError::NO_ERROR);
}

// Only the chat server gets a port from the options; the other kinds keep -1. As in getHost, the
// address of a kIm host is not adapted.
std::shared_ptr<VQError> VQDNSManager::privateHost(int kind, Host& host) {
  const auto options = configManager_->getChatConfigs();
  const auto& privateConfigs = *options->privateConfigs;
  host = Host();
  if (kind == kResolver) {
    host.ip = privateConfigs.resolverServer;
    host.protocol = "http";
    adaptAddress(host);
  } else if (kind == kIm) {
    host.ip = privateConfigs.chatServer;
    host.port = privateConfigs.chatPort;
  } else {
    host.ip = privateConfigs.restServer;
    host.protocol = "http";
    adaptAddress(host);
  }
  if (host.address().empty()) return error(VQError::SERVER_GET_DNSLIST_FAILED);
  return error(VQError::NO_ERROR);
}

// On a network that synthesises IPv6 addresses for IPv4 literals, a numeric
// address is replaced by the bracketed numeric form of its first IPv6 result.
void VQDNSManager::adaptAddress(Host& host) {
  if (host.ip.empty()) return;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Accepts numeric addresses only, so no name lookup takes place: a host name makes getaddrinfo
  // fail and the host stays as it was.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* results = nullptr;
  if (getaddrinfo(host.ip.c_str(), "http", &hints, &results) != 0) return;
  for (addrinfo* it = results; it != nullptr; it = it->ai_next) {
    if (it->ai_family != AF_INET6) continue;
    char text[NI_MAXHOST];
    if (getnameinfo(it->ai_addr, it->ai_addrlen, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) == 0) {
      host.ip = std::string("[") + text + "]";
    }
    break;
  }
  freeaddrinfo(results);
}

void VQDNSManager::checkDNS() {
  VQLog::getInstance().debugStream() << "VQSessionManager::checkDNS()";
  if (configManager_->isSandboxMode() || !dnsEnabled()) return;
  const int64_t now = VQUtils::currentTimeMillis();
  // The usual quick exit: a document in memory that has not expired needs neither the file nor the
  // network.
  if (validBefore_ != -1 && now < validBefore_) return;
  std::string validTime;
  configManager_->getConfigValue(kValidTimeKey, validTime);
  VQLog::getInstance().debugStream() << "valid_time: " << validTime;
  // The saved time only decides between file and download; the real limit is worked out again from
  // the file. clearDnsConfig stores "-1", which forces a download even though the file is still
  // there.
  if (validTime.empty() || validTime == "-1") {
    VQLog::getInstance().infoStream() << "no saved dns list, download it";
    getDnsListFromServer();
  } else {
    if (parseDnsServer("", true)->code == VQError::NO_ERROR) ranomOffer();
    // A parse that failed leaves validBefore_ at -1, so passed becomes the current time plus 1,
    // which is positive, and the download below follows.
    const int64_t passed = VQUtils::currentTimeMillis() - validBefore_;
    VQLog::getInstance().debugStream() << "passed_time: " << passed;
    VQLog::getInstance().debugStream() << "current time: " << VQUtils::currentTimeMillis();
    VQLog::getInstance().debugStream() << "validBefore: " << validBefore_.load();
    VQLog::getInstance().infoStream() << "DNS config expired: " << (passed > 0 ? 1 : 0);
    if (passed > 0) getDnsListFromServer();
  }
  VQLog::getInstance().debugStream() << "checkDNS finished";
}

// Blocks the caller for up to kDownloadAttempts requests and returns the result of the last one
// made. A failed request does not touch the lists in memory, but a reply that fails to parse
// leaves them empty, since parseDnsServer resets first.
std::shared_ptr<VQError> VQDNSManager::getDnsListFromServer() {
  VQLog::getInstance().debugStream() << "getDnsListFromServer()";
  std::string url = buildUrl(false);
  auto result = error(VQError::SERVER_UNKNOWN_ERROR);
  for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
    VQHttpRequest request(url, VQHttpRequest::Headers(), VQHttpRequest::Body(),
                          VQTunables::current().httpShortTimeoutMs);
    VQLog::getInstance().debugStream() << attempt << " time retry";
    std::string reply;
    const long status = request.perform(reply);
    if (!VQHttpRequest::isSuccess(status)) {
      VQLog::getInstance().infoStream() << "getDnsListFromServer code: " << status << " response: " << reply;
      const bool transport = VQHttpRequest::isTransportFailure(status);
      // Only kUnreachable moves on to another resolver; after other failures the next attempt uses
      // the same URL.
      if (status == VQHttpRequest::kUnreachable) url = buildUrl(true);
      result = error(transport ? VQError::SERVER_NOT_REACHABLE : VQError::SERVER_UNKNOWN_ERROR,
                     request.errorDescription());
      continue;
    }
    {
      std::lock_guard lock(documentFileMutex());
      VQFileStore::writeAtomically(documentPath_, reply);
    }
    VQLog::getInstance().debugStream() << "DNS List size: " << static_cast<int64_t>(reply.size());
    // Parses the reply in memory rather than the file, so the new list can be used even if the
    // write did not succeed.
    result = parseDnsServer(reply, false);
    if (result->code == VQError::NO_ERROR) {
      ranomOffer();
      break;
    }
  }
  return result;
}

// The record lock is released before the list locks are taken one by one, so no two are held
// together. The indexes and gcmEnabled_ keep their values.
void VQDNSManager::resetRecord() {
  {
    std::lock_guard lock(recordMutex_);
    config_.deployName.clear();
    config_.fileVersion.clear();
  }
  validBefore_ = -1;
  for (int kind : {kResolver, kIm, kRest}) {
    auto& hosts = hostsOf(kind);
    std::lock_guard lock(hosts.mutex);
    hosts.items.clear();
  }
}

// Resets before reading, so a failure leaves empty lists and validBefore_ at -1. The indexes are
// not touched here, which is why callers run ranomOffer after a success.
std::shared_ptr<VQError> VQDNSManager::parseDnsServer(const std::string& text, bool fromFile) {
  VQLog::getInstance().debugStream() << "VQSessionManager::parseDnsServer: " << text;
  resetRecord();
  std::string content = text;
  if (fromFile) {
    std::lock_guard lock(documentFileMutex());
    // A failed read leaves content empty, which then ends in the parse error below.
    VQFileStore::read(documentPath_, content);
  }
  rapidjson::Document doc;
  if (!parseJson(doc, content) || !doc.IsObject() || !doc.HasMember("msync-im")) {
    return error(VQError::SERVER_UNKNOWN_ERROR, "");
  }
  {
    std::lock_guard lock(recordMutex_);
    config_.deployName = stringMember(doc, "deploy_name");
    config_.fileVersion = stringMember(doc, "file_version");
  }
  // Only the string "true" turns this on; a JSON boolean true counts as off.
  gcmEnabled_ = stringMember(doc, "gcm_enabled") == "true";
  if (hasString(doc, "valid_before")) {
    const int64_t now = VQUtils::currentTimeMillis();
    int64_t validBefore = secondsToMillis(VQUtils::stringToInt64(stringMember(doc, "valid_before")));
    // The document gives seconds: "1700000000" becomes 1700000000000 ms. A value of "0", or one
    // already past, is replaced by now + 259200000.
    if (validBefore < 1 || validBefore < now) {
      VQLog::getInstance().debugStream() << "no valid time or already expired, add 3 days";
      validBefore = now + kExpiredGraceMs;
    }
    VQLog::getInstance().debugStream() << "current time: " << now;
    VQLog::getInstance().debugStream() << "valid time: " << validBefore;
    validBefore_ = validBefore;
    configManager_->setConfigValue(kValidTimeKey, VQUtils::int64ToString(validBefore));
    configManager_->saveConfigs();
  }
  const bool usingHttps = configManager_->getChatConfigs()->usingHttps;
  auto append = [](VQVector<Host>& list) {
    return [&list](const Host& host) {
      std::lock_guard lock(list.mutex);
      list.items.push_back(host);
    };
  };
  forEachHost(doc, "resolver", append(config_.resolvers));
  auto appendRest = append(config_.restServers);
  forEachHost(doc, "rest", [&](const Host& host) {
    // Drops REST hosts marked "https" when the options have HTTPS off; other REST hosts are kept
    // either way. Resolvers and IM servers are not filtered.
    if (host.protocol != "https" || usingHttps) appendRest(host);
  });
  forEachHost(doc, "msync-im", append(config_.imServers));
  return error(VQError::NO_ERROR);
}

void VQDNSManager::clearDnsConfig() {
  VQLog::getInstance().debugStream() << "clearDnsConfig()";
  validBefore_ = -1;
  configManager_->setConfigValue(kValidTimeKey, "-1");
  resolverIndex_ = 0;
  imIndex_ = 0;
  restIndex_ = 0;
}

// The default address: the private resolver when the options name one (a
// host, host:port or a whole scheme://host:port), else the built-in resolver.
std::string VQDNSManager::resolverBase() {
  const std::string configured = configManager_->getChatConfigs()->privateConfigs->resolverServer;
  if (configured.find("://") != std::string::npos) return configured;
  return "http://" + (configured.empty() ? std::string(kDefaultResolverHost) : configured);
}

// Uses the resolver at resolverIndex_ when a document is loaded, else resolverBase(). With 2
// resolvers and index 1, useNextResolver makes the index 2, which is past the end, so the default
// address is used again.
std::string VQDNSManager::buildUrl(bool useNextResolver) {
  std::string url = resolverBase() + kDocumentPath;
  if (validBefore_ != -1) {
    if (useNextResolver) ++resolverIndex_;
    Host resolver;
    bool found = false;
    {
      std::lock_guard lock(config_.resolvers.mutex);
      const int index = resolverIndex_;
      if (index >= 0 && static_cast<size_t>(index) < config_.resolvers.items.size()) {
        resolver = config_.resolvers.items[index];
        found = true;
      }
    }
    if (found) {
      adaptAddress(resolver);
      const std::string scheme = resolver.scheme().empty() ? "http" : resolver.scheme();
      url = scheme + "://" + resolver.address() + kDocumentPath;
    }
  }
  // Reads the version through fileVersion() to get its lock; the values are encoded because they
  // go into a query string.
  url += "?sdk_version=" + urlEncode(configManager_->sdkVersion()) +
         "&app_key=" + urlEncode(configManager_->appKey()) + "&file_version=" + urlEncode(fileVersion());
  VQLog::getInstance().infoStream() << "buildUrl(): " << url;
  return url;
}

// Must follow each successful parse: it points the indexes at the start of the new lists, and the
// shuffle makes that first host a random one.
void VQDNSManager::ranomOffer() {
  VQLog::getInstance().debugStream() << "ranomOffer";
  resolverIndex_ = 0;
  imIndex_ = 0;
  restIndex_ = 0;
  auto logIm = [this] {
    for (const auto& host : config_.imServers.snapshot()) VQLog::getInstance().debugStream() << host.ip;
  };
  VQLog::getInstance().debugStream() << "imServer before random: ";
  logIm();
  randomServers(config_.resolvers);
  randomServers(config_.imServers);
  randomServers(config_.restServers);
  VQLog::getInstance().debugStream() << "imServer after random: ";
  logIm();
}

// Draws hosts from a pool until it is empty, so each one appears exactly once in the new order.
// The lock is held throughout, so no reader sees a half-filled list.
void VQDNSManager::randomServers(VQVector<Host>& hosts) {
  VQLog::getInstance().debugStream() << "randomServers ";
  std::lock_guard lock(hosts.mutex);
  std::vector<Host> pool = std::move(hosts.items);
  hosts.items.clear();
  while (!pool.empty()) {
    // The pick must lie between 0 and pool.size() - 1, as it is used unchecked as an index and for
    // the erase.
    const int pick = VQUtils::random(static_cast<int>(pool.size()));
    hosts.items.push_back(pool[pick]);
    pool.erase(pool.begin() + pick);
  }
}

}  // namespace velquo
