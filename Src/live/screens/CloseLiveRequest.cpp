#include "Src/live/screens/CloseLiveRequest.h"

#include <iterator>
#include <utility>

#include "Src/core/AuthorizeURL.h"
#include "platform/foundation/DispatchQueue.h"

void CloseLiveRequest::send(const std::string& hostUid, Completion completion, std::shared_ptr<ScreenRequests> screen) {
  std::make_shared<CloseLiveRequest>(hostUid, std::move(completion))
      ->start(0, RequestOwner::outlivingScreen(std::move(screen)));
}

CloseLiveRequest::CloseLiveRequest(std::string hostUid, Completion completion)
    : hostUid_(std::move(hostUid)), completion_(std::move(completion)) {}

void CloseLiveRequest::start(std::size_t attempt, const RequestOwner& owner) {
  foundation::Value params = foundation::Value::makeDictionary();
  if (!hostUid_.empty()) params.setObject(hostUid_, kHostUidKey);
  const bool first = attempt == 0;
  auto self = shared_from_this();
  AuthorizeURL::sharedInstance().startWithM(
      kModule, kAction, params, first, false, false, true,
      [self, attempt](const AFNetGetData::Task&, const foundation::Value& reply, bool success,
                      const AFNetGetData::ErrorPtr&) {
        if (auto completion = std::exchange(self->completion_, nullptr)) completion(reply, success);
        if (success || reply["flag"].intValue() == AuthorizeURL::kFlagNewVersion) return;
        self->scheduleRetry(attempt);
      },
      owner);
}

void CloseLiveRequest::scheduleRetry(std::size_t attempt) {
  if (attempt >= std::size(kRetryDelaysSeconds)) return;
  auto self = shared_from_this();
  foundation::DispatchQueue::main()->asyncAfter(kRetryDelaysSeconds[attempt],
                                                [self, attempt] { self->start(attempt + 1, RequestOwner::app()); });
}
