/*
 * Serves an in-memory object store over local HTTP. A client fetches a token from /uptoken and
 * posts a file with it to /, or posts a signed policy and file to the bucket's path; a GET on any
 * other path reads an object back. handle() routes each request and builds a PeerReply, which
 * server_ sends. Tests steer the answers through the setters and scripted form replies. Objects,
 * tokens, counters and settings are shared with the request handler under mutex_.
 */
#include "tests/peers/objectstore/ObjectStore.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>


#include "platform/foundation/Clock.h"
#include "platform/foundation/JSONSerialization.h"

namespace peers {
namespace {

// What a stored object is, by its name's ending, as a storage service
// answers it (a page the app opens must come as a page).
std::string contentTypeOf(const std::string& key) {
  // The size test comes first because the unsigned subtraction would wrap for a key shorter than
  // the ending. Case matters: "a.PNG" is served as application/octet-stream.
  const auto endsWith = [&](const char* ending) {
    const std::string tail(ending);
    return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith(".html")) return "text/html; charset=utf-8";
  if (endsWith(".png")) return "image/png";
  if (endsWith(".jpg") || endsWith(".jpeg")) return "image/jpeg";
  return "application/octet-stream";
}

// scriptFormReply and handle must use the same key, or scripted replies would never be taken.
constexpr const char* kFormScriptKey = "form";

std::string base64Decode(const std::string& text) {
  // Base64 comes in groups of four characters; other lengths, like text that fails to decode, give
  // an empty string.
  if (text.empty() || text.size() % 4 != 0) return {};
  std::string out(text.size() / 4 * 3, '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (written < 0) return {};
  // EVP_DecodeBlock counts padding as zero bytes, so they are cut off here: "TQ==" yields three
  // bytes, and removing two leaves "M".
  std::size_t padding = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
  out.resize(static_cast<std::size_t>(written) - padding);
  return out;
}

std::string hmacSha256Hex(const std::string& key, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest, &length);
  // Lower-case digits matter, since acceptFormUpload compares the signature as exact text.
  // SHA-256's 32 bytes become 64 characters; a byte 0xAF becomes "af".
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

// The message goes into the JSON unescaped, so it must contain no quotes, backslashes or control
// characters.
PeerReply formError(int status, const std::string& message) {
  return {status, "{\"code\":" + std::to_string(status) + ",\"message\":\"" + message + "\"}"};
}

}  // namespace

ObjectStore::ObjectStore(std::string bucket, std::string formPasscode)
    : bucket_(std::move(bucket)),
      formPasscode_(std::move(formPasscode)),
      server_({LocalHttpServer::Method::Get, LocalHttpServer::Method::Post},
              [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); }) {}

// The request handler uses this object through a captured pointer, so the server is stopped before
// the members are destroyed.
ObjectStore::~ObjectStore() { stop(); }

// The status is answered to every token request until this is called again with 0, which restores
// normal tokens.
void ObjectStore::failTokenRequests(int status) {
  std::lock_guard lock(mutex_);
  tokenFailure_ = status;
}

// Applies to token uploads posted to /; a form upload takes its delay from a scripted reply.
void ObjectStore::setUploadDelayMs(int delayMs) {
  std::lock_guard lock(mutex_);
  uploadDelayMs_ = delayMs;
}

// The observer is called with mutex_ held, right after an upload is stored, so it must not call
// back into methods here that take the lock. putObject does not trigger it.
void ObjectStore::setStoredObserver(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  storedObserver_ = std::move(observer);
}

void ObjectStore::scriptFormReply(PeerReply reply) { formScript_.push(kFormScriptKey, std::move(reply)); }

// Counts refused and scripted form uploads as well, because handle records a save key before
// anything is checked.
int ObjectStore::formRequestCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(formSaveKeys_.size());
}

std::vector<std::string> ObjectStore::formSaveKeys() const {
  std::lock_guard lock(mutex_);
  return formSaveKeys_;
}

