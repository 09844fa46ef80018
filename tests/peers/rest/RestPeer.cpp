/*
 * Plays a REST service for accounts, tokens, devices, files and attachments, holding its state in
 * memory. Each request is recorded first, then answered by a scripted reply for its path if one is
 * waiting, and otherwise by route, which picks a handler from the path's segments and the method.
 * Logging in fills tokens_, which the user and attachment handlers then check. The maps are
 * guarded by mutex_, which is not recursive: a method that already holds it must not call
 * tokenValid, authorised, bearerValid or issueToken, since these lock it themselves.
 */
#include "tests/peers/rest/RestPeer.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

namespace peers {

namespace {

// The characters pass as unsigned char because std::tolower is undefined for negative values,
// which bytes above 127 may be as plain char.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

RestReply answer(int status, std::string body, const char* contentType = "application/json") {
  return RestReply(status, std::move(body), contentType);
}

// The text is inserted without JSON escaping, so callers pass plain words without quotes or
// backslashes.
std::string errorBody(const std::string& error) {
  return "{\"error\":\"" + error + "\"}";
}

// Gives an empty string for a missing member, a value that is not a string, or a body that did not
// parse to an object, so callers need only test for empty. The object check must come first, as
// FindMember may be used only on objects.
std::string stringMember(const rapidjson::Document& doc, const char* name) {
  if (!doc.IsObject()) return {};
  auto it = doc.FindMember(name);
  if (it == doc.MemberEnd() || !it->value.IsString()) return {};
  return it->value.GetString();
}

// Returns the value as JSON text, so a string keeps its quotes and can be put back into a document
// unchanged.
std::string toJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return buffer.GetString();
}

// These characters need no escaping in JSON and contain no slash, so a registered name can be
// pasted into replies and fits in one path segment.
bool validName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_';
  });
}

// The non-empty segments of a decoded path.
std::vector<std::string> segments(const std::string& path) {
  // Repeated, leading and trailing slashes leave no empty entries: "/org//app/" gives "org" and
  // "app". When no slash is left, start moves past the end of the path and the loop stops.
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// Lowers the asked name because record stores the names in lower case, so the lookup ignores case.
// An absent header and an empty one both give an empty string.
std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

RestPeer::RestPeer()
    : server_({LocalHttpServer::Method::Get, LocalHttpServer::Method::Post, LocalHttpServer::Method::Put,
               LocalHttpServer::Method::Delete},
              [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); }) {}

// Stops the server while the state its handler uses still exists.
RestPeer::~RestPeer() { stop(); }

bool RestPeer::start(int port) { return server_.start(port); }

bool RestPeer::startHttps(X509* certificate, EVP_PKEY* key) { return server_.startHttps(certificate, key, 0); }

void RestPeer::stop() { server_.stop(); }

std::string RestPeer::baseUrl() const { return server_.origin(); }

// Sets or replaces the password without the name check that registration makes. Tokens issued
// earlier stay valid.
void RestPeer::addUser(const std::string& name, const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  passwords_[name] = password;
}

bool RestPeer::hasUser(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return passwords_.count(name) != 0;
}

// Only chooses what later logins of this user receive; the token is not accepted until a login has
// issued it.
void RestPeer::setFixedToken(const std::string& user, const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  fixedTokens_[user] = token;
}

bool RestPeer::tokenValid(const std::string& user, const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.find(user);
  return it != tokens_.end() && it->second.count(token) != 0;
}

// Every token of every user stops working at once. The counter goes on, so generated tokens are
// not repeated, but a fixed token becomes valid again at the user's next login.
void RestPeer::revokeTokens() {
  std::lock_guard<std::mutex> lock(mutex_);
  tokens_.clear();
}

int RestPeer::tokensIssued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tokenCounter_;
}

// An empty document stands for no list, and requests for server.json then answer 404.
void RestPeer::setServerList(const std::string& document) {
  std::lock_guard<std::mutex> lock(mutex_);
  serverList_ = document;
}

