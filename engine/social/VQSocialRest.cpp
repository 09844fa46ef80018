/*
 * Performs one REST read as a loop of attempts and turns the outcome into an engine error code, a
 * description and a body. restGet drives the loop and treats a 401 itself; failureCode judges the
 * other failures by the caller's rules. The JSON helpers then work on the finished result:
 * replyData checks the code first and parses the body only when the read succeeded.
 */
#include "engine/social/VQSocialRest.h"

#include "engine/runtime/VQError.h"
#include "engine/runtime/VQHttpRequest.h"
#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQRestReply.h"
#include "engine/runtime/VQTunables.h"

namespace velquo {
namespace {

constexpr int kMaxAttempts = 2;

// The code of a failed attempt; `retry` tells whether another may follow.
int failureCode(long status, const std::string& reply, const VQRestRules& rules, bool& retry,
                bool& withText) {
  retry = false;
  withText = false;
  // The fixed table wins over the rules below, so a status listed there is final and carries no
  // failure text.
  if (const auto it = rules.fixed.find(status); it != rules.fixed.end()) return it->second;
  if (status == 400 && rules.illegalArgumentIs600) {
    return VQRestReply::errorOf(reply) == VQRestReply::kIllegalArgument ? VQError::GROUP_INVALID_ID
                                                                       : VQError::SERVER_UNKNOWN_ERROR;
  }
  // From here on the failure may carry text; a 400 settled above never does.
  withText = rules.withFailureText;
  // Final on the first attempt, unlike the two transport failures below, although the code is the
  // same.
  if (status == VQHttpRequest::kConnectFailed) return VQError::SERVER_NOT_REACHABLE;
  if (rules.retryTransient &&
      (status == VQHttpRequest::kUnreachable || status == VQHttpRequest::kSocketNotReady)) {
    retry = true;
    return VQError::SERVER_NOT_REACHABLE;
  }
  return VQError::SERVER_UNKNOWN_ERROR;
}

}  // namespace

VQRestResult restGet(VQConfigManager& config, const VQRestUrl& url, const VQRestRules& rules,
                     const std::string& logTag) {
  VQRestResult result;
  // The same target serves the second attempt after a 401 or kSocketNotReady; only kUnreachable
  // builds a new one.
  std::string target = url(config.restBaseUrl(true, false));
  bool refreshToken = false;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    VQHttpRequest::Headers headers;
    headers.items.push_back("Authorization:" + config.bearerToken(refreshToken));
    VQHttpRequest request(target, headers, VQHttpRequest::Body(), VQTunables::current().httpTimeoutMs);
    std::string reply;
    const long status = request.perform(reply);
    result.status = status;
    if (VQHttpRequest::isSuccess(status)) {
      // Overwrites what a failed first attempt left: after kUnreachable and then 200, the code
      // goes from SERVER_NOT_REACHABLE to NO_ERROR and the old text is cleared.
      result.code = VQError::NO_ERROR;
      result.description.clear();
      result.body = std::move(reply);
      return result;
    }
    VQLog::getInstance().errorStream() << logTag << " code: " << status << " response: " << reply;
    const bool last = attempt + 1 == kMaxAttempts;
    // Handled before failureCode, so a 401 entry in rules.fixed has no effect. NO_ERROR is only
    // provisional here, since the second attempt sets the code on each of its paths.
    if (status == 401) {
      result.code = last ? VQError::USER_AUTHENTICATION_FAILED : VQError::NO_ERROR;
      refreshToken = true;
      if (last) return result;
      continue;
    }
    bool retry = false;
    bool withText = false;
    result.code = failureCode(status, reply, rules, retry, withText);
    result.description = withText ? request.errorDescription() : "";
    if (!retry || last) return result;
    if (status == VQHttpRequest::kUnreachable) {
      const std::string next = config.restBaseUrl(true, true);
      // Without another host the first attempt's code and text stand as the result.
      if (next.empty()) return result;
      target = url(next);
    }
  }
  return result;
}

// `object` must be a JSON object, as FindMember requires. An empty string still counts as present.
std::string stringMember(const rapidjson::Value& object, const char* key, bool& present) {
  const auto it = object.FindMember(key);
  present = it != object.MemberEnd() && it->value.IsString();
  return present ? std::string(it->value.GetString(), it->value.GetStringLength()) : std::string();
}

// The returned pointer points into `document`, which must outlive it and stay unchanged while it
// is used.
const rapidjson::Value* dataArray(rapidjson::Document& document, const std::string& body) {
  if (!parseJson(document, body) || !document.IsObject()) return nullptr;
  const rapidjson::Value& root = document;
  const auto it = root.FindMember("data");
  if (it == root.MemberEnd() || !it->value.IsArray()) return nullptr;
  return &it->value;
}

// An empty array comes back non-null, so callers can tell "no entries" from a failure.
const rapidjson::Value* replyData(const VQRestResult& reply, rapidjson::Document& document, VQError& error) {
  error.setErrorCode(reply.code, reply.description);
  if (!reply.ok()) return nullptr;
  const rapidjson::Value* data = dataArray(document, reply.body);
  if (!data) error.setErrorCode(VQError::SERVER_UNKNOWN_ERROR);
  return data;
}

}  // namespace velquo