// Must be called without mutex_ held, since it takes the lock itself once the checks have passed.
PeerReply ObjectStore::acceptFormUpload(const httplib::Request& request) {
  if (!request.has_file("policy") || !request.has_file("signature") || !request.has_file("file")) {
    return formError(400, "policy, signature and file are required");
  }
  const std::string policyText = request.get_file_value("policy").content;
  // The signature covers the policy's base64 text exactly as sent, so it is checked before
  // decoding.
  if (hmacSha256Hex(formPasscode_, policyText) != request.get_file_value("signature").content) {
    return formError(401, "signature does not match");
  }
  const foundation::Value policy = foundation::JSONSerialization::JSONObjectWithData(base64Decode(policyText)).value;
  const std::string saveKey = policy["save-key"].stringValue();
  // A save key needs the leading slash and at least one character after it; "/" alone would store
  // an object with an empty name.
  if (policy["bucket"].stringValue() != bucket_ || saveKey.size() < 2 || saveKey[0] != '/') {
    return formError(400, "policy names another bucket or no save key");
  }
  if (policy["expiration"].doubleValue() < foundation::Clock::current()) return formError(403, "policy expired");
  std::lock_guard lock(mutex_);
  // Stored without the leading slash: "/a/b.png" becomes "a/b.png", the name that a GET of
  // /a/b.png looks up. The reply's url keeps the slash.
  objects_[saveKey.substr(1)] = request.get_file_value("file").content;
  if (storedObserver_) storedObserver_();
  foundation::Value reply = foundation::Value::makeDictionary();
  reply.setObject(200, "code");
  reply.setObject("ok", "message");
  reply.setObject(saveKey, "url");
  return {200, foundation::JSONSerialization::dataWithJSONObject(reply).text};
}

std::map<std::string, std::string> ObjectStore::stored() const {
  std::lock_guard lock(mutex_);
  return objects_;
}

void ObjectStore::putObject(const std::string& key, std::string bytes) {
  std::lock_guard lock(mutex_);
  objects_[key] = std::move(bytes);
}

void ObjectStore::handle(const httplib::Request& request, httplib::Response& response) {
  // The store's own answers are JSON; a stored object goes as its name's kind.
  std::string contentType = "application/json";
  PeerReply reply;
  // Tested ahead of the general GET branch, so an object stored as "uptoken" cannot be read back.
  if (request.method == "GET" && request.path == "/uptoken") {
    std::lock_guard lock(mutex_);
    if (tokenFailure_ != 0) {
      reply.status = tokenFailure_;
    } else {
      // Tokens and generated object names share counter_: after "token-1", an upload without a key
      // becomes "object-2". Tokens are not used up, so one can serve several uploads.
      std::string token = "token-" + std::to_string(++counter_);
      tokens_.insert(token);
      reply.body = "{\"uptoken\":\"" + token + "\"}";
    }
  } else if (request.method == "POST" && request.path == "/") {
    std::lock_guard lock(mutex_);
    // Set before the token check, so refused uploads carry the delay too.
    reply.delayMs = uploadDelayMs_;
    std::string token = request.has_file("token") ? request.get_file_value("token").content : "";
    if (!tokens_.count(token) || !request.has_file("file")) {
      reply.status = 401;
      reply.body = "{\"error\":\"bad token\"}";
    } else {
      std::string key = request.has_file("key") ? request.get_file_value("key").content
                                                : "object-" + std::to_string(++counter_);
      objects_[key] = request.get_file_value("file").content;
      // The hash is just "h" and the size in bytes, such as "h5" for five bytes, so different
      // contents of equal length share it.
      reply.body = "{\"hash\":\"h" + std::to_string(objects_[key].size()) + "\",\"key\":\"" + key + "\"}";
      if (storedObserver_) storedObserver_();
    }
  } else if (request.method == "POST" && request.path == "/" + bucket_) {
    {
      // The inner block releases mutex_ before acceptFormUpload takes it again below.
      const std::string policy = request.has_file("policy") ? request.get_file_value("policy").content : "";
      std::lock_guard lock(mutex_);
      formSaveKeys_.push_back(
          foundation::JSONSerialization::JSONObjectWithData(base64Decode(policy)).value["save-key"].stringValue());
    }
    std::optional<PeerReply> scripted = formScript_.take(kFormScriptKey);
    if (!scripted) {
      reply = acceptFormUpload(request);
    } else if (scripted->status == 200 && !scripted->body.empty() && !scripted->closeConnection &&
               !scripted->dropWithoutAnswer) {
      // A scripted success with a body still goes through the real checks, so the object is stored
      // and a bad upload gets its own error instead of the scripted answer. The scripted delay
      // applies either way.
      PeerReply checked = acceptFormUpload(request);
      reply = checked.status == 200 ? *scripted : checked;
      reply.delayMs = scripted->delayMs;
    } else {
      // A scripted error, empty body or dropped connection bypasses the store: nothing is checked
      // or saved.
      reply = *scripted;
    }
  } else if (request.method == "GET") {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(request.path.substr(1));
    if (found == objects_.end()) {
      reply.status = 404;
    } else {
      reply.body = found->second;
      contentType = contentTypeOf(found->first);
    }
  } else {
    reply.status = 404;
  }
  // One request per connection: a client's idle connection cannot hold up stop().
  response.set_header("Connection", "close");
  // Each branch's lock has ended by now, so the reply goes out with mutex_ free.
  server_.send(request, reply, contentType, response);
}

}  // namespace peers
