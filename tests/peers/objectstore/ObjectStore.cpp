#include "tests/peers/objectstore/ObjectStore.h"

#include <httplib.h>

namespace peers {

ObjectStore::ObjectStore()
    : server_({LocalHttpServer::Method::Get, LocalHttpServer::Method::Post},
              [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); }) {}

ObjectStore::~ObjectStore() { stop(); }

void ObjectStore::failTokenRequests(int status) {
  std::lock_guard lock(mutex_);
  tokenFailure_ = status;
}

void ObjectStore::setUploadDelayMs(int delayMs) {
  std::lock_guard lock(mutex_);
  uploadDelayMs_ = delayMs;
}

void ObjectStore::setStoredObserver(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  storedObserver_ = std::move(observer);
}

std::map<std::string, std::string> ObjectStore::stored() const {
  std::lock_guard lock(mutex_);
  return objects_;
}

void ObjectStore::handle(const httplib::Request& request, httplib::Response& response) {
  PeerReply reply;
  if (request.method == "GET" && request.path == "/uptoken") {
    std::lock_guard lock(mutex_);
    if (tokenFailure_ != 0) {
      reply.status = tokenFailure_;
    } else {
      std::string token = "token-" + std::to_string(++counter_);
      tokens_.insert(token);
      reply.body = "{\"uptoken\":\"" + token + "\"}";
    }
  } else if (request.method == "POST" && request.path == "/") {
    std::lock_guard lock(mutex_);
    reply.delayMs = uploadDelayMs_;
    std::string token = request.has_file("token") ? request.get_file_value("token").content : "";
    if (!tokens_.count(token) || !request.has_file("file")) {
      reply.status = 401;
      reply.body = "{\"error\":\"bad token\"}";
    } else {
      std::string key = request.has_file("key") ? request.get_file_value("key").content
                                                : "object-" + std::to_string(++counter_);
      objects_[key] = request.get_file_value("file").content;
      reply.body = "{\"hash\":\"h" + std::to_string(objects_[key].size()) + "\",\"key\":\"" + key + "\"}";
      if (storedObserver_) storedObserver_();
    }
  } else if (request.method == "GET") {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(request.path.substr(1));
    if (found == objects_.end()) {
      reply.status = 404;
    } else {
      reply.body = found->second;
    }
  } else {
    reply.status = 404;
  }
  // One request per connection: a client's idle connection cannot hold up stop().
  response.set_header("Connection", "close");
  server_.send(request, reply, "application/json", response);
}

}  // namespace peers
