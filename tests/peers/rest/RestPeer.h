#pragma once
// A local REST server on 127.0.0.1 for the engine's HTTP tests and the demo.
// It serves the server-list document (any path ending in "/server.json"),
// "/<org>/<app>/token", "/<org>/<app>/users", "/<org>/<app>/users/<name>" and
// "/<org>/<app>/devices" from its own user table, plain files (with optional
// redirects) for downloads, and records every request it receives.
// Attachments: a multipart POST of the part "file" to any path ending in
// "/chatfiles" (a valid bearer token required) is stored under a new uuid
// with a share secret; a GET of "<that path>/<uuid>" with the bearer token
// and the "share-secret" header serves it back ("thumbnail:true" serves the
// thumbnail bytes "thumbnail:" followed by the uuid). A POST to a path ending
// in "/devicelogs" is answered 200.
//
// A test can script the next answers of one exact path (status, body, delay,
// a connection closed mid-reply); scripted answers are served first, in order,
// one per request, before the default behaviour resumes.
//
// Thread safety: every public member may be called from any thread while the
// server runs on its own threads.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/common/LocalHttpServer.h"
#include "tests/peers/common/ReplyScript.h"
#include "tests/peers/common/RequestLog.h"

namespace peers {

struct RestReply : PeerReply {
  RestReply() = default;
  RestReply(int replyStatus, std::string replyBody, std::string type = "application/json")
      : PeerReply{replyStatus, std::move(replyBody)}, contentType(std::move(type)) {}

  std::string contentType = "application/json";
  std::map<std::string, std::string> headers;
};

struct RecordedPart {
  std::string name;
  std::string filename;
  std::string contentType;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;    // decoded path
  std::string target;  // the request target exactly as sent (path and query)
  std::map<std::string, std::string> query;
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::vector<RecordedPart> parts;  // multipart form parts, if any

  std::string header(const std::string& name) const;
};

class RestPeer {
 public:
  RestPeer();
  ~RestPeer();
  RestPeer(const RestPeer&) = delete;
  RestPeer& operator=(const RestPeer&) = delete;

  // Starts plain HTTP on 127.0.0.1 at port (0: any free port); false when
  // it cannot.
  bool start(int port = 0);
  // Starts HTTPS on a free port with the given certificate and key (not
  // taken over).
  bool startHttps(X509* certificate, EVP_PKEY* key);
  void stop();

  int port() const { return server_.port(); }
  // "http://127.0.0.1:<port>" or "https://...".
  std::string baseUrl() const;

  // Accounts the token route accepts; registration adds to them too.
  void addUser(const std::string& name, const std::string& password);
  bool hasUser(const std::string& name) const;
  // Makes the token route issue this token to user (instead of a fresh one),
  // so another process can be told in advance which token to accept.
  void setFixedToken(const std::string& user, const std::string& token);
  // True when token was issued by this peer to user (and not revoked).
  bool tokenValid(const std::string& user, const std::string& token) const;
  void revokeTokens();
  int tokensIssued() const;

  // The document served for any GET of a path ending in "/server.json".
  void setServerList(const std::string& document);
  // Plain bytes served at path (GET), and a 302 from one path to another.
  void setFile(const std::string& path, const std::string& bytes);
  void addRedirect(const std::string& from, const std::string& to);

  // Queues reply as the next answer to path (exact, decoded).
  void script(const std::string& path, RestReply reply);

  // Bytes of an uploaded attachment ("" when unknown), and how many exist.
  std::string attachment(const std::string& uuid) const;
  size_t attachmentCount() const;

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(const std::string& path) const;
  // Waits until at least `count` requests to path were received.
  bool waitForRequestsTo(const std::string& path, size_t count, int timeoutMs) const;
  void clearRequests();

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  void record(const httplib::Request& req);
  void send(const httplib::Request& req, const RestReply& reply, httplib::Response& res);
  RestReply route(const httplib::Request& req);
  RestReply token(const std::string& body);
  RestReply user(const httplib::Request& req, const std::string& name);
  RestReply registerUser(const std::string& body);
  RestReply device(const std::string& body);
  bool authorised(const httplib::Request& req, const std::string& name) const;
  // True when the request's bearer token was issued to any user.
  bool bearerValid(const httplib::Request& req) const;
  RestReply uploadAttachment(const httplib::Request& req);
  RestReply downloadAttachment(const httplib::Request& req, const std::string& uuid);
  std::string issueToken(const std::string& user);

  LocalHttpServer server_;
  ReplyScript<RestReply> scripts_;  // by decoded path
  RequestLog<RecordedRequest> requests_;

  mutable std::mutex mutex_;
  std::map<std::string, std::string> passwords_;
  std::map<std::string, std::map<std::string, std::string>> attributes_;  // name -> key -> JSON value
  std::map<std::string, std::set<std::string>> tokens_;
  std::map<std::string, std::string> fixedTokens_;
  std::set<std::string> devices_;
  int tokenCounter_ = 0;
  std::string serverList_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> redirects_;
  struct Attachment {
    std::string bytes;
    std::string secret;
  };
  std::map<std::string, Attachment> attachments_;  // uuid -> attachment
  int attachmentCounter_ = 0;
};

}  // namespace peers
