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
  // The screen outlives every call of these handlers: its lifeline guards them.
  return screen.whileAlive([&screen, module = std::move(module), action = std::move(action)](
                               const foundation::Value& parameters, bool isNeedWaitView, PagedList::Answer answer) {
    AuthorizeURL::sharedInstance().startWithM(
        module, action, parameters, isNeedWaitView, false, true, true,
        screen.whileAlive([answer = std::move(answer)](const AFNetGetData::Task&, const foundation::Value& reply,
                                                       bool success, const AFNetGetData::ErrorPtr& error) {
          if (!isCancelled(error) && answer) answer(reply, success);
        }),
        screen.screenRequests());
  });
}

}  // namespace travel
