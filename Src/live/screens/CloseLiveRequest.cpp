/*
 * Runs one chain of attempts per broadcast: send starts attempt 0 on the app's shared object, the
 * reply handler ends the chain or calls retryLater, and that calls start again with the next
 * number.
 */
#include "Src/live/screens/CloseLiveRequest.h"

#include <iterator>
#include <utility>

#include "Src/core/AuthorizeURL.h"
#include "Src/core/SharedInstance.h"

void CloseLiveRequest::send(const std::string& hostUid, Completion completion, std::shared_ptr<ScreenRequests> screen) {
  SharedInstance<CloseLiveRequest>::get()->start(hostUid, 0, std::move(completion),
                                                 RequestOwner::outlivingScreen(std::move(screen)));
}

void CloseLiveRequest::start(const std::string& hostUid, std::size_t attempt, Completion completion,
                             const RequestOwner& owner) {
  foundation::Value params = foundation::Value::makeDictionary();
  if (!hostUid.empty()) params.setObject(hostUid, kHostUidKey);
  const bool first = attempt == 0;
  AuthorizeURL::sharedInstance().startWithM(
      kModule, kAction, params, first, false, false, true,
      lifeline_.bind(
          this,
          [this, hostUid, attempt, completion = std::move(completion)](
              const AFNetGetData::Task&, const foundation::Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
            // Only attempt 0 can carry a completion, since retryLater passes nullptr, so the
            // caller hears one outcome.
            if (completion) completion(reply, success);
            if (success || reply["flag"].intValue() == AuthorizeURL::kFlagNewVersion) return;
            retryLater(hostUid, attempt);
          }),
      owner);
}

void CloseLiveRequest::retryLater(const std::string& hostUid, std::size_t attempt) {
  if (attempt >= std::size(kRetryDelaysSeconds)) return;
  // A failed attempt 0 waits 2 s before attempt 1; a failed attempt 5 finds no sixth delay and the
  // chain stops, after 62 s of waiting in all.
  lifeline_.after(this, kRetryDelaysSeconds[attempt],
                  [this, hostUid, attempt] { start(hostUid, attempt + 1, nullptr, RequestOwner::app()); });
}
