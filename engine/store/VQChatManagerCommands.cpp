// The engine's own command actions and the log upload.
#include <rapidjson/document.h>

#include <array>
#include <atomic>

#include "engine/runtime/VQDNSManager.h"
#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQChatManager.h"

namespace velquo {
namespace {

// Recognises certain command messages as instructions to the engine itself, and packs the log and
// sends it to the server. handleCmdAction is the way in: it matches the action against this table,
// checks the sender and hands over to runEngineCommand, and its result tells the receive path
// whether the message is used up. uploadLog, reached by command or by a direct call, sends the
// archive in one request, and uploadLogUUID registers the uuid from the reply in a second.
constexpr std::array<const char*, 8> kEngineActions = {
    "vq_retrieve_dns", "vq_upload_dns",  "vq_change_appkey", "vq_change_servers",
    "vq_start_debug",  "vq_stop_debug", "vq_upload_log",    "vq_print_user"};

// The log level that "vq_stop_debug" restores; written by "vq_start_debug".
std::atomic<int> gRememberedLogLevel{VQChatManager::kDefaultRememberedLogLevel};

// Whole strings are compared, case included: "VQ_UPLOAD_LOG" is no engine action and goes on to
// the listeners as an ordinary command.
bool isEngineAction(const std::string& action) {
  for (const char* known : kEngineActions) {
    if (action == known) return true;
  }
  return false;
}

// The uuid of the first entity of a log-upload reply, or "".
std::string uploadedUuid(const std::string& reply) {
  rapidjson::Document document;
  // FindMember needs an object, so a reply that parses as a bare array or number has to end here.
  if (!parseJson(document, reply) || !document.IsObject()) return "";
  const rapidjson::Value& root = document;
  const auto entities = root.FindMember("entities");
  // The Empty test must come before the access to element 0. {"entities":[{"uuid":"a1"}]} gives
  // "a1", {"entities":[]} gives "".
  if (entities == root.MemberEnd() || !entities->value.IsArray() || entities->value.Empty()) {
    return "";
  }
  const auto& first = entities->value[0];
  if (!first.IsObject()) return "";
  const auto uuid = first.FindMember("uuid");
  if (uuid == first.MemberEnd() || !uuid->value.IsString()) return "";
  return uuid->value.GetString();
}

}  // namespace

bool VQChatManager::handleCmdAction(const std::shared_ptr<VQMessage>& message) {
  const auto bodies = message->bodies();
  // Only the first body decides, and its type must be tested before the static_cast below, which
  // checks nothing itself.
  if (bodies.empty() || bodies.front()->type() != VQMessageBodyType::COMMAND) return false;
  const std::string action = static_cast<const VQCmdMessageBody&>(*bodies.front()).action();
  if (!isEngineAction(action)) return false;
  auto& log = VQLog::getInstance();
  // An engine action from anyone but the service's own sender is consumed
  // without running: no chat peer may steer the engine.
  if (!isEngineCommandSender(message->from())) {
    log.errorStream() << "VQ DEBUG : " << action << " refused from " << message->from();
    return true;
  }
  log.infoStream() << "VQ DEBUG : " << action;
  runEngineCommand(action);
  return true;
}

void VQChatManager::runEngineCommand(const std::string& action) {
  auto& log = VQLog::getInstance();
  if (action == "vq_retrieve_dns") {
    auto dns = mConfigManager->dnsManager();
    if (!dns) return;
    dns->clearDnsConfig();
    const auto error = dns->getDnsListFromServer();
    // A null error and one with NO_ERROR both count as success. A failure returns before the
    // reconnect, so the session keeps its present connection.
    if (error && error->code != VQError::NO_ERROR) {
      log.infoStream() << "VQ DEBUG : " << action << " failed";
      return;
    }
    VQDNSManager::Host host;
    dns->getCurrentHost(VQDNSManager::kIm, host);
    mSessionManager->reconnect(host);
  } else if (action == "vq_start_debug") {
    // The level must be read before it is set to 0, or "vq_stop_debug" would have only 0 to
    // restore.
    gRememberedLogLevel.store(log.logLevel());
    log.setLogLevel(0);
  } else if (action == "vq_stop_debug") {
    log.setLogLevel(gRememberedLogLevel.load());
  } else if (action == "vq_upload_log") {
    uploadLog();
  } else if (action == "vq_print_user") {
    log.infoStream() << "print user: " << mConfigManager->loginUserName()
                     << " appkey: " << mConfigManager->appKey();
  }
}

VQError VQChatManager::uploadLog() {
  auto& log = VQLog::getInstance();
  const std::string archive = "log" + VQUtils::currentTimeMillisString() + ".gz";
  const std::string path = log.compressLogFiles(archive);
  // Ends before any request is made, and with no archive to remove.
  if (path.empty() || !VQUtils::fileExists(path)) return VQError(VQError::FILE_NOT_FOUND);
  VQHttpRequest::Headers headers;
  headers.items.push_back("Authorization:" + mConfigManager->bearerToken(false));
  VQHttpRequest request(mConfigManager->restBaseUrl(false, false) + kLogUploadPath, headers, path,
                        VQTunables::current().httpTimeoutMs);
  std::string reply;
  const long code = request.upload(reply);
  log.infoStream() << "VQChatManager::uploadLog() return code: " << code
                   << " and response : " << reply;
  // Stands unless the upload succeeds. Then a reply without a uuid gives SERVER_UNKNOWN_ERROR, and
  // one with a uuid gives the outcome of the registration.
  VQError result(VQError::FILE_UPLOAD_FAILED, request.errorDescription());
  if (VQHttpRequest::isSuccess(code)) {
    const std::string uuid = uploadedUuid(reply);
    result = uuid.empty() ? VQError(VQError::SERVER_UNKNOWN_ERROR) : uploadLogUUID(uuid);
  }
  // Runs after success and failure alike, so archives do not pile up; it must stay behind
  // upload(), which works from this path.
  VQUtils::removePath(path);
  return result;
}

VQError VQChatManager::uploadLogUUID(const std::string& uuid) {
  const auto options = mConfigManager->getChatConfigs();
  VQHttpRequest::Body body;
  // Without chat configs the registration still goes out, with 2 as the model and an empty
  // os_version.
  body.items.emplace("model", VQAttributeValue(options ? options->osType : 2));
  body.items.emplace("logfile_uuid", VQAttributeValue(uuid));
  body.items.emplace("sdk_version", VQAttributeValue(mConfigManager->sdkVersion()));
  body.items.emplace("os_version", VQAttributeValue(options ? options->osVersion : std::string()));
  body.items.emplace("login_username", VQAttributeValue(mConfigManager->loginUserName()));
  body.items.emplace("appkey", VQAttributeValue(mConfigManager->appKey()));
  body.items.emplace("uploadDate", VQAttributeValue(VQUtils::currentDateString()));
  VQHttpRequest request(mConfigManager->restBaseUrl(false, false) + kLogRegisterPath, {}, body,
                        VQTunables::current().httpTimeoutMs);
  std::string reply;
  const long code = request.performWithMethod(reply, "POST");
  VQLog::getInstance().infoStream() << "VQChatManager::uploadLogUUID return code: " << code
                                    << " and response : " << reply;
  if (VQHttpRequest::isSuccess(code)) return VQError(VQError::NO_ERROR);
  // Keeps a request that never reached the server apart from one the server answered with a
  // failure code.
  const int failure = VQHttpRequest::isTransportFailure(code) ? VQError::SERVER_NOT_REACHABLE
                                                              : VQError::SERVER_UNKNOWN_ERROR;
  return VQError(failure, request.errorDescription());
}

}  // namespace velquo