// The path is compared whole with the request's path, so it needs its leading slash and no query.
void RestPeer::setFile(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = bytes;
}

void RestPeer::addRedirect(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  redirects_[from] = to;
}

void RestPeer::script(const std::string& path, RestReply reply) { scripts_.push(path, std::move(reply)); }

std::vector<RecordedRequest> RestPeer::requests() const { return requests_.all(); }

std::vector<RecordedRequest> RestPeer::requestsTo(const std::string& path) const {
  return requests_.where([&](const RecordedRequest& r) { return r.path == path; });
}

// Requests are recorded before they are answered, so this can return while the reply, and any
// change of state it brings, is still to come.
bool RestPeer::waitForRequestsTo(const std::string& path, size_t count, int timeoutMs) const {
  return requests_.waitForCount([&](const RecordedRequest& r) { return r.path == path; }, count,
                                std::chrono::milliseconds(timeoutMs));
}

void RestPeer::clearRequests() { requests_.clear(); }

void RestPeer::handle(const httplib::Request& req, httplib::Response& res) {
  record(req);
  // A scripted reply replaces routing altogether, whatever the method: a scripted 500 for a
  // registration leaves no new user behind. The request has been recorded either way.
  std::optional<RestReply> scripted = scripts_.take(req.path);
  send(req, scripted ? *scripted : route(req), res);
}

void RestPeer::record(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  r.target = req.target;
  // A query name given several times keeps its last value.
  for (const auto& [k, v] : req.params) r.query[k] = v;
  for (const auto& [k, v] : req.headers) r.headers.emplace(lower(k), v);
  r.body = req.body;
  for (const auto& [name, file] : req.files) {
    r.parts.push_back({name, file.filename, file.content_type, file.content});
  }
  requests_.add(std::move(r));
}

void RestPeer::send(const httplib::Request& req, const RestReply& reply, httplib::Response& res) {
  // Carries the reply's additional headers, such as the Location that route sets for a redirect.
  for (const auto& [k, v] : reply.headers) res.set_header(k, v);
  server_.send(req, reply, reply.contentType, res);
}

// The first match wins, so order matters: server.json, then the application routes, then
// attachments and device logs, then redirects, and files last. A redirect from a path that an
// earlier route handles has no effect; only script can override such a route.
RestReply RestPeer::route(const httplib::Request& req) {
  const std::string& path = req.path;
  const std::vector<std::string> parts = segments(path);
  // Only the last segment counts, so the list is found under any prefix.
  if (req.method == "GET" && !parts.empty() && parts.back() == "server.json") {
    std::lock_guard<std::mutex> lock(mutex_);
    if (serverList_.empty()) return answer(404, errorBody("no_server_list"));
    return answer(200, serverList_);
  }
  // Application routes: /<org>/<app>/<collection>[/<name>]
  const std::string collection = parts.size() >= 3 ? parts[2] : std::string();
  // For example, POST /org/app/users registers a user, while GET /org/app/users/ann has four
  // segments and reads one. Any organisation and application name is accepted.
  if (parts.size() == 3 && req.method == "POST") {
    if (collection == "token") return token(req.body);
    if (collection == "users") return registerUser(req.body);
    if (collection == "devices") return device(req.body);
  }
  if (parts.size() == 4 && collection == "users" && (req.method == "GET" || req.method == "PUT")) {
    return user(req, parts[3]);
  }
  if (req.method == "POST" && !parts.empty() && parts.back() == "chatfiles") {
    return uploadAttachment(req);
  }
  // The size test comes first because parts.size() - 2 would wrap around for shorter paths.
  if (req.method == "GET" && parts.size() >= 2 && parts[parts.size() - 2] == "chatfiles") {
    return downloadAttachment(req, parts.back());
  }
  if (req.method == "POST" && !parts.empty() && parts.back() == "devicelogs") {
    return answer(200, "{}");
  }
  // The lock is taken only here, since the handlers called above lock for themselves and would
  // deadlock if it were already held.
  std::lock_guard<std::mutex> lock(mutex_);
  // Redirects apply to any method and win over a file at the same path; files are served to GET
  // only.
  if (auto it = redirects_.find(path); it != redirects_.end()) {
    RestReply redirect = answer(302, "", "text/plain");
    redirect.headers["Location"] = it->second;
    return redirect;
  }
  if (auto it = files_.find(path); req.method == "GET" && it != files_.end()) {
    return answer(200, it->second, "application/octet-stream");
  }
  return answer(404, errorBody("not_found"));
}

