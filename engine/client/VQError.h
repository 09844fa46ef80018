#pragma once
// vqsdk::VQError: the error the client interface hands to the app, an integer
// code and a description. Success is always reported as a null pointer, never
// as an error of code 0. The interface's own codes carry the texts below;
// engine failures are copied from the core error (errorWithCoreError).
//
// Thread safety: a plain value; share it read-only.

#include <cstdint>
#include <memory>
#include <string>

namespace velquo {
class VQError;
}

namespace vqsdk {

// Texts of the errors the interface makes itself, before it calls the engine.
namespace VQErrorText {
inline constexpr const char* kNotInitialized = "SDK has not initialize.";
inline constexpr const char* kNetworkUnavailable = "Network unavailable.";
inline constexpr const char* kInvalidAppkey = "App key is invalid";
inline constexpr const char* kInvalidUserName = "User name is illegal.";
inline constexpr const char* kInvalidPassword = "Password is illegal.";
inline constexpr const char* kUserNotLogin = "User not login";
inline constexpr const char* kNotLogin = "Not login";
inline constexpr const char* kInvalidStoredLogin = "Invalid username or Password";
inline constexpr const char* kMessageInvalid = "Message invalid";
inline constexpr const char* kChatroomIdInvalid = "Chatroom ID invalid";
}  // namespace VQErrorText

class VQError {
 public:
  VQError(const std::string& description, int32_t errorCode) : code(errorCode), errorDescription(description) {}

  static std::shared_ptr<VQError> errorWithDescription(const std::string& description, int32_t code);
  // Null for a null core error or code 0; otherwise its code and description.
  static std::shared_ptr<VQError> errorWithCoreError(const velquo::VQError* coreError);
  static std::shared_ptr<VQError> errorWithCoreError(const std::shared_ptr<velquo::VQError>& coreError) {
    return errorWithCoreError(coreError.get());
  }

  int32_t code;
  std::string errorDescription;
};

using VQErrorPtr = std::shared_ptr<VQError>;

}  // namespace vqsdk
