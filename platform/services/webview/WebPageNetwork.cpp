#include "platform/services/webview/WebPageNetwork.h"

#include <chrono>

#include "platform/foundation/SingleInstances.h"
#include "platform/net/HttpSession.h"

namespace services {
namespace {

// How long a reset waits for the cancelled requests' completions.
constexpr std::chrono::seconds kResetWait{5};

}  // namespace

net::HttpSession& WebPageNetwork::session() {
  // Lives for the process: its worker must outlive every request.
  static auto* session = new net::HttpSession();
  // A fresh process fetches nothing.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] {
    session->cancelAll();
    session->waitUntilIdle(kResetWait);
  });
  return *session;
}

}  // namespace services
