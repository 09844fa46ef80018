/*
 * Posts a new user's name and password to the REST service and turns the outcome into a VQError.
 * The name is normalised and checked first, so an invalid one costs no request. A success or a
 * server's refusal ends the work at once, while a transport failure may lead to a second request.
 * The configuration manager supplies the address and must be initialised before.
 */
#include "engine/runtime/VQAccountRegistration.h"

#include "engine/runtime/VQHttpRequest.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQRestReply.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"

namespace velquo {

namespace {

constexpr const char* kUsersPath = "/users";

// The error of a refusal reply: its "error" reason, or 208 for anything else.
int refusalCode(const std::string& reply) {
  const std::string reason = VQRestReply::errorOf(reply);
  if (reason == VQRestReply::kIllegalArgument) return VQError::USER_ILLEGAL_ARGUMENT;
  if (reason == VQRestReply::kDuplicate) return VQError::USER_ALREADY_EXIST;
  return VQError::USER_REG_FAILED;
}

}  // namespace

VQAccountRegistration::VQAccountRegistration(std::shared_ptr<VQConfigManager> configManager)
    : configManager_(std::move(configManager)) {}

std::shared_ptr<VQError> VQAccountRegistration::createAccount(const std::string& userName,
                                                              const std::string& password) {
  VQLog::getInstance().debugStream() << "VQSessionManager::createAccount()";
  const std::string name = VQUtils::trim(VQUtils::toLower(userName));
  if (!VQUtils::isValidUserName(name)) return std::make_shared<VQError>(VQError::INVALID_USER_NAME);
  VQHttpRequest::Body body;
  body.items.emplace("username", VQAttributeValue(name));
  body.items.emplace("password", VQAttributeValue(password));
  std::string url = configManager_->restBaseUrl(true, false) + kUsersPath;
  auto result = std::make_shared<VQError>(VQError::NO_ERROR);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    VQHttpRequest request(url, VQHttpRequest::Headers(), body, VQTunables::current().httpTimeoutMs);
    std::string reply;
    const long code = request.perform(reply);
    if (VQHttpRequest::isSuccess(code)) {
      VQLog::getInstance().debugStream() << "http response: " << reply;
      return std::make_shared<VQError>(VQError::NO_ERROR);
    }
    // The server answered and refused, so another attempt would not help; its reply selects the
    // error.
    if (!VQHttpRequest::isTransportFailure(code)) {
      VQLog::getInstance().errorStream() << "VQSessionManager::createAccount()" << " code: " << code
                                         << " http response: " << reply;
      return std::make_shared<VQError>(refusalCode(reply));
    }
    // Kept as the answer in case no later attempt gets through to a server.
    result = std::make_shared<VQError>(VQError::SERVER_NOT_REACHABLE, request.errorDescription());
    // Leaves before asking for another host that no request would use.
    if (attempt + 1 == kAttempts) break;
    // An unreachable host is swapped for the next one, a socket that was not ready is tried again
    // at the same address, and other transport failures end the loop.
    if (code == VQHttpRequest::kUnreachable) {
      const std::string next = configManager_->restBaseUrl(true, true);
      if (next.empty()) break;
      url = next + kUsersPath;
    } else if (code != VQHttpRequest::kSocketNotReady) {
      break;
    }
  }
  return result;
}

}  // namespace velquo
