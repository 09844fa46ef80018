#pragma once
// A headless app with a window, the local application server and a transport
// and API client pointed at it, plus a way to wait for main-queue completions.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Src/core/AFNetGetData.h"
#include "Src/core/AuthorizeURL.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/uikit/AppHarness.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "tests/support/Wait.h"

namespace servertest {

// Short transport limits: nothing in these tests waits for a real time-out.
inline net::HttpSessionOptions shortOptions() {
  net::HttpSessionOptions options;
  options.connectTimeoutSeconds = 2.0;
  options.requestTimeoutSeconds = 3.0;
  return options;
}

using WindowDelegate = supporttest::WindowDelegate;

// Serves the main queue until `done` holds; fails the test on time-out.
template <class Done>
void waitFor(Done done) {
  ASSERT_TRUE(supporttest::waitUntil(done)) << "no completion in time";
}

// Nothing reports a completion that a request drops: waits until the
// transport has handed every outcome to the main queue, then runs the queue.
inline void waitUntilTransportIdle(AFNetGetData& transport) {
  ASSERT_TRUE(transport.sessionHttpManager().waitUntilIdle(supporttest::kLocalEventLimit))
      << "the transport did not finish in time";
  foundation::RunLoop::main().runUntilIdle();
}

// The headless app, the local application server and a transport to it as
// one part of a fixture; the fixture launches the app and starts the server.
class ServerAPIWorld {
 public:
  // A client over `transport` with the shared phrases and the server's address.
  std::unique_ptr<AuthorizeURL> makeClient(std::string uid, std::optional<std::string> idfa) {
    ServerAPISettings settings;
    settings.baseURL = server.baseURL();
    return std::make_unique<AuthorizeURL>(
        *transport, AuthorizeURL::Environment{settings, std::move(idfa), [uid] { return uid; },
                                              [this] { ++storeOpenings; }});
  }

  static peers::AppServerPhrases phrases() {
    ServerAPISettings defaults;
    return {defaults.requestSignPhrase, defaults.replySignPhrase};
  }

  supporttest::AppHarness harness;
  peers::AppServer server{phrases()};
  std::shared_ptr<net::ManualReachabilitySource> reachability = std::make_shared<net::ManualReachabilitySource>();
  std::unique_ptr<AFNetGetData> transport = std::make_unique<AFNetGetData>(shortOptions(), reachability);
  int storeOpenings = 0;
};

// The fixture of the tests of the API client and transport alone.
class ServerAPITest : public testing::Test, protected ServerAPIWorld {
 protected:
  void SetUp() override {
    harness.launch([] { return std::make_shared<WindowDelegate>(); });
    ASSERT_TRUE(server.start());
  }
};

}  // namespace servertest
