/*
 * Runs GET and form POST requests through one session and brings each outcome to the main queue. A
 * start raises a shared count; when the session finishes, a reader turns the result into a closure
 * on the worker thread, and that closure is queued to main, where the count drops, the indicator
 * is updated and the caller's block runs. Reachability changes take a separate path and go out
 * from main as notifications.
 */
#include "Src/core/AFNetGetData.h"

#include "Src/core/ServerAPISettings.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

AFNetGetData& AFNetGetData::sharedInstance() {
  // Lives for the process: its worker threads must outlive every caller.
  static AFNetGetData* instance = [] {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    return new AFNetGetData(ServerAPISettings::fromEnvironment().transportOptions(),
                            std::make_shared<net::RouteReachabilitySource>());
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
  // Counted before the session gets the request: a quick completion on the worker thread could
  // otherwise lower the count first and take it to -1.
  requestStarting();
  return sessionHttpManager_.get(url, completionOnMain(readerFor(isNeedConvertToJSON, std::move(completeBlock))));
}

AFNetGetData::Task AFNetGetData::startPost(const std::string& url, bool isNeedConvertToJSON,
                                           const foundation::Value& info, const DataBodyBlock& dataBodyBlock,
                                           CompleteBlock taskCompletion) {
  return startPost(url, info, dataBodyBlock, readerFor(isNeedConvertToJSON, std::move(taskCompletion)));
}

AFNetGetData::Task AFNetGetData::startPost(const std::string& url, const foundation::Value& info,
                                           const DataBodyBlock& dataBodyBlock, ReplyReader reader) {
  MultipartFormData form;
  for (const auto& [name, value] : info.dictionaryValue()) {
    // An entry whose value is null yields no text and no part: {"a": 1, "b": null} sends only "a",
    // as "1".
    if (auto text = parameterText(value)) form.push_back({name, std::move(*text), "", ""});
  }
  // Runs at once on the caller's thread, before the request starts, so its parts follow those from
  // `info` and it may refer to the caller's locals.
  if (dataBodyBlock) dataBodyBlock(form);
  net::HttpRequestOptions request;
  request.followRedirects = false;
  requestStarting();
  return sessionHttpManager_.postMultipart(url, std::move(form), request, completionOnMain(std::move(reader)));
}

void AFNetGetData::requestStarting() {
  ++*inFlight_;
  foundation::DispatchQueue::main()->async([inFlight = inFlight_] { showActivity(inFlight); });
}

// Reads the count when it runs, not when it was queued, so late calls still show the present
// state. With two requests out, the first delivery leaves 1 and the indicator stays on; the second
// leaves 0 and hides it.
void AFNetGetData::showActivity(const InFlight& inFlight) {
  uikit::UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(inFlight->load() > 0);
}

AFNetGetData::ErrorPtr AFNetGetData::errorOf(const net::HttpResult& result) {
  if (result.ok()) return nullptr;
  return std::make_shared<const Error>(Error{result.error, result.status, result.errorDescription});
}

AFNetGetData::ReplyReader AFNetGetData::readerFor(bool isNeedConvertToJSON, CompleteBlock block) {
  return [isNeedConvertToJSON, block = std::move(block)](const Task& task, const net::HttpResult& result) -> Delivery {
    foundation::Value reply;
    if (result.ok()) {
      reply = isNeedConvertToJSON ? convertDataToJsonFromData(result.body)
                                  : foundation::Value(foundation::Data(result.body.begin(), result.body.end()));
    }
    // The closure owns copies of all it needs, because `result` is only a reference into the
    // worker's call and may be gone when main runs this.
    return [block, task, reply = std::move(reply), success = result.ok(), error = errorOf(result)] {
      if (block) block(task, reply, success, error);
    };
  };
}

net::HttpSession::Completion AFNetGetData::completionOnMain(ReplyReader reader) const {
  return [reader = std::move(reader), inFlight = inFlight_](std::shared_ptr<net::HttpTask> task,
                                                            const net::HttpResult& result) {
    // Without a reader the delivery is empty, yet the block below is still queued, since the count
    // has to fall for every finished request.
    Delivery delivery = reader ? reader(task, result) : nullptr;
    // Captures the shared count rather than `this`. The count falls before the delivery, so a
    // completion block that starts a follow-up request takes it 1, 0, 1.
    foundation::DispatchQueue::main()->async([delivery = std::move(delivery), inFlight] {
      --*inFlight;
      showActivity(inFlight);
      if (delivery) delivery();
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
    case foundation::Value::Type::Bytes:
      return std::string(value.dataValue().begin(), value.dataValue().end());
    case foundation::Value::Type::Array:
    case foundation::Value::Type::Dictionary:
      // A container travels as one part holding its JSON text: the list 1, 2 becomes [1,2], not
      // two parts.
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
