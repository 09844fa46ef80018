#pragma once
// VQUserRestCalls: the REST calls on the logged-in user's record and on the
// device: reading the user record, updating its attributes, binding the push
// device token and registering the device. The engine client forwards its
// calls of the same names here. The user name goes into the path
// percent-encoded; the bearer token comes from the configuration manager and
// is renewed once when the server answers 401.
//
// Thread safety: every call builds its own request and runs synchronously on
// the calling thread; calls may overlap.

#include <functional>
#include <memory>
#include <string>

#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQHttpRequest.h"

namespace velquo {

class VQUserRestCalls {
 public:
  // The session's login state; kLoggedIn means a user is logged in.
  using LoginState = std::function<int()>;
  static constexpr int kLoggedIn = 2;
  // Requests of a user-record call (the first and one retry).
  static constexpr int kUserRecordAttempts = 2;

  VQUserRestCalls(std::shared_ptr<VQConfigManager> configManager, LoginState loginState);

  // The user record's reply text; error 0 on success.
  std::string getPushOptionsFromServer(VQError& error);
  // PUTs the attributes; an empty map succeeds without a request.
  std::string updatePushOptions(VQError& error, const VQHttpRequest::Body& attributes);
  // Binds (or, with an empty token, unbinds) the push device token.
  void bindDeviceToken(const std::string& deviceToken, const std::string& notifierName, VQError& error);
  // Registers the device; a device the server knows already counts as success.
  void updateDeviceInfo(const std::string& osVersion, const std::string& model, const std::string& sdkVersion,
                        const std::string& deviceUuid, const std::string& deviceToken, VQError& error);

 private:
  int userRecordRequest(const std::string& method, const VQHttpRequest::Body& body, std::string& reply);

  std::shared_ptr<VQConfigManager> configManager_;
  LoginState loginState_;
};

}  // namespace velquo
