/*
 * Runs HTTP requests against a local peer and compares both what the caller gets back and what the
 * peer received. Replies are scripted per path before a request is made, and the requests recorded
 * by the peer are read afterwards. A result is either an HTTP status or one of the request's own
 * failure codes, and the error text goes with the failures only. The cases cover JSON bodies, file
 * upload and download, timeouts, dropped connections and certificate checks.
 */
#include "engine/runtime/VQHttpRequest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/runtime/VQTunables.h"
#include "tests/engine/runtime/RestPeerEnvironment.h"
#include "tests/peers/rest/TestCertificate.h"

namespace velquo {
namespace {

using enginetest::kTestHttpTimeoutMs;

class VQHttpRequestTest : public enginetest::RestPeerEnvironment {
 protected:
  std::string url(const std::string& path) const { return peer_.baseUrl() + path; }

  // Binary mode in both file helpers keeps the bytes as they are, which the exact comparisons of
  // uploads and downloads depend on.
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

TEST_F(VQHttpRequestTest, EmptyUrlOrPathDoesNotStart) {
  std::string reply;
  VQHttpRequest noUrl("", {}, VQHttpRequest::Body(), kTestHttpTimeoutMs);
  EXPECT_EQ(noUrl.perform(reply), VQHttpRequest::kNotStarted);
  // A string as third argument is a file path and selects the constructor for transfers of files;
  // a Body selects the one for JSON requests.
  VQHttpRequest noUrlFile("", {}, workFile("f"), kTestHttpTimeoutMs);
  EXPECT_EQ(noUrlFile.upload(reply), VQHttpRequest::kNotStarted);
  EXPECT_EQ(noUrlFile.download(), VQHttpRequest::kNotStarted);
  // A file to upload has to exist beforehand, while a download creates its own.
  VQHttpRequest missingFile(url("/upload"), {}, workFile("missing"), kTestHttpTimeoutMs);
  EXPECT_EQ(missingFile.upload(reply), VQHttpRequest::kNotStarted);
  VQHttpRequest noPath(url("/files/a"), {}, std::string(), kTestHttpTimeoutMs);
  EXPECT_EQ(noPath.download(), VQHttpRequest::kNotStarted);
  // "Not started" is meant literally: none of these calls may reach the peer.
  EXPECT_TRUE(peer_.requests().empty());
}

// Covers both constructors, the one with a body and the one with a file path: 40000 gives 20000,
// and 20000 gives 10000.
TEST_F(VQHttpRequestTest, ConnectTimeoutIsHalfTheTimeout) {
  EXPECT_EQ(VQHttpRequest("u", {}, VQHttpRequest::Body(), 40000).connectTimeoutMs(), 20000);
  EXPECT_EQ(VQHttpRequest("u", {}, std::string("f"), 20000).connectTimeoutMs(), 10000);
}

// Every way a transfer can end, with the result and whether the error text is
// set.
TEST_F(VQHttpRequestTest, TransportResultTable) {
  // Starting and stopping a second peer yields a port that was free a moment ago and now has no
  // listener, so connecting to it is refused.
  peers::RestPeer closed;
  ASSERT_TRUE(closed.start());
  const std::string refusedUrl = closed.baseUrl() + "/x";
  closed.stop();

  peer_.script("/slow", slowReply());
  peer_.script("/missing", {404, "{\"error\":\"nope\"}"});
  peer_.script("/broken", {503, "Service Unavailable", "text/plain"});
  peer_.script("/html", {200, "<html>not json</html>", "text/html"});
  // Declares a reply whose connection is closed before it is complete, so that the client sees a
  // body break off.
  peers::RestReply cut;
  cut.body = "{\"partial\":true}";
  cut.closeConnection = true;
  peer_.script("/cut", cut);

  struct Case {
    const char* name;
    std::string url;
    // Holds either an HTTP status or a failure code; the loop below tells them apart by sign.
    long result;
    std::string reply;
  };
  const Case cases[] = {
      {"refused port", refusedUrl, VQHttpRequest::kConnectFailed, ""},
      {"unresolvable host", "http://no-such-host.invalid/x", VQHttpRequest::kUnreachable, ""},
      {"not http", "file:///etc/hostname", VQHttpRequest::kUnreachable, ""},
      {"slow reply", url("/slow"), VQHttpRequest::kTimedOut, ""},
      {"4xx", url("/missing"), 404, "{\"error\":\"nope\"}"},
      {"5xx", url("/broken"), 503, "Service Unavailable"},
      {"non-JSON body", url("/html"), 200, "<html>not json</html>"},
      {"closed mid-reply", url("/cut"), VQHttpRequest::kTransportFailed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the slow case gets the short timeout. The others keep the normal one, so that a busy
    // machine does not turn them into timeouts.
    const bool slow = c.result == VQHttpRequest::kTimedOut;
    VQHttpRequest request(c.url, {}, VQHttpRequest::Body(),
                          slow ? enginetest::kShortHttpTimeoutMs : kTestHttpTimeoutMs);
    std::string reply;
    EXPECT_EQ(request.perform(reply), c.result);
    // After a failure the reply stays empty, even in the case where part of the body had already
    // arrived.
    EXPECT_EQ(reply, c.reply);
    // An answer such as 404 or 503 is a completed transfer and leaves no error text; its meaning
    // is for the caller to judge.
    EXPECT_EQ(request.errorDescription().empty(), c.result >= 0);
  }
}

// A connection the server closes after reading a request, without a byte of
// answer, is one failure: a POST, PUT or DELETE may have taken effect, so
// it is never sent again.
TEST_F(VQHttpRequestTest, RequestClosedWithoutAnAnswerIsOneFailureAndNotSentAgain) {
  VQHttpRequest::Body body;
  body.items.emplace("gift", VQAttributeValue(1));
  for (const char* method : {"POST", "PUT", "DELETE"}) {
    SCOPED_TRACE(method);
    // Starts the count afresh for each method, so that the expected single request is not added to
    // those of the round before.
    peer_.clearRequests();
    peers::RestReply dropped(200, "{}");
    dropped.dropWithoutAnswer = true;
    // Replies for one path are used up in order. If the request were silently repeated, it would
    // pick up the second reply and return 200 instead of a failure.
    peer_.script("/charge", dropped);
    peer_.script("/charge", {200, "{\"charged\":2}"});
    std::string reply;
    EXPECT_EQ(VQHttpRequest(url("/charge"), {}, body, kTestHttpTimeoutMs).performWithMethod(reply, method),
              VQHttpRequest::kTransportFailed);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(peer_.requestsTo("/charge").size(), 1u);
    // A new request made by the caller gets the reply still waiting. This also empties the script
    // before the next method.
    EXPECT_EQ(VQHttpRequest(url("/charge"), {}, body, kTestHttpTimeoutMs).performWithMethod(reply, method), 200);
  }
}

TEST_F(VQHttpRequestTest, BodyIsCompactJsonInKeyOrderAndMethodIsKept) {
  // One reply is queued for each of the three requests below.
  peer_.script("/echo", {200, "{}"});
  peer_.script("/echo", {200, "{}"});
  peer_.script("/echo", {200, "{}"});
  VQHttpRequest::Body body;
  // The keys go in as b, then a, so the order seen by the peer shows that the body is sorted.
  body.items.emplace("b", VQAttributeValue(2));
  body.items.emplace("a", VQAttributeValue("x"));
  VQHttpRequest::Headers headers;
  // Each header is a single string, with the name and value joined by a colon.
  headers.items = {"Accept:application/json", "X-Trace:42"};
  std::string reply;
  // perform() picks the method from the body: POST when it has items, GET when it has none.
  // performWithMethod() sends the same body under the method it is given.
  EXPECT_EQ(VQHttpRequest(url("/echo"), headers, body, kTestHttpTimeoutMs).perform(reply), 200);
  EXPECT_EQ(VQHttpRequest(url("/echo"), headers, body, kTestHttpTimeoutMs).performWithMethod(reply, "PUT"), 200);
  EXPECT_EQ(VQHttpRequest(url("/echo"), {}, VQHttpRequest::Body(), kTestHttpTimeoutMs).perform(reply), 200);

  const auto sent = peer_.requestsTo("/echo");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, "{\"a\":\"x\",\"b\":2}");
  EXPECT_EQ(sent[0].header("X-Trace"), "42");
  EXPECT_EQ(sent[1].method, "PUT");
  EXPECT_EQ(sent[1].body, sent[0].body);
  EXPECT_EQ(sent[2].method, "GET");
  EXPECT_TRUE(sent[2].body.empty());
}

TEST_F(VQHttpRequestTest, UploadSendsOneFilePartWithRestrictAccessHeader) {
  // The explicit length of 11 keeps the zero byte and what follows it; without it the string would
  // end after "image". A transfer that treats the content as text would be caught here.
  const std::string bytes = std::string("image\0bytes", 11) + std::string(5000, 'z');
  writeFile(workFile("photo.jpg"), bytes);
  peer_.script("/chatfiles", {200, "{\"uuid\":\"u1\"}"});
  VQHttpRequest request(url("/chatfiles"), {}, workFile("photo.jpg"), kTestHttpTimeoutMs);
  double uploadTotal = 0;
  std::string reply;
  // Keeps the largest total reported, so a later progress call with a smaller value does not hide
  // it.
  EXPECT_EQ(request.upload(reply, [&](double total, double) { uploadTotal = std::max(uploadTotal, total); }), 200);
  EXPECT_EQ(reply, "{\"uuid\":\"u1\"}");
  EXPECT_EQ(uploadTotal > 0, true);

  const auto sent = peer_.requestsTo("/chatfiles");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("restrict-access"), "true");
  ASSERT_EQ(sent[0].parts.size(), 1u);
  EXPECT_EQ(sent[0].parts[0].name, "file");
  // The part carries neither the local file name nor a content type, although the path ends in
  // photo.jpg.
  EXPECT_EQ(sent[0].parts[0].filename, "");
  EXPECT_EQ(sent[0].parts[0].contentType, "");
  EXPECT_EQ(sent[0].parts[0].content, bytes);
}

TEST_F(VQHttpRequestTest, DownloadFollowsRedirectAndWritesExactBytes) {
  std::string bytes;
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, so zeros and line
  // ends are included. 70000 bytes also make the body too long for one small buffer.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);
  peer_.setFile("/files/blob", bytes);
  peer_.addRedirect("/r/blob", "/files/blob");
  // The old content must be replaced: bytes appended to it would make the comparison below fail.
  writeFile(workFile("blob"), "stale content that must go");
  VQHttpRequest request(url("/r/blob"), {}, workFile("blob"), kTestHttpTimeoutMs);
  EXPECT_EQ(request.download(), 200);
  EXPECT_EQ(readFile(workFile("blob")), bytes);
  const auto sent = peer_.requestsTo("/files/blob");
  // The count is for the target of the redirect, and the Accept header must be present on that
  // second request as well.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Accept"), "application/octet-stream");
}

TEST_F(VQHttpRequestTest, FailedDownloadLeavesThePartialFile) {
  peers::RestReply cut;
  cut.body = "0123456789";
  cut.closeConnection = true;
  peer_.script("/files/cut", cut);
  VQHttpRequest request(url("/files/cut"), {}, workFile("cut"), kTestHttpTimeoutMs);
  EXPECT_EQ(request.download(), VQHttpRequest::kTransportFailed);
  EXPECT_FALSE(request.errorDescription().empty());
  // The failed transfer does not remove its file, so its presence says nothing about success; the
  // result of download() does. Only existence is checked here, not how much was written.
  EXPECT_TRUE(std::filesystem::exists(workFile("cut")));
}

TEST_F(VQHttpRequestTest, HttpsVerifiesTheCertificateAgainstTheExtraCaFile) {
  peers::TestCertificate certificate;
  peers::RestPeer secure;
  ASSERT_TRUE(secure.startHttps(certificate.certificate(), certificate.key()));
  secure.setFile("/files/a", "secret");
  const std::string secureUrl = secure.baseUrl() + "/files/a";
  std::string reply;

  VQHttpRequest untrusted(secureUrl, {}, VQHttpRequest::Body(), kTestHttpTimeoutMs);
  // A certificate that cannot be verified gives the same result as a host that cannot be resolved.
  EXPECT_EQ(untrusted.perform(reply), VQHttpRequest::kUnreachable);
  EXPECT_FALSE(untrusted.errorDescription().empty());

  ASSERT_TRUE(certificate.writeCertificate(workFile("ca.pem")));
  // Starts from the current settings so that only the extra CA file changes.
  VQTunables tunables = VQTunables::current();
  tunables.httpExtraCaFile = workFile("ca.pem");
  VQTunables::set(tunables);
  VQHttpRequest trusted(secureUrl, {}, VQHttpRequest::Body(), kTestHttpTimeoutMs);
  EXPECT_EQ(trusted.perform(reply), 200);
  EXPECT_EQ(reply, "secret");

  // A trusted certificate issued for another name fails the host-name check.
  peers::TestCertificate otherName("DNS:other.test");
  peers::RestPeer impostor;
  ASSERT_TRUE(impostor.startHttps(otherName.certificate(), otherName.key()));
  // Overwrites the CA file that the settings already name. The second certificate is thereby
  // trusted, which leaves the host name as the only reason to fail.
  ASSERT_TRUE(otherName.writeCertificate(workFile("ca.pem")));
  VQHttpRequest mismatched(impostor.baseUrl() + "/files/a", {}, VQHttpRequest::Body(), kTestHttpTimeoutMs);
  EXPECT_EQ(mismatched.perform(reply), VQHttpRequest::kUnreachable);
}

}  // namespace
}  // namespace velquo
