#pragma once
// A local web-page server on 127.0.0.1 for the web view's tests: serves the
// pages a test puts under exact paths (body, status, extra headers such as
// "Location" or "Set-Cookie") and records the "Cookie" header of every
// request. A path without a page is answered 404.
//
// Thread safety: every public member may be called from any thread.

#include <map>
#include <mutex>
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
  // Milliseconds between the bytes of a page that trickles without end (0:
  // the page at once).
  int trickleIntervalMs = 0;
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
  std::vector<WebPageRequest> requests() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, WebPage> pages_;
  std::vector<WebPageRequest> requests_;
  LocalHttpServer server_;
};

}  // namespace peers