// Checks the grant type, then the user, then the password. An unknown user gets 404 and a wrong
// password 400, so a client can tell them apart.
RestReply RestPeer::token(const std::string& body) {
  rapidjson::Document doc;
  doc.Parse(body.c_str(), body.size());
  if (stringMember(doc, "grant_type") != "password") return answer(400, errorBody("invalid_grant"));
  const std::string name = stringMember(doc, "username");
  const std::string password = stringMember(doc, "password");
  {
    // The block ends the lock before issueToken is called, which takes the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = passwords_.find(name);
    if (it == passwords_.end()) return answer(404, errorBody("user_not_found"));
    if (it->second != password) return answer(400, errorBody("invalid_grant"));
  }
  const std::string issued = issueToken(name);
  // The lifetime is only announced to the client: the token is accepted until revokeTokens is
  // called.
  return answer(200, "{\"access_token\":\"" + issued + "\",\"expires_in\":604800}");
}

// The counter rises for fixed tokens too, so it counts logins: after one login with a fixed token,
// ann's first generated token is "tok-2-ann". Earlier tokens of the user stay in the set and
// remain valid.
std::string RestPeer::issueToken(const std::string& user) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++tokenCounter_;
  auto fixed = fixedTokens_.find(user);
  std::string issued = fixed != fixedTokens_.end() ? fixed->second
                                                  : "tok-" + std::to_string(tokenCounter_) + "-" + user;
  tokens_[user].insert(issued);
  return issued;
}

// The token must have been issued to this very user, so ann's token does not open bob's record.
// The prefix is compared with its exact case, and a header shorter than it fails there, before
// substr could go out of range.
bool RestPeer::authorised(const httplib::Request& req, const std::string& name) const {
  const std::string header = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  if (header.compare(0, prefix.size(), prefix) != 0) return false;
  return tokenValid(name, header.substr(prefix.size()));
}

// Accepts a token issued to any user, because attachment paths do not name one.
bool RestPeer::bearerValid(const httplib::Request& req) const {
  const std::string header = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  if (header.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string token = header.substr(prefix.size());
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(tokens_.begin(), tokens_.end(),
                     [&](const auto& entry) { return entry.second.count(token) > 0; });
}

// The token is checked before the form, so a request lacking both gets 401, and before the lock,
// which bearerValid needs itself.
RestReply RestPeer::uploadAttachment(const httplib::Request& req) {
  if (!bearerValid(req)) return answer(401, errorBody("unauthorized"));
  const auto file = req.files.find("file");
  if (file == req.files.end()) return answer(400, errorBody("illegal_argument"));
  std::lock_guard<std::mutex> lock(mutex_);
  ++attachmentCounter_;
  // The identifier and its secret share one number: the first upload gives "file-1" and
  // "secret-1". The counter does not go back, so no stored attachment is overwritten.
  const std::string uuid = "file-" + std::to_string(attachmentCounter_);
  const std::string secret = "secret-" + std::to_string(attachmentCounter_);
  attachments_[uuid] = {file->second.content, secret};
  // This is the address of the collection; a download appends the uuid to it as the last segment.
  const std::string uri = server_.origin() + req.path;
  return answer(200, "{\"uri\":\"" + uri + "\",\"entities\":[{\"uuid\":\"" + uuid +
                         "\",\"share-secret\":\"" + secret + "\"}]}");
}

RestReply RestPeer::downloadAttachment(const httplib::Request& req, const std::string& uuid) {
  if (!bearerValid(req)) return answer(401, errorBody("unauthorized"));
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = attachments_.find(uuid);
  if (it == attachments_.end()) return answer(404, errorBody("not_found"));
  // A request without the header compares as an empty string and is refused with 403, like one
  // with a wrong secret.
  if (req.get_header_value("share-secret") != it->second.secret) {
    return answer(403, errorBody("forbidden"));
  }
  // A thumbnail is a marker text such as "thumbnail:file-1", not a scaled picture, so a test can
  // see which of the two was fetched.
  const std::string bytes =
      req.get_header_value("thumbnail") == "true" ? "thumbnail:" + uuid : it->second.bytes;
  return answer(200, bytes, "application/octet-stream");
}

// Reads the store directly, without token or secret. An unknown uuid and an empty upload both give
// an empty string.
std::string RestPeer::attachment(const std::string& uuid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = attachments_.find(uuid);
  return it == attachments_.end() ? std::string() : it->second.bytes;
}

size_t RestPeer::attachmentCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return attachments_.size();
}

