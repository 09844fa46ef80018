#include "Src/core/ScreenPageSender.h"

#include "Src/core/AuthorizeURL.h"

namespace travel {
namespace {

// True for a request that ended because the screen cancelled it.
bool isCancelled(const AFNetGetData::ErrorPtr& error) {
  return error && error->code == net::HttpResult::Error::Cancelled;
}

}  // namespace

PagedList::Send screenPageSender(BaseViewController& screen, std::string module, std::string action) {
  const std::weak_ptr<uikit::UIViewController> weak = screen.weak_from_this();
  return [weak, module = std::move(module), action = std::move(action)](const foundation::Value& parameters,
                                                                        bool isNeedWaitView, PagedList::Answer answer) {
    const auto self = std::dynamic_pointer_cast<BaseViewController>(weak.lock());
    if (!self) return;
    AuthorizeURL::sharedInstance().startWithM(
        module, action, parameters, isNeedWaitView, false, true, true,
        [weak, answer = std::move(answer)](const AFNetGetData::Task&, const foundation::Value& reply, bool success,
                                           const AFNetGetData::ErrorPtr& error) {
          if (weak.lock() && !isCancelled(error) && answer) answer(reply, success);
        },
        self->screenRequests());
  };
}

}  // namespace travel
