#include "tests/peers/appserver/AppServer.h"

#include <httplib.h>

#include <chrono>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"

namespace peers {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr auto kStartWait = std::chrono::milliseconds(2000);
constexpr const char* kJSONContentType = "application/json; charset=utf-8";

std::string key(const std::string& module, const std::string& action) { return module + "/" + action; }

std::string compactJSON(const foundation::Value& value) {
  return foundation::JSONSerialization::dataWithJSONObject(value).text;
}

}  // namespace

AppReply AppReply::envelope(int flag, const std::string& msg, const foundation::Value& payload) {
  foundation::Value body = payload.isDictionary() ? payload : foundation::Value::makeDictionary();
  body.setObject(flag, "flag");
  body.setObject(msg, "msg");
  AppReply reply;
  reply.body = compactJSON(body);
  return reply;
}

AppReply AppReply::page(const foundation::Value& list, const std::string& lastId, bool haveNext,
                        const std::string& msg) {
  foundation::Value payload = foundation::Value::makeDictionary();
  payload.setObject(list.isArray() ? list : foundation::Value::makeArray(), "list");
  payload.setObject(lastId, "last_id");
  payload.setObject(haveNext ? 1 : 0, "have_next");
  return envelope(1, msg, payload);
}

AppReply AppReply::raw(int status, std::string body) {
  AppReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

std::string AppRequest::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

AppServer::AppServer(AppServerPhrases phrases) : phrases_(std::move(phrases)) {}

AppServer::~AppServer() { stop(); }

bool AppServer::start(int port) { return listen(std::make_unique<httplib::Server>(), "http", port); }

bool AppServer::startHttps(X509* certificate, EVP_PKEY* key, int port) {
  auto server = std::make_unique<httplib::SSLServer>(certificate, key);
  if (!server->is_valid()) return false;
  return listen(std::move(server), "https", port);
}

bool AppServer::listen(std::unique_ptr<httplib::Server> server, const char* scheme, int port) {
  stop();
  server_ = std::move(server);
  scheme_ = scheme;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  if (port == 0) {
    port_ = server_->bind_to_any_port(kHost);
  } else {
    port_ = server_->bind_to_port(kHost, port) ? port : -1;
  }
  if (port_ <= 0) {
    server_.reset();
    port_ = 0;
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  return server_->is_running();
}

void AppServer::stop() {
  if (!server_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  port_ = 0;
}

std::string AppServer::baseURL() const {
  return scheme_ + "://" + kHost + ":" + std::to_string(port_) + "/?";
}

void AppServer::script(const std::string& module, const std::string& action, AppReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_[key(module, action)].push_back(std::move(reply));
}

void AppServer::setHandler(const std::string& module, const std::string& action, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[key(module, action)] = std::move(handler);
}

std::vector<AppRequest> AppServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<AppRequest> AppServer::requestsTo(const std::string& module, const std::string& action) const {
  std::vector<AppRequest> found;
  for (const AppRequest& request : requests()) {
    if (request.module == module && request.action == action) found.push_back(request);
  }
  return found;
}

void AppServer::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

std::string AppServer::requestSign(const std::map<std::string, std::string>& signedParams) const {
  // std::map orders keys by byte value, a key before the longer keys it begins.
  std::string text;
  for (const auto& [name, value] : signedParams) text += value;
  return foundation::Digest::md5(text + phrases_.requestSign);
}

std::string AppServer::replySign(const std::string& body) const {
  return foundation::Digest::md5(foundation::Digest::md5(body + phrases_.replySign));
}

void AppServer::handle(const httplib::Request& req, httplib::Response& res) {
  AppRequest request = parse(req);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  send(answer(request), res);
}

AppRequest AppServer::parse(const httplib::Request& req) const {
  AppRequest request;
  request.method = req.method;
  request.target = req.target;
  request.contentType = req.get_header_value("Content-Type");
  for (const auto& [name, value] : req.params) request.query.emplace(name, value);
  for (const auto& [name, part] : req.files) request.params.emplace(name, part.content);
  request.module = request.query.count("m") ? request.query.at("m") : std::string();
  request.action = request.query.count("a") ? request.query.at("a") : std::string();

  std::map<std::string, std::string> signedParams = request.params;
  signedParams.erase("sign");
  if (request.query.count("m")) signedParams["m"] = request.module;
  if (request.query.count("a")) signedParams["a"] = request.action;
  request.signValid = request.has("sign") && request.param("sign") == requestSign(signedParams);
  return request;
}

AppReply AppServer::answer(const AppRequest& request) {
  if (request.method != "POST") return AppReply::raw(405, "");
  if (!request.signValid) return AppReply::envelope(kBadSignFlag, kBadSignMessage);
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto scripted = scripts_.find(key(request.module, request.action));
    if (scripted != scripts_.end() && !scripted->second.empty()) {
      AppReply reply = std::move(scripted->second.front());
      scripted->second.pop_front();
      return reply;
    }
    auto standing = handlers_.find(key(request.module, request.action));
    if (standing != handlers_.end()) handler = standing->second;
  }
  if (handler) return handler(request);
  return AppReply::envelope(kUnknownActionFlag, kUnknownActionMessage);
}

void AppServer::send(const AppReply& reply, httplib::Response& res) {
  if (reply.delayMs > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping_; });
  }
  res.status = reply.status;
  if (reply.signing == AppReply::Signing::Valid) {
    res.set_header("sign", replySign(reply.body));
  } else if (reply.signing == AppReply::Signing::Invalid) {
    res.set_header("sign", replySign(reply.body + " "));
  }
  if (reply.closeConnection) {
    // Announce a body, then fail the write: the client sees the connection
    // close before the reply is complete.
    res.set_content_provider(reply.body.size() + 1, kJSONContentType,
                             [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  res.set_content(reply.body, kJSONContentType);
}

}  // namespace peers
