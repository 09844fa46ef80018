/*
 * Sends the REST requests for the user's record and the device, and turns their HTTP statuses into
 * VQError codes. Reading or updating push options and binding a token all go through
 * userRecordRequest(), which requires a logged-in user and may send a request twice.
 * updateDeviceInfo() builds and sends a single request of its own. Results come back through the
 * error argument, which each public call sets on success as well.
 */
#include "engine/runtime/VQUserRestCalls.h"

#include <rapidjson/document.h>

#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQRestReply.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUrlEncode.h"

namespace velquo {

namespace {

constexpr const char* kAcceptJson = "Accept:application/json";
constexpr const char* kContentTypeJson = "Content-Type:application/json";

// The reply of a device-token PUT holds a non-empty "entities" array whose
// first element names a "device_token" (only required when binding).
bool deviceTokenReplyValid(const std::string& reply, bool binding) {
  rapidjson::Document doc;
  if (!parseJson(doc, reply) || !doc.IsObject()) return false;
  const rapidjson::Value& root = doc;
  auto entities = root.FindMember("entities");
  if (entities == root.MemberEnd() || !entities->value.IsArray() || entities->value.Empty()) return false;
  // An unbind has no token to confirm, so the non-empty array is enough.
  if (!binding) return true;
  const auto& first = entities->value[0];
  if (!first.IsObject()) return false;
  auto token = first.FindMember("device_token");
  return token != first.MemberEnd() && token->value.IsString();
}

}  // namespace

VQUserRestCalls::VQUserRestCalls(std::shared_ptr<VQConfigManager> configManager, LoginState loginState)
    : configManager_(std::move(configManager)), loginState_(std::move(loginState)) {}

// Returns a VQError code and leaves the server's text in reply. One retry is shared by all causes:
// after a first 401 the token is renewed and the request repeated, and a second 401 ends with
// USER_AUTHENTICATION_FAILED.
int VQUserRestCalls::userRecordRequest(const std::string& method, const VQHttpRequest::Body& body,
                                       std::string& reply) {
  if (loginState_() != kLoggedIn) return VQError::USER_NOT_LOGIN;
  const std::string url =
      configManager_->restBaseUrl(true, false) + "/users/" + urlEncode(configManager_->loginUserName());
  // Kept outside the loop so that the second attempt sends the token renewed after a 401.
  std::string authorization = configManager_->bearerToken(false);
  bool retried = false;
  int result = VQError::UPDATE_APNS_CONFIGS_FAILED;
  for (int attempt = 0; attempt < kUserRecordAttempts; ++attempt) {
    VQHttpRequest::Headers headers;
    headers.items = {kAcceptJson, "Authorization:" + authorization, kContentTypeJson};
    VQHttpRequest request(url, headers, body, VQTunables::current().httpTimeoutMs);
    const long status = request.performWithMethod(reply, method);
    if (VQHttpRequest::isSuccess(status)) return VQError::NO_ERROR;
    if (status == 401) {
      if (retried) return VQError::USER_AUTHENTICATION_FAILED;
      authorization = configManager_->bearerToken(true);
      retried = true;
      continue;
    }
    // These outcomes end the call at once, even when the retry is still unused.
    if (status == 404) return VQError::USER_NOT_FOUND;
    if (status == 504 || status == VQHttpRequest::kConnectFailed) return VQError::SERVER_NOT_REACHABLE;
    result = VQError::UPDATE_APNS_CONFIGS_FAILED;
    // Only these two transport failures are worth repeating; a status such as 500 returns on the
    // first attempt.
    const bool retryable = status == VQHttpRequest::kUnreachable || status == VQHttpRequest::kSocketNotReady;
    if (!retryable || retried) return result;
    retried = true;
  }
  return result;
}

std::string VQUserRestCalls::getPushOptionsFromServer(VQError& error) {
  std::string reply;
  error.setErrorCode(userRecordRequest("GET", VQHttpRequest::Body(), reply));
  return reply;
}

std::string VQUserRestCalls::updatePushOptions(VQError& error, const VQHttpRequest::Body& attributes) {
  if (attributes.snapshot().empty()) {
    error.setErrorCode(VQError::NO_ERROR);
    return {};
  }
  std::string reply;
  error.setErrorCode(userRecordRequest("PUT", attributes, reply));
  return reply;
}

void VQUserRestCalls::bindDeviceToken(const std::string& deviceToken, const std::string& notifierName,
                                      VQError& error) {
  error.setErrorCode(VQError::NO_ERROR);
  VQHttpRequest::Body body;
  // An empty token is still sent as an attribute, since that is what asks for the unbinding.
  body.items.emplace("device_token", VQAttributeValue(deviceToken));
  body.items.emplace("notifier_name", VQAttributeValue(notifierName));
  std::string reply;
  // A success status alone is not enough here: the reply must also pass deviceTokenReplyValid(),
  // or the call reports UPDATE_APNS_CONFIGS_FAILED.
  const int result = userRecordRequest("PUT", body, reply);
  if (result != VQError::NO_ERROR) {
    error.setErrorCode(result);
  } else if (!deviceTokenReplyValid(reply, !deviceToken.empty())) {
    error.setErrorCode(VQError::UPDATE_APNS_CONFIGS_FAILED);
  }
}

void VQUserRestCalls::updateDeviceInfo(const std::string& osVersion, const std::string& model,
                                       const std::string& sdkVersion, const std::string& deviceUuid,
                                       const std::string& deviceToken, VQError& error) {
  error.setErrorCode(VQError::NO_ERROR);
  VQHttpRequest::Body body;
  // Empty values are left out of the body instead of being sent as empty strings. If nothing
  // remains, the call ends with NO_ERROR and no request.
  auto add = [&body](const char* key, const std::string& value) {
    if (!value.empty()) body.items.emplace(key, VQAttributeValue(value));
  };
  add("os_version", osVersion);
  add("model", model);
  add("sdk_version", sdkVersion);
  add("device_uuid", deviceUuid);
  add("token", deviceToken);
  // The device token serves as the name too, so both keys are present or both absent.
  add("name", deviceToken);
  if (body.items.empty()) return;
  VQHttpRequest::Headers headers;
  headers.items = {kAcceptJson};
  VQHttpRequest request(configManager_->restBaseUrl(true, false) + "/devices", headers, body,
                        VQTunables::current().httpTimeoutMs);
  std::string reply;
  const long status = request.perform(reply);
  // The reply text is consulted when the status is a failure, because a device registered earlier
  // is reported as a duplicate.
  if (VQHttpRequest::isSuccess(status) || VQRestReply::errorOf(reply) == VQRestReply::kDuplicate) return;
  const bool unreachable = status == 504 || status == VQHttpRequest::kConnectFailed;
  error.setErrorCode(unreachable ? VQError::SERVER_NOT_REACHABLE : VQError::UPDATE_APNS_CONFIGS_FAILED);
}

}  // namespace velquo
