// The REST side of VQConfigManager: the base address of REST calls and the
// user's bearer token.
#include <rapidjson/document.h>

#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQDNSManager.h"
#include "engine/runtime/VQHttpRequest.h"
#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTimeTrace.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUrlEncode.h"
#include "engine/runtime/VQUtils.h"

namespace velquo {

namespace {

constexpr int kRestHostKind = VQDNSManager::kRest;
constexpr const char* kTokenPath = "/token";

// "org#app" as the path "/org/app", each part percent-encoded.
std::string appPath(const std::string& appKey) {
  // Only the first "#" splits the key: "a#b" gives "/a/b", and in "a#b#c" the second part is
  // "b#c", encoded as one segment. A key without "#" becomes a single segment.
  const size_t hash = appKey.find('#');
  if (hash == std::string::npos) return "/" + urlEncode(appKey);
  return "/" + urlEncode(appKey.substr(0, hash)) + "/" + urlEncode(appKey.substr(hash + 1));
}

// The "access_token" text of a token reply; false when there is none.
bool accessToken(const std::string& reply, std::string& token) {
  rapidjson::Document doc;
  if (!parseJson(doc, reply) || !doc.IsObject()) return false;
  const rapidjson::Value& root = doc;
  auto it = root.FindMember("access_token");
  // The type is checked first because GetString() may be called on a string value only.
  if (it == root.MemberEnd() || !it->value.IsString()) return false;
  token.assign(it->value.GetString(), it->value.GetStringLength());
  return true;
}

}  // namespace

std::string VQConfigManager::restBaseUrl(bool withAppPath, bool nextHost) {
  VQLog::getInstance().debugStream() << "restBaseUrl()";
  // There is no server-list manager before init, and so no host to name.
  if (!dnsManager_) return {};
  VQDNSManager::Host host;
  if (nextHost) {
    // An empty text tells the retry loops that no further host is left, so they stop instead of
    // posting to a bare path.
    if (dnsManager_->getNextAvailableHost(kRestHostKind, host)->code != VQError::NO_ERROR) return {};
  } else {
    dnsManager_->getCurrentHost(kRestHostKind, host);
  }
  const std::string address = host.address();
  if (address.empty()) VQLog::getInstance().infoStream() << "restAddress is empty";
  std::string scheme = host.scheme();
  if (scheme.empty()) scheme = "http";
  std::string base = scheme + "://" + address;
  if (withAppPath) base += appPath(appKey());
  return base;
}

// One token request; the result code, with status holding the HTTP status or
// transport code it came from.
int VQConfigManager::tokenAttempt(const std::string& url, const std::string& userName,
                                  const std::string& password, std::string& token, long& status) {
  VQHttpRequest::Body body;
  body.items.emplace("grant_type", VQAttributeValue("password"));
  body.items.emplace("username", VQAttributeValue(userName));
  body.items.emplace("password", VQAttributeValue(password));
  VQHttpRequest request(url, VQHttpRequest::Headers(), body, VQTunables::current().httpShortTimeoutMs);
  std::string reply;
  // The status is set before any return, since fetchTokenForUser decides from it whether to try
  // again.
  status = request.performWithMethod(reply, "POST");
  if (VQHttpRequest::isSuccess(status)) {
    // A success status without a token text is an error, yet the status still says success, which
    // keeps the caller from repeating the request.
    return accessToken(reply, token) ? VQError::NO_ERROR : VQError::SERVER_UNKNOWN_ERROR;
  }
  VQLog::getInstance().infoStream() << "fetchTokenForUser return code : " << status << "  response : " << reply
                                    << " and error desc: " << request.errorDescription();
  switch (status) {
    case 400:
      return VQError::USER_AUTHENTICATION_FAILED;
    case 404:
      return VQError::USER_NOT_FOUND;
    // A gateway time-out reported by HTTP and a time-out in transport mean the same to the caller.
    case 504:
    case VQHttpRequest::kTimedOut:
      return VQError::SERVER_TIMEOUT;
    case VQHttpRequest::kTransportFailed:
    case VQHttpRequest::kConnectFailed:
    case VQHttpRequest::kUnreachable:
      return VQError::SERVER_NOT_REACHABLE;
    default:
      return VQError::SERVER_UNKNOWN_ERROR;
  }
}

// Makes up to kTokenAttempts requests and returns the code of the last one made. A 504 followed by
// a 200 with a token gives success; two 504 replies give SERVER_TIMEOUT. The caller's token is
// written only on success.
int VQConfigManager::fetchTokenForUser(const std::string& userName, const std::string& password,
                                       std::string& token) {
  std::string url = restBaseUrl(true, false) + kTokenPath;
  VQLog::getInstance().debugStream() << "fetchTokenForUser()" << url;
  int result = VQError::SERVER_UNKNOWN_ERROR;
  for (int attempt = 0; attempt < kTokenAttempts; ++attempt) {
    long status = 0;
    std::string fetched;
    result = tokenAttempt(url, userName, password, fetched, status);
    if (result == VQError::NO_ERROR) {
      token = fetched;
      // Taken after the request has finished, so a slow server never blocks readers of the login
      // record.
      std::lock_guard lock(loginMutex_);
      loginInfo_.token_ = fetched;
      return result;
    }
    // A success status with an unusable reply, or a refusal, is final.
    if (VQHttpRequest::isSuccess(status) || status == 400 || status == 404) return result;
    // Only an unreachable host is exchanged. Other failures that may pass, such as a 504 or a
    // time-out, go to the same address again.
    if (status == VQHttpRequest::kUnreachable) {
      const std::string next = restBaseUrl(true, true);
      if (next.empty()) return result;
      url = next + kTokenPath;
    }
  }
  return result;
}

int VQConfigManager::fetchToken(const std::string& userName, const std::string& password) {
  VQLog::getInstance().debugStream() << "fetchToken()";
  const int64_t start = VQTimeTrace::monotonicMicros();
  std::string fetched;
  const int result = fetchTokenForUser(userName, password, fetched);
  // Logged before the result is examined, so failed fetches are timed as well.
  VQTimeTrace::logTokenFetched(start, VQTimeTrace::monotonicMicros());
  if (result != VQError::NO_ERROR) {
    VQLog::getInstance().infoStream() << "fetchToken can't fetch user token: " << result;
    return result;
  }
  VQLog::getInstance().debugStream() << "fetchToken success ";
  // Read once, so the memory and the store hold the same save time for this token.
  const int64_t now = VQUtils::currentTimeMillis();
  {
    // The scope ends before saveToken, which keeps database work outside the login lock.
    std::lock_guard lock(loginMutex_);
    loginInfo_.token_ = fetched;
    tokenSavedAtMs_ = now;
  }
  // Without a store the token simply lives in memory until the engine ends or the record is
  // cleared.
  if (database_) database_->saveToken(userName, fetched, now);
  return result;
}

// Works in two locked steps with the store read between them. The first notes whether a load is
// due and for which user; the second takes over what was loaded and judges it. When the answer is
// false, the caller's token is left untouched.
bool VQConfigManager::validToken(std::string& token) {
  std::string user;
  bool needLoad = false;
  {
    std::lock_guard lock(loginMutex_);
    // The value -1 means that no save time has been set yet. It stays -1 when the store has no
    // token, so the next call looks again.
    needLoad = tokenSavedAtMs_ == -1;
    user = loginInfo_.userName_;
  }
  std::string loaded;
  int64_t loadedAt = 0;
  const bool found = needLoad && database_ && database_->loadToken(user, loaded, loadedAt);
  std::lock_guard lock(loginMutex_);
  if (found) {
    loginInfo_.token_ = loaded;
    tokenSavedAtMs_ = loadedAt;
  }
  // Written as a comparison with a past moment so that a stored time from a
  // damaged row cannot overflow the subtraction.
  const bool valid = !loginInfo_.token_.empty() &&
                     tokenSavedAtMs_ >= VQUtils::currentTimeMillis() - kTokenValidityMs;
  // At a clock of 1000000000 the limit is 1000000000 - 561599999 = 438400001: a token saved at
  // that moment still passes, one saved a millisecond earlier does not.
  if (valid) {
    VQLog::getInstance().debugStream() << "token is valid:  " << VQUtils::maskSecret(loaded)
                                       << " time: " << tokenSavedAtMs_;
    token = loginInfo_.token_;
  }
  return valid;
}

// Gives back a text and no error code: after a failed fetch it is whatever token the record still
// holds, possibly none. Callers that must tell the difference use getUserToken.
std::string VQConfigManager::token(bool force) {
  std::string current;
  if (!force && validToken(current)) return current;
  std::string user;
  std::string password;
  // Copies the login out first, because fetchToken takes the same non-recursive lock and must be
  // called without it.
  credentials(user, password);
  fetchToken(user, password);
  std::lock_guard lock(loginMutex_);
  return loginInfo_.token_;
}

std::shared_ptr<VQError> VQConfigManager::getUserToken(std::string& token, bool force) {
  auto error = std::make_shared<VQError>(VQError::NO_ERROR);
  // Cleared up front, so a failure leaves the caller with an empty text and not with an earlier
  // token.
  token.clear();
  std::string current;
  if (!force && validToken(current)) {
    token = current;
    return error;
  }
  std::string user;
  std::string password;
  credentials(user, password);
  const int result = fetchToken(user, password);
  if (result != VQError::NO_ERROR) {
    // The code from the token request is passed on unchanged, so a wrong password and an
    // unreachable server stay distinguishable.
    error->setErrorCode(result);
    return error;
  }
  std::lock_guard lock(loginMutex_);
  token = loginInfo_.token_;
  return error;
}

void VQConfigManager::credentials(std::string& user, std::string& password) const {
  // One lock covers both copies, so the user and the password belong to the same login.
  std::lock_guard lock(loginMutex_);
  user = loginInfo_.userName_;
  password = loginInfo_.password_;
}

std::string VQConfigManager::bearerToken(bool force) { return "Bearer " + token(force); }

void VQConfigManager::setLoginInfo(const std::string& userName, const std::string& password) {
  // Both fields change under one lock, which is what lets credentials read a matching pair. The
  // token and its save time are not touched here.
  std::lock_guard lock(loginMutex_);
  loginInfo_.userName_ = userName;
  loginInfo_.password_ = password;
}

void VQConfigManager::clearLoginInfo() {
  std::lock_guard lock(loginMutex_);
  loginInfo_.userName_.clear();
  loginInfo_.password_.clear();
  loginInfo_.token_.clear();
  // Set to 0 and not to -1, which would make validToken load the stored token again. With the
  // token empty, the next request for one goes to the server.
  tokenSavedAtMs_ = 0;
}

}  // namespace velquo
