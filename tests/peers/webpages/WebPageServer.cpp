/*
 * Answers each GET from a map of pages that tests may change while the server runs. A request is
 * recorded, waits while its path is held, and only then looks up its page. One mutex guards the
 * pages, holds, records and stop flag, and one condition variable wakes the waiting handlers.
 */
#include "tests/peers/webpages/WebPageServer.h"

#include <httplib.h>

namespace peers {

WebPageServer::WebPageServer()
    : server_({LocalHttpServer::Method::Get}, [this](const httplib::Request& req, httplib::Response& res) {
        WebPage page{"not found", 404, {}};
        {
          std::unique_lock<std::mutex> lock(mutex_);
          // Recorded before the wait, so a test can see that a held request has arrived. The page
          // is looked up after it, so one set during the hold is the one served.
          requests_.push_back({req.path, req.get_header_value("Cookie")});
          released_.wait(lock, [&] { return stopping_ || !held_.contains(req.path); });
          if (auto it = pages_.find(req.path); it != pages_.end()) page = it->second;
        }
        for (const auto& [name, value] : page.headers) res.set_header(name, value);
        server_.send(req, PeerReply{page.status, std::move(page.body)}, "text/html; charset=utf-8", res);
      }) {}

WebPageServer::~WebPageServer() { stop(); }

bool WebPageServer::start(int port) {
  setStopping(false);
  return server_.start(port);
}

bool WebPageServer::startHttps(X509* certificate, EVP_PKEY* key) {
  setStopping(false);
  return server_.startHttps(certificate, key, 0);
}

void WebPageServer::stop() {
  // Set before the server is stopped, so that handlers waiting on held paths can finish.
  setStopping(true);
  server_.stop();
}

void WebPageServer::setStopping(bool stopping) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = stopping;
  }
  released_.notify_all();
}

void WebPageServer::holdPage(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  held_.insert(path);
}

void WebPageServer::releasePage(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.erase(path);
  }
  // Wakes all waiters, as they may wait on different paths; each checks its own again.
  released_.notify_all();
}

void WebPageServer::setPage(const std::string& path, WebPage page) {
  std::lock_guard<std::mutex> lock(mutex_);
  pages_[path] = std::move(page);
}

void WebPageServer::setRedirect(const std::string& path, const std::string& location) {
  setPage(path, WebPage{"", 302, {{"Location", location}}});
}

std::vector<WebPageRequest> WebPageServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace peers
