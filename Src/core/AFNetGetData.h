#pragma once
// AFNetGetData: the app's one HTTP transport. It owns one HTTP client session
// for GET and multipart/form-data POST requests with raw-byte replies (or
// JSON, on request), cancels every running request on demand, and watches
// network reachability, posting kNetworkTypeChangeNotification with the
// network type (0 none or unknown, 1 cellular, 2 Wi-Fi) at every change.
//
// A reply counts as a success when its HTTP status is in 200-299, whatever its
// content; other statuses, transport errors and cancellations are failures.
// A request that receives nothing for the session's no-data limit, or is not
// done within the session's request limit, fails, and a reply larger than
// the session's reply limit is one failure, never kept.
// A POST never follows a redirect: the form is never sent to an address other
// than the one asked for, and the redirect is a status failure. Replies are
// read (parsed) on the session's worker thread; completions and
// notifications run on the main queue. A completion is called
// exactly once per request, also after a cancellation. The status bar's
// network-activity indicator shows while any request of the transport is
// running (from its start until its completion has been delivered).
//
// Thread safety: requests, cancel-all and the network type may be used from
// any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Reachability.h"

class AFNetGetData {
 public:
  static constexpr const char* kNetworkTypeChangeNotification = "AFNetGetDataNewWorkTypeChangeNotification";

  using Task = std::shared_ptr<net::HttpTask>;
  // Why a request failed.
  struct Error {
    net::HttpResult::Error code = net::HttpResult::Error::Transport;
    long statusCode = 0;  // the HTTP status, 0 when no reply arrived
    std::string localizedDescription;
  };
  using ErrorPtr = std::shared_ptr<const Error>;  // null: no error
  // (task, reply, success, error). On success the reply is the body bytes (a
  // data value) or, with JSON conversion, the parsed value (null when the
  // body is not JSON); on failure it is null and the error is set.
  using CompleteBlock =
      std::function<void(const Task& task, const foundation::Value& reply, bool success, const ErrorPtr& error)>;
  // The parts of a form being built; a body block may append further parts.
  using MultipartFormData = std::vector<net::FormPart>;
  using DataBodyBlock = std::function<void(MultipartFormData& formData)>;
  // The work a finished request hands to the main queue.
  using Delivery = std::function<void()>;
  // Reads a finished request on the session's worker thread (parsing a reply
  // never holds the main thread) and answers what the main queue then runs.
  using ReplyReader = std::function<Delivery(const Task& task, const net::HttpResult& result)>;

  // The transport of the app: the settings' certificate authority and the
  // machine's routes as reachability source.
  static AFNetGetData& sharedInstance();

  AFNetGetData(net::HttpSessionOptions options, std::shared_ptr<net::ReachabilitySource> reachabilitySource);
  AFNetGetData(const AFNetGetData&) = delete;
  AFNetGetData& operator=(const AFNetGetData&) = delete;

  Task startGet(const std::string& url, bool isNeedConvertToJSON, CompleteBlock completeBlock);
  // One form part per entry of `info` (a dictionary), named by its key and
  // holding the value's text (parameterText); entries without one are left out.
  Task startPost(const std::string& url, bool isNeedConvertToJSON, const foundation::Value& info,
                 const DataBodyBlock& dataBodyBlock, CompleteBlock taskCompletion);
  // The same form, its outcome read by `reader` on the worker thread.
  Task startPost(const std::string& url, const foundation::Value& info, const DataBodyBlock& dataBodyBlock,
                 ReplyReader reader);

  // The error a failed result reports; null for a success.
  static ErrorPtr errorOf(const net::HttpResult& result);

  // Parses JSON, a top-level fragment included; null when the bytes are not JSON.
  static foundation::Value convertDataToJsonFromData(std::string_view data);
  // The text a parameter value travels as: a text as it is, a number in
  // decimal, data as its bytes, an array or dictionary as compact JSON;
  // nullopt for null (a parameter without a value is left out).
  static std::optional<std::string> parameterText(const foundation::Value& value);

  // Cancels every request still running; the session stays usable.
  void removeAllGetAndPostRequest();
  // Cancels one request if it is still running (it completes as cancelled).
  void cancelRequest(const Task& task) { sessionHttpManager_.cancel(task); }
  // 2 Wi-Fi, 1 cellular, 0 unreachable or not reported yet.
  int getNetworkType() const;
  // Posts kNetworkTypeChangeNotification with the current network type.
  void networkTypeChange() const;

  net::HttpSession& sessionHttpManager() { return sessionHttpManager_; }
  // Alive while the transport exists: work that may outlive it (a screen
  // cancelling its requests) checks it first.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

 private:
  using InFlight = std::shared_ptr<std::atomic<int>>;

  static void postNetworkType(int type);
  // Counts a request in and shows the activity indicator.
  void requestStarting();
  // Shows the indicator while `inFlight` counts requests (main thread).
  static void showActivity(const InFlight& inFlight);
  // Reads the reply as bytes or JSON for a completion block.
  static ReplyReader readerFor(bool isNeedConvertToJSON, CompleteBlock block);
  net::HttpSession::Completion completionOnMain(ReplyReader reader) const;

  net::HttpSession sessionHttpManager_;
  net::Reachability reachability_;
  // Requests started whose completion has not been delivered yet; shared
  // with the deliveries, which may outlive the transport.
  InFlight inFlight_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};
