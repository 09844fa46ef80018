#pragma once
// A local cloud object store on 127.0.0.1 for uploads. GET "/uptoken"
// answers {"uptoken": <a new token>}; a multipart POST to "/" with a valid
// "token" stores the part "file" under "key" (or a new name when none is
// given) and answers {"hash", "key"}; a missing or unknown token answers 401
// {"error": "bad token"}. GET "/<key>" serves stored bytes back. A test can
// make the token request fail and delay the upload's answer.
//
// Form uploads: a multipart POST to "/<bucket>" with "policy", "signature"
// and "file". The policy is Base64 JSON {"bucket", "save-key",
// "expiration"}; the signature is the hexadecimal HMAC-SHA256 of the policy
// keyed with the form passcode. A valid upload stores the file under its
// save key (without the leading "/") and answers {"code": 200, "message":
// "ok", "url": <save key>}; a bad signature answers 401, a missing field,
// another bucket or a save key not starting with "/" 400, an expired policy
// 403, each with {"code", "message"}. Scripted replies take the place of
// the next answers (5xx, a closed connection, a delay, another body).
//
// Thread safety: every public member may be called from any thread.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/common/LocalHttpServer.h"
#include "tests/peers/common/ReplyScript.h"

namespace peers {

class ObjectStore {
 public:
  static constexpr const char* kDefaultBucket = "rovalo";
  static constexpr const char* kDefaultFormPasscode = "e3sO/Psb2K0SITiQP0jWgmt3CmlO";

  ObjectStore(std::string bucket = kDefaultBucket, std::string formPasscode = kDefaultFormPasscode);
  ~ObjectStore();
  bool start() { return server_.start(0); }
  void stop() { server_.stop(); }
  std::string origin() const { return server_.origin(); }

  // The next token requests answer `status` with an empty body.
  void failTokenRequests(int status);
  // Upload answers wait this long first.
  void setUploadDelayMs(int delayMs);
  std::map<std::string, std::string> stored() const;
  // Stores `bytes` under `key` as an upload would: GET "/<key>" serves them.
  void putObject(const std::string& key, std::string bytes);
  // The next form upload is answered with `reply` instead. A reply with
  // status 200 and a body still checks and stores the upload, then answers
  // that body; any other reply stores nothing.
  void scriptFormReply(PeerReply reply);
  // Form upload requests received, whatever their answer.
  int formRequestCount() const;
  // The save keys their policies named, in the order received (empty for a
  // request without a readable policy).
  std::vector<std::string> formSaveKeys() const;
  // Called on the server's thread each time an upload is stored, before
  // its answer (and its delay).
  void setStoredObserver(std::function<void()> observer);

 private:
  void handle(const httplib::Request& request, httplib::Response& response);
  // Checks a form upload; stores it and answers its reply when valid.
  PeerReply acceptFormUpload(const httplib::Request& request);

  const std::string bucket_;
  const std::string formPasscode_;
  ReplyScript<PeerReply> formScript_;
  mutable std::mutex mutex_;
  std::vector<std::string> formSaveKeys_;
  std::set<std::string> tokens_;
  std::map<std::string, std::string> objects_;
  int tokenFailure_ = 0;
  int uploadDelayMs_ = 0;
  int counter_ = 0;
  std::function<void()> storedObserver_;
  LocalHttpServer server_;
};

}  // namespace peers
