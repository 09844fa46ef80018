/*
 * Turns each HTTP request into an AppRequest, records it, picks an answer and sends it back with
 * its signature. handle() drives that path on the server's threads: parse() checks the sign,
 * answer() chooses between a refusal, a scripted reply and a handler, and send() signs the result.
 * Handler tables and pending lost replies share one mutex, which is released before a handler
 * runs; purchases have a second one that stays held meanwhile.
 */
#include "tests/peers/appserver/AppServer.h"

#include <httplib.h>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"

namespace peers {

namespace {

constexpr const char* kJSONContentType = "application/json; charset=utf-8";

std::string key(const std::string& module, const std::string& action) { return module + "/" + action; }

std::string compactJSON(const foundation::Value& value) {
  return foundation::JSONSerialization::dataWithJSONObject(value).text;
}

}  // namespace

// The payload's keys form the top level of the body. "flag" and "msg" are set last, so they
// replace payload keys of the same name; a payload that is no dictionary counts as empty.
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

// Signing keeps its default, so a raw answer to a POST still carries a valid signature unless the
// caller changes that.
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

AppServer::AppServer(AppServerPhrases phrases)
    : phrases_(std::move(phrases)),
      server_({LocalHttpServer::Method::Get, LocalHttpServer::Method::Post},
              [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); }) {}

// Stops the threads before any member goes: the logs, tables and mutexes are declared after
// server_, so they are destroyed before it, while a running request could still use them.
AppServer::~AppServer() { stop(); }

bool AppServer::start(int port) { return server_.start(port); }

bool AppServer::startHttps(X509* certificate, EVP_PKEY* key, int port) {
  return server_.startHttps(certificate, key, port);
}

void AppServer::stop() { server_.stop(); }

std::string AppServer::baseURL() const { return server_.origin() + "/?"; }

void AppServer::script(const std::string& module, const std::string& action, AppReply reply) {
  scripts_.push(key(module, action), std::move(reply));
}

void AppServer::setHandler(const std::string& module, const std::string& action, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[key(module, action)] = std::move(handler);
}

void AppServer::setGetHandler(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  getHandlers_[path] = std::move(handler);
}

std::vector<AppRequest> AppServer::requests() const { return requests_.all(); }

std::vector<AppRequest> AppServer::requestsTo(const std::string& module, const std::string& action) const {
  return requests_.where([&](const AppRequest& request) {
    return request.module == module && request.action == action;
  });
}

void AppServer::clearRequests() { requests_.clear(); }

std::string AppServer::requestSign(const std::map<std::string, std::string>& signedParams) const {
  // std::map orders keys by byte value, a key before the longer keys it begins.
  std::string text;
  // Only the values are joined, in key order: a=getList, m=Charge, uid=7 gives "getListCharge7",
  // and the phrase follows.
  for (const auto& [name, value] : signedParams) text += value;
  return foundation::Digest::md5(text + phrases_.requestSign);
}

std::string AppServer::replySign(const std::string& body) const {
  return foundation::Digest::md5(foundation::Digest::md5(body + phrases_.replySign));
}

void AppServer::handle(const httplib::Request& req, httplib::Response& res) {
  AppRequest request = parse(req);
  // Recorded before answering, so refused requests appear in the log as well.
  requests_.add(request);
  AppReply reply = answer(request);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto lost = lostReplies_.find(key(request.module, request.action));
    if (lost != lostReplies_.end()) {
      // Erasing by iterator removes one entry of the multiset, so two calls of loseNextReply()
      // lose two replies. The fault is set on this copy and not on the one kept in purchases_, so
      // a retry of a lost purchase can receive the complete reply.
      lostReplies_.erase(lost);
      reply.closeConnection = true;
    }
  }
  send(req, reply, res);
}

void AppServer::loseNextReply(const std::string& module, const std::string& action) {
  std::lock_guard<std::mutex> lock(mutex_);
  lostReplies_.insert(key(module, action));
}

AppRequest AppServer::parse(const httplib::Request& req) const {
  AppRequest request;
  request.method = req.method;
  request.target = req.target;
  request.path = req.path;
  request.contentType = req.get_header_value("Content-Type");
  // emplace() keeps the first value when a name is repeated, here and for the multipart parts
  // below.
  for (const auto& [name, value] : req.params) request.query.emplace(name, value);
  for (const auto& [name, part] : req.files) request.params.emplace(name, part.content);
  request.module = request.query.count("m") ? request.query.at("m") : std::string();
  request.action = request.query.count("a") ? request.query.at("a") : std::string();

  // Rebuilds the set the client signed: the parts without the sign itself, plus "m" and "a" from
  // the query, which replace parts of the same name.
  std::map<std::string, std::string> signedParams = request.params;
  signedParams.erase("sign");
  if (request.query.count("m")) signedParams["m"] = request.module;
  if (request.query.count("a")) signedParams["a"] = request.action;
  request.signValid = request.has("sign") && request.param("sign") == requestSign(signedParams);
  return request;
}

AppReply AppServer::answer(const AppRequest& request) {
  if (request.method == "GET") return answerGet(request);
  if (request.method != "POST") return AppReply::raw(405, "");
  if (!request.signValid) return AppReply::envelope(kBadSignFlag, kBadSignMessage);
  // A scripted reply is returned before the purchase check, so it is not remembered for its
  // purchase id; a retry can still reach the handler.
  if (std::optional<AppReply> scripted = scripts_.take(key(request.module, request.action))) {
    return std::move(*scripted);
  }
  // Copied under the lock and called outside it, so a slow handler does not block the others and
  // may itself call setHandler().
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto standing = handlers_.find(key(request.module, request.action));
    if (standing != handlers_.end()) handler = standing->second;
  }
  if (!handler) return AppReply::envelope(kUnknownActionFlag, kUnknownActionMessage);
  if (!request.param(kPurchaseIdKey).empty()) return answerPurchase(request, handler);
  return handler(request);
}

AppReply AppServer::answerGet(const AppRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto standing = getHandlers_.find(request.path);
    if (standing != getHandlers_.end()) handler = standing->second;
  }
  if (!handler) return AppReply::raw(404, "");
  AppReply reply = handler(request);
  // Overrides whatever signing the handler chose, as GET replies go out unsigned.
  reply.signing = AppReply::Signing::Absent;
  return reply;
}

AppReply AppServer::answerPurchase(const AppRequest& request, const Handler& handler) {
  const std::string purchase = key(request.module, request.action) + "/" + request.param(kPurchaseIdKey);
  // Held from the lookup until the reply is stored: a retry arriving while the handler runs waits,
  // then finds the first answer. Purchases with other ids wait too. The handler's reply is stored
  // whatever its flag, so a refusal is repeated as well.
  std::lock_guard<std::mutex> lock(purchaseMutex_);
  if (const auto seen = purchases_.find(purchase); seen != purchases_.end()) return seen->second;
  AppReply reply = handler(request);
  purchases_.emplace(purchase, reply);
  return reply;
}

void AppServer::send(const httplib::Request& req, const AppReply& reply, httplib::Response& res) {
  if (reply.signing == AppReply::Signing::Valid) {
    res.set_header("sign", replySign(reply.body));
  } else if (reply.signing == AppReply::Signing::Invalid) {
    // Signs the body with an extra space, which gives a signature of the right form that does not
    // match the body sent.
    res.set_header("sign", replySign(reply.body + " "));
  }
  server_.send(req, reply, reply.contentType.empty() ? kJSONContentType : reply.contentType, res);
}

}  // namespace peers
