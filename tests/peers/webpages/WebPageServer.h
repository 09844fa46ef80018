#pragma once
// A local web-page server on 127.0.0.1 for the web view's tests: serves the
// pages a test puts under exact paths (body, status, extra headers such as
// "Location" or "Set-Cookie") and records the "Cookie" header of every
// request. A path without a page is answered 404. A path held waits with
// its answer until the test releases it (or the server stops), so a page
// comes when the test says, whatever the clock reads.
//
// Thread safety: every public member may be called from any thread.

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/common/LocalHttpServer.h"

namespace peers {

struct WebPage {
  WebPage(std::string pageBody = "", int pageStatus = 200,
          std::vector<std::pair<std::string, std::string>> pageHeaders = {})
      : body(std::move(pageBody)), status(pageStatus), headers(std::move(pageHeaders)) {}

  std::string body;
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct WebPageRequest {
  std::string path;
  std::string cookie;
};

class WebPageServer {
 public:
  WebPageServer();
  ~WebPageServer();
  WebPageServer(const WebPageServer&) = delete;
  WebPageServer& operator=(const WebPageServer&) = delete;

  bool start(int port = 0);
  bool startHttps(X509* certificate, EVP_PKEY* key);
  void stop();
  int port() const { return server_.port(); }

  void setPage(const std::string& path, WebPage page);
  // A 302 to `location`.
  void setRedirect(const std::string& path, const std::string& location);
  // Requests of `path` wait unanswered from now until it is released.
  void holdPage(const std::string& path);
  void releasePage(const std::string& path);
  std::vector<WebPageRequest> requests() const;

 private:
  // Wakes every held request when the server stops.
  void setStopping(bool stopping);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::set<std::string> held_;
  bool stopping_ = false;
  std::map<std::string, WebPage> pages_;
  std::vector<WebPageRequest> requests_;
  LocalHttpServer server_;
};

}  // namespace peers