// GET returns the user's attributes and PUT changes them first, then returns the result. The token
// check must stay ahead of the lock, because it locks the same mutex.
RestReply RestPeer::user(const httplib::Request& req, const std::string& name) {
  if (!authorised(req, name)) return answer(401, errorBody("unauthorized"));
  std::lock_guard<std::mutex> lock(mutex_);
  if (passwords_.count(name) == 0) return answer(404, errorBody("service_resource_not_found"));
  auto& attributes = attributes_[name];
  if (req.method == "PUT") {
    rapidjson::Document doc;
    doc.Parse(req.body.c_str(), req.body.size());
    if (!doc.IsObject()) return answer(400, errorBody("illegal_argument"));
    const rapidjson::Value& root = doc;
    // Members are merged: those sent replace old values, the others stay. Values are kept as JSON
    // text, so after a PUT of {"nickname":"Ann"} the entity reads
    // {"username":"ann","nickname":"Ann"}, and numbers or nested objects keep their type.
    for (const auto& m : root.GetObject()) attributes[m.name.GetString()] = toJson(m.value);
  }
  std::string entity = "{\"username\":\"" + name + "\"";
  for (const auto& [k, v] : attributes) entity += ",\"" + k + "\":" + v;
  return answer(200, "{\"entities\":[" + entity + "}]}");
}

// Creates the account only; the client must still log in for a token. A body that is not JSON
// gives empty members and so fails the same check as a bad name.
RestReply RestPeer::registerUser(const std::string& body) {
  rapidjson::Document doc;
  doc.Parse(body.c_str(), body.size());
  const std::string name = stringMember(doc, "username");
  const std::string password = stringMember(doc, "password");
  if (!validName(name) || password.empty()) return answer(400, errorBody("illegal_argument"));
  // The test for an existing name and the insertion share one lock, so of two registrations of a
  // name at the same time only one succeeds.
  std::lock_guard<std::mutex> lock(mutex_);
  if (passwords_.count(name) != 0) return answer(400, errorBody("duplicate_unique_property_exists"));
  passwords_[name] = password;
  return answer(200, "{\"entities\":[{\"username\":\"" + name + "\"}]}");
}

RestReply RestPeer::device(const std::string& body) {
  rapidjson::Document doc;
  doc.Parse(body.c_str(), body.size());
  if (!doc.IsObject()) return answer(400, errorBody("illegal_argument"));
  const std::string uuid = stringMember(doc, "device_uuid");
  std::lock_guard<std::mutex> lock(mutex_);
  // insert reports false for a uuid already known, which makes a second registration answer 400. A
  // body without a uuid is accepted each time and leaves nothing in devices_.
  if (!uuid.empty() && !devices_.insert(uuid).second) {
    return answer(400, errorBody("duplicate_unique_property_exists"));
  }
  // The body is echoed as it came, which yields valid JSON because it has just been parsed as an
  // object.
  return answer(200, "{\"entities\":[" + body + "]}");
}

}  // namespace peers
