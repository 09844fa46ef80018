#include "tests/peers/webpages/WebPageServer.h"

#include <httplib.h>

namespace peers {

WebPageServer::WebPageServer()
    : server_({LocalHttpServer::Method::Get}, [this](const httplib::Request& req, httplib::Response& res) {
        WebPage page{"not found", 404, {}};
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back({req.path, req.get_header_value("Cookie")});
          if (auto it = pages_.find(req.path); it != pages_.end()) page = it->second;
        }
        for (const auto& [name, value] : page.headers) res.set_header(name, value);
        PeerReply reply{page.status, std::move(page.body)};
        reply.trickleIntervalMs = page.trickleIntervalMs;
        server_.send(req, reply, "text/html; charset=utf-8", res);
      }) {}

WebPageServer::~WebPageServer() { stop(); }

bool WebPageServer::start(int port) { return server_.start(port); }

bool WebPageServer::startHttps(X509* certificate, EVP_PKEY* key) { return server_.startHttps(certificate, key, 0); }

void WebPageServer::stop() { server_.stop(); }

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
