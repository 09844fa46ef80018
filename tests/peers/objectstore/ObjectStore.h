#pragma once
// A local cloud object store on 127.0.0.1 for uploads. GET "/uptoken"
// answers {"uptoken": <a new token>}; a multipart POST to "/" with a valid
// "token" stores the part "file" under "key" (or a new name when none is
// given) and answers {"hash", "key"}; a missing or unknown token answers 401
// {"error": "bad token"}. GET "/<key>" serves stored bytes back. A test can
// make the token request fail and delay the upload's answer.
//
// Thread safety: every public member may be called from any thread.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "tests/peers/common/LocalHttpServer.h"

namespace peers {

class ObjectStore {
 public:
  ObjectStore();
  ~ObjectStore();
  bool start() { return server_.start(0); }
  void stop() { server_.stop(); }
  std::string origin() const { return server_.origin(); }

  // The next token requests answer `status` with an empty body.
  void failTokenRequests(int status);
  // Upload answers wait this long first.
  void setUploadDelayMs(int delayMs);
  std::map<std::string, std::string> stored() const;
  // Called on the server's thread each time an upload is stored, before
  // its answer (and its delay).
  void setStoredObserver(std::function<void()> observer);

 private:
  void handle(const httplib::Request& request, httplib::Response& response);

  mutable std::mutex mutex_;
  std::set<std::string> tokens_;
  std::map<std::string, std::string> objects_;
  int tokenFailure_ = 0;
  int uploadDelayMs_ = 0;
  int counter_ = 0;
  std::function<void()> storedObserver_;
  LocalHttpServer server_;
};

}  // namespace peers
