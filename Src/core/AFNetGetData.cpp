#include "Src/core/AFNetGetData.h"

#include "Src/core/ServerAPISettings.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

AFNetGetData& AFNetGetData::sharedInstance() {
  // Lives for the process: its worker threads must outlive every caller.
  static AFNetGetData* instance = [] {
    net::HttpSessionOptions options;
    options.extraCaFile = ServerAPISettings::fromEnvironment().extraCaFile;
    return new AFNetGetData(options, std::make_shared<net::RouteReachabilitySource>());
  }();
  return *instance;
}

AFNetGetData::AFNetGetData(net::HttpSessionOptions options,
                           std::shared_ptr<net::ReachabilitySource> reachabilitySource)
    : sessionHttpManager_(std::move(options)), reachability_(std::move(reachabilitySource)) {
  // The listener runs on the source's thread; the notification goes out on
  // the main queue with the type of the change it reports.
  reachability_.start([](net::NetworkType type) {
    foundation::DispatchQueue::main()->async([type] { postNetworkType(static_cast<int>(type)); });
  });
}

AFNetGetData::Task AFNetGetData::startGet(const std::string& url, bool isNeedConvertToJSON,
                                          CompleteBlock completeBlock) {
  requestStarting();
  return sessionHttpManager_.get(url, completionOnMain(isNeedConvertToJSON, std::move(completeBlock)));
}

AFNetGetData::Task AFNetGetData::startPost(const std::string& url, bool isNeedConvertToJSON,
                                           const foundation::Value& info, const DataBodyBlock& dataBodyBlock,
                                           CompleteBlock taskCompletion) {
  MultipartFormData form;
  for (const auto& [name, value] : info.dictionaryValue()) {
    if (auto text = parameterText(value)) form.push_back({name, std::move(*text), "", ""});
  }
  if (dataBodyBlock) dataBodyBlock(form);
  requestStarting();
  return sessionHttpManager_.postMultipart(url, std::move(form),
                                           completionOnMain(isNeedConvertToJSON, std::move(taskCompletion)));
}

void AFNetGetData::requestStarting() {
  ++*inFlight_;
  foundation::DispatchQueue::main()->async([inFlight = inFlight_] { showActivity(inFlight); });
}

void AFNetGetData::showActivity(const InFlight& inFlight) {
  uikit::UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(inFlight->load() > 0);
}

net::HttpSession::Completion AFNetGetData::completionOnMain(bool isNeedConvertToJSON, CompleteBlock block) const {
  return [isNeedConvertToJSON, block = std::move(block), inFlight = inFlight_](std::shared_ptr<net::HttpTask> task,
                                                                               const net::HttpResult& result) {
    foundation::Value reply;
    ErrorPtr error;
    if (result.ok()) {
      reply = isNeedConvertToJSON ? convertDataToJsonFromData(result.body)
                                  : foundation::Value(foundation::Data(result.body.begin(), result.body.end()));
    } else {
      error = std::make_shared<const Error>(Error{result.error, result.status, result.errorDescription});
    }
    const bool success = result.ok();
    foundation::DispatchQueue::main()->async(
        [block, task = std::move(task), reply = std::move(reply), success, error = std::move(error), inFlight] {
          --*inFlight;
          showActivity(inFlight);
          if (block) block(task, reply, success, error);
        });
  };
}

foundation::Value AFNetGetData::convertDataToJsonFromData(std::string_view data) {
  return foundation::JSONSerialization::JSONObjectWithData(data).value;
}

std::optional<std::string> AFNetGetData::parameterText(const foundation::Value& value) {
  switch (value.type()) {
    case foundation::Value::Type::Null:
      return std::nullopt;
    case foundation::Value::Type::Data:
      return std::string(value.dataValue().begin(), value.dataValue().end());
    case foundation::Value::Type::Array:
    case foundation::Value::Type::Dictionary:
      return foundation::JSONSerialization::dataWithJSONObject(value).text;
    default:
      return value.stringValue();
  }
}

void AFNetGetData::removeAllGetAndPostRequest() { sessionHttpManager_.cancelAll(); }

int AFNetGetData::getNetworkType() const { return static_cast<int>(reachability_.current()); }

void AFNetGetData::networkTypeChange() const { postNetworkType(getNetworkType()); }

void AFNetGetData::postNetworkType(int type) {
  foundation::NotificationCenter::defaultCenter().postNotificationName(kNetworkTypeChangeNotification, type);
}
