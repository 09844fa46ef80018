/*
 * Checks how a server list is downloaded, stored, expired and walked through, using a local REST
 * peer and a clock that the tests move. A config manager from the fixture gives access to the DNS
 * manager, and asking that for a host brings in the document when none is held yet. The tests
 * count requests at the document path to tell a download from a reuse of stored data. The peer's
 * answer therefore has to be set before the call that may download.
 */
#include "engine/runtime/VQDNSManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/runtime/VQConfigManager.h"
#include "tests/engine/runtime/RestPeerEnvironment.h"

namespace velquo {
namespace {

using enginetest::hostJson;

constexpr const char* kDocumentPath = "/velquo/server.json";
// 3 * 24 * 3600 * 1000 milliseconds, the same unit as validBefore() and nowMs().
constexpr int64_t kThreeDaysMs = 259200000;

class VQDNSManagerTest : public enginetest::RestPeerEnvironment {
 protected:
  std::string readFile(const std::string& name) const {
    std::ifstream in(workFile(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Counts only requests that reached the peer, so an attempt that fails to resolve its host adds
  // nothing.
  size_t downloads() const { return peer_.requestsTo(kDocumentPath).size(); }
  // The clock gives seconds as a floating-point number; multiplying before the cast keeps the
  // milliseconds.
  int64_t nowMs() const { return static_cast<int64_t>(foundation::Clock::current() * 1000); }
  // Builds a document valid for one hour that lists messaging hosts only. valid_before is written
  // in seconds and as a string, hence the division by 1000, while validBefore() reports
  // milliseconds.
  std::string imDocument(const std::vector<std::string>& im) const {
    return "{\"valid_before\":\"" + std::to_string(nowMs() / 1000 + 3600) +
           "\",\"msync-im\":" + enginetest::hostsJson(im) + "}";
  }
};

TEST_F(VQDNSManagerTest, FirstDownloadSendsTheQueryAndStoresTheDocument) {
  const std::string document = serverList();
  peer_.setServerList(document);
  auto config = makeConfigManager();
  VQDNSManager::Host host;
  ASSERT_EQ(config->dnsManager()->getCurrentHost(VQDNSManager::kRest, host)->code, 0);
  EXPECT_EQ(host.address(), peerAddress_);

  auto sent = peer_.requestsTo(kDocumentPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  // With no document held, the version asked for is 1. The '#' in the app key must travel as %23,
  // since a bare one would start a URL fragment and cut off the rest of the query.
  EXPECT_EQ(sent[0].target, std::string(kDocumentPath) + "?sdk_version=3.1.1&app_key=org%23app&file_version=1");
  // The copy on disk has to match the reply byte for byte, not be a rewritten form of the parsed
  // data.
  EXPECT_EQ(readFile("server.json"), document);
  EXPECT_NE(readFile("config.json").find("\"dns_time\": \""), std::string::npos);

  // The next download asks with the document's own version, at its resolver.
  ASSERT_EQ(config->dnsManager()->getDnsListFromServer()->code, 0);
  sent = peer_.requestsTo(kDocumentPath);
  ASSERT_EQ(sent.size(), 2u);
  // The 7 comes from the document just stored, which shows that the version in the query follows
  // the held document.
  EXPECT_EQ(sent[1].query.at("file_version"), "7");
}

TEST_F(VQDNSManagerTest, ExpiredValidBeforeGivesThreeDaysFromReading) {
  // The negative offset puts valid_before 100 seconds in the past, so the list is already expired
  // when it is first read.
  peer_.setServerList(serverList({}, -100));
  auto config = makeConfigManager();
  VQDNSManager::Host host;
  ASSERT_EQ(config->dnsManager()->getCurrentHost(VQDNSManager::kRest, host)->code, 0);
  // An exact comparison works here only because the clock stands still between the reading and
  // this line.
  EXPECT_EQ(config->dnsManager()->validBefore(), nowMs() + kThreeDaysMs);
}

TEST_F(VQDNSManagerTest, ValidBeforeOutsideTheClockRangeIsHandled) {
  auto config = makeConfigManager();
  auto dns = config->dnsManager();
  const std::string hosts = ",\"msync-im\":" + enginetest::hostsJson({hostJson("", "tcp", "127.0.0.1", "1")}) + "}";
  // Twenty nines exceed the int64 range, which ends near 9.2e18. The document must still be
  // accepted with a validity in the future; the exact value is left open.
  ASSERT_EQ(dns->parseDnsServer("{\"valid_before\":\"99999999999999999999\"" + hosts, false)->code, 0);
  EXPECT_GT(dns->validBefore(), nowMs());
  ASSERT_EQ(dns->parseDnsServer("{\"valid_before\":\"-99999999999999999999\"" + hosts, false)->code, 0);
  // A hugely negative time counts as expired and so gets the same three days as any past one.
  EXPECT_EQ(dns->validBefore(), nowMs() + kThreeDaysMs);
}

// A number too large for a double makes the whole document unreadable, as
// any other JSON error does.
TEST_F(VQDNSManagerTest, NumberBeyondTheDoubleRangeIsAParseError) {
  auto config = makeConfigManager();
  auto dns = config->dnsManager();
  const std::string hosts = "\"msync-im\":" + enginetest::hostsJson({hostJson("", "tcp", "127.0.0.1", "1")});
  // 10e308 equals 1e309, above the largest double of about 1.8e308, although its exponent alone
  // looks within range.
  for (const char* number : {"10e308", "1e400", "-10e308"}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(dns->parseDnsServer("{\"ttl\":" + std::string(number) + "," + hosts + "}", false)->code,
              VQError::SERVER_UNKNOWN_ERROR);
  }
  // The opposite end is no error: 1e-400 is too small for a double and the document is still
  // accepted.
  EXPECT_EQ(dns->parseDnsServer("{\"ttl\":1e-400," + hosts + "}", false)->code, 0);
}

// Past its validity the stored document is read again (and granted three
// days) without a download; a stored document that no longer reads is
// treated as missing and downloaded anew.
TEST_F(VQDNSManagerTest, ExpiryRereadsTheStoredDocumentAndReplacesABrokenOne) {
  peer_.setServerList(serverList({}, 100));
  auto config = makeConfigManager();
  auto dns = config->dnsManager();
  VQDNSManager::Host host;
  ASSERT_EQ(dns->getCurrentHost(VQDNSManager::kRest, host)->code, 0);
  ASSERT_EQ(downloads(), 1u);

  // The list was valid for 100 seconds, so 200 seconds later it is past its time by 100.
  environment_.clock().advance(200);
  ASSERT_EQ(dns->getCurrentHost(VQDNSManager::kRest, host)->code, 0);
  EXPECT_EQ(downloads(), 1u);
  EXPECT_EQ(dns->validBefore(), nowMs() + kThreeDaysMs);

  // Cuts the stored JSON off in the middle of an array. The list in memory is still valid at this
  // point, so the damage shows only at the next reading.
  std::ofstream(workFile("server.json"), std::ios::trunc) << "{\"msync-im\": {\"hosts\": [";
  // Four days outlast the three granted by the previous reading, which forces the stored document
  // to be read once more.
  environment_.clock().advance(4 * 86400);
  ASSERT_EQ(dns->getCurrentHost(VQDNSManager::kRest, host)->code, 0);
  EXPECT_EQ(downloads(), 2u);
  EXPECT_EQ(host.address(), peerAddress_);
}

TEST_F(VQDNSManagerTest, NextHostWalksTheListThenDownloadsAgain) {
  // The two hosts differ only in port, so the port tells which one was handed out.
  peer_.setServerList(imDocument({hostJson("", "tcp", "127.0.0.1", "1"), hostJson("", "tcp", "127.0.0.1", "2")}));
  auto config = makeConfigManager();
  auto dns = config->dnsManager();
  VQDNSManager::Host first;
  VQDNSManager::Host second;
  ASSERT_EQ(dns->getCurrentHost(VQDNSManager::kIm, first)->code, 0);
  ASSERT_EQ(dns->getNextAvailableHost(VQDNSManager::kIm, second)->code, 0);
  // Only the difference is checked, because the order in which the hosts are given out is not part
  // of the expectation.
  EXPECT_NE(first.port, second.port);
  EXPECT_EQ(downloads(), 1u);

  VQDNSManager::Host third;
  // Both hosts have been used, so this step runs off the end of the list and fetches a new one.
  ASSERT_EQ(dns->getNextAvailableHost(VQDNSManager::kIm, third)->code, 0);
  EXPECT_EQ(downloads(), 2u);
  EXPECT_TRUE(third.port == 1 || third.port == 2);

  // When the new download fails, its error is given.
  peer_.setServerList("");
  // Uses up the second host of the list fetched above, so its result is not checked. The next call
  // then passes the end and needs the download that fails.
  dns->getNextAvailableHost(VQDNSManager::kIm, third);
  EXPECT_EQ(dns->getNextAvailableHost(VQDNSManager::kIm, third)->code, VQError::SERVER_UNKNOWN_ERROR);
}

TEST_F(VQDNSManagerTest, DocumentWithoutMessagingHostsIsRejected) {
  // The document is well formed and far from expired; the absent msync-im section alone makes it
  // unacceptable.
  peer_.setServerList("{\"valid_before\":\"9999999999\",\"rest\":{\"hosts\":[]}}");
  auto config = makeConfigManager();
  EXPECT_EQ(config->dnsManager()->getDnsListFromServer()->code, VQError::SERVER_UNKNOWN_ERROR);
  VQDNSManager::Host host;
  // Asking for a host reports that no list is available, a different code from the one the
  // download itself gave.
  EXPECT_EQ(config->dnsManager()->getHost(VQDNSManager::kRest, host)->code, VQError::SERVER_GET_DNSLIST_FAILED);
  // -1 means that no document has been accepted, so the rejected valid_before must not leak
  // through.
  EXPECT_EQ(config->dnsManager()->validBefore(), -1);
}

// An unresolvable resolver makes the second attempt go elsewhere: past the
// end of the document's resolver list, that is the default address.
TEST_F(VQDNSManagerTest, UnresolvableResolverFallsBackOnTheSecondAttempt) {
  // Names under .invalid are reserved and never resolve, so the resolver listed here cannot be
  // reached on any machine.
  peer_.setServerList("{\"valid_before\":\"" + std::to_string(nowMs() / 1000 + 3600) +
                      "\",\"resolver\":" + enginetest::hostsJson({hostJson("no-such-resolver.invalid")}) +
                      ",\"msync-im\":" + enginetest::hostsJson({hostJson("", "tcp", "127.0.0.1", "1")}) + "}");
  auto config = makeConfigManager();
  VQDNSManager::Host host;
  // The first download has no document to take a resolver from and goes to the default address,
  // which is the peer.
  ASSERT_EQ(config->dnsManager()->getCurrentHost(VQDNSManager::kIm, host)->code, 0);
  ASSERT_EQ(config->dnsManager()->getDnsListFromServer()->code, 0);
  // The failed attempt never reaches the peer, so the two requests are the first download and the
  // successful second attempt.
  EXPECT_EQ(downloads(), 2u);
}

// A REST host marked https is dropped unless HTTPS is on, and when kept it is
// addressed over https even by its ip.
TEST_F(VQDNSManagerTest, HttpsHostsAreDroppedOrKeepTheirScheme) {
  const auto document = serverList({hostJson("secure.example", "https", "127.0.0.1")});
  peer_.setServerList(document);
  auto config = makeConfigManager();
  VQDNSManager::Host host;
  EXPECT_EQ(config->dnsManager()->getCurrentHost(VQDNSManager::kRest, host)->code,
            VQError::SERVER_GET_DNSLIST_FAILED);

  // The option changes after the manager was built, so the same document is parsed again to bring
  // back the host that was dropped.
  options_->usingHttps = true;
  ASSERT_EQ(config->dnsManager()->parseDnsServer(document, false)->code, 0);
  ASSERT_EQ(config->dnsManager()->getCurrentHost(VQDNSManager::kRest, host)->code, 0);
  EXPECT_EQ(host.scheme(), "https");
  EXPECT_EQ(config->restBaseUrl(true, false), "https://127.0.0.1/org/app");
}

TEST_F(VQDNSManagerTest, PrivateHostsServeWhenTheServerListIsOff) {
  options_->privateConfigs->enableDnsConfig = false;
  options_->privateConfigs->resolverServer = "";
  options_->privateConfigs->restServer = "127.0.0.1";
  options_->privateConfigs->chatServer = "127.0.0.1";
  options_->privateConfigs->chatPort = 6717;
  auto config = makeConfigManager();
  VQDNSManager::Host host;
  EXPECT_EQ(config->dnsManager()->getCurrentHost(VQDNSManager::kResolver, host)->code,
            VQError::SERVER_GET_DNSLIST_FAILED);
  // The private messaging host is available through the "next" call too, without a
  // getCurrentHost() before it.
  ASSERT_EQ(config->dnsManager()->getNextAvailableHost(VQDNSManager::kIm, host)->code, 0);
  EXPECT_EQ(host.port, 6717);
  EXPECT_EQ(config->restBaseUrl(true, false), "http://127.0.0.1/org/app");
  // An IPv6 address is bracketed in its numeric form.
  options_->privateConfigs->restServer = "0:0::1";
  // The base URL follows the options at the time of the call: the manager was built while
  // restServer was still 127.0.0.1.
  EXPECT_EQ(config->restBaseUrl(true, false), "http://[::1]/org/app");
  // With the server list off, none of the calls above may contact the peer.
  EXPECT_TRUE(peer_.requests().empty());
}

}  // namespace
}  // namespace velquo
