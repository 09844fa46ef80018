/*
 * Turns engine error codes into VQError values, taking the text from one fixed table whenever the
 * caller gives no description. The constructor and setErrorCode both go through
 * standardDescription, so a code gets the same default text either way.
 */
#include "engine/runtime/VQError.h"

#include <map>

namespace velquo {
namespace {

// Built once on first use (thread-safe static) and never changed, so any
// thread may read it; a look-up never inserts. Never destroyed: pool threads
// and single instances still make errors while the process exits.
const std::map<int32_t, std::string>& errorTexts() {
  // Keys are the numbers of VQErrorCode written out, so a new enumerator needs its own row here;
  // without one its default description is empty.
  static const auto* texts = new std::map<int32_t, std::string>{
    {0, "No error."},
    {1, "General error."},
    {2, "Network isn't avaliable."},
    {100, "App key is invalid."},
    {101, "User name is illegal."},
    {102, "Password is illegal."},
    {103, "URL is invalid."},
    {200, "User has already login."},
    {201, "User has not login."},
    {202, "User name or password is wrong."},
    {203, "User has already exist."},
    {204, "User dosn't exist."},
    {205, "Illegal argument."},
    {206, "User login on another device."},
    {207, "User was removed from server."},
    {208, "Register was not success."},
    {209, "Update push configs failed."},
    {210, "User has no right for this operation."},
    {300, "Server is not reachable."},
    {301, "Wait server response timeout."},
    {302, "Server is busy."},
    {303, "Unknown server error."},
    {400, "File isn't exist."},
    {401, "File is invalid."},
    {402, "Failed uploading file to server."},
    {403, "Failed donwloading file from server."},
    {500, "Message is invalid."},
    {501, "Message include illegal content."},
    {600, "Group id is invalid."},
    {601, "User has already joined the group."},
    {602, "User has not joined the group."},
    {603, "User has no right for this operation."},
    {604, "Group members is full."},
    {605, "Object is not exist."},
    {700, "Chatroom id is invalid."},
    {701, "User has already joined the chatroom."},
    {702, "User has not joined the chatroom."},
    {703, "User has no right for this operation."},
    {704, "Chatroom members is full."},
    {705, "Chatroom is not exist"},
    {800, "Call id is invalid."},
    {801, "Call in progress."},
    {802, "Remote is offline."},
    {803, "Establish connection failed."},
  };
  return *texts;
}

}  // namespace

std::string VQError::standardDescription(int32_t code) {
  const auto& texts = errorTexts();
  auto it = texts.find(code);
  return it == texts.end() ? std::string() : it->second;
}

// VQError(300) gets "Server is not reachable.", while a given description is kept as it is and the
// table is not consulted.
VQError::VQError(int32_t errorCode, const std::string& errorDescription)
    : code(errorCode), description(errorDescription.empty() ? standardDescription(errorCode) : errorDescription) {}

// Differs from the constructor on negative codes: VQError(-1) stores -1, but setErrorCode(-1)
// leaves both code and description as they were. For other codes the old description is always
// replaced, so text from an earlier error cannot stay beside a new code.
void VQError::setErrorCode(int32_t newCode, const std::string& newDescription) {
  if (newCode < 0) return;
  code = newCode;
  description = newDescription.empty() ? standardDescription(newCode) : newDescription;
}

}  // namespace velquo
