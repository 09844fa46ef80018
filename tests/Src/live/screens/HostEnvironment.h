#pragma once
// The host's world for the screen tests: the live session world (local
// messaging server, the app launched headless with its root navigation
// stack, the login session and the messaging glue) logged in as the host
// "bo" (uid 9, engine account bob), the local application server behind
// the shared API client with "createLive" answering a stream on the local
// nginx and "closeLive" answering the live's counts, the host's screens
// registered by their interface names (the live screen over the glue's
// engine client, its diagnosis over the local object store), and a viewer
// in the room: alice's
// own engine client with a room chat view that shows what reaches her.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/AFNetGetData.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/MHandle.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/goToVC.h"
#include "Src/live/room/LiveChatRoomView.h"
#include "Src/live/screens/HostScreens.h"
#include "Src/live/screens/LiveVideoVC.h"
#include "Src/live/screens/PreviewLiveVC.h"
#include "Src/ui/CLocationManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/services/device/LocationSimulation.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/live/session/LiveSessionEnvironment.h"
#include "tests/engine/client/ChatEnvironment.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/peers/objectstore/ObjectStore.h"
#include "tests/peers/rtmp/RtmpServer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace hosttest {

using foundation::Value;
using vqsdk::clienttest::kRoom;
using vqsdk::clienttest::TestClient;

inline constexpr char kHostUid[] = "9";
inline constexpr char kHostName[] = "bo";
inline constexpr char kHostEngineName[] = "bob";
inline constexpr char kCountryCode[] = "JP";
inline constexpr int kViewerCount = 23;
inline constexpr int kMileage = 640;
// Wall-clock limits of the network diagnosis against 127.0.0.1.
inline constexpr double kDiagnosisDeadlineSeconds = 2;
inline constexpr double kDiagnosisStepSeconds = 0.3;

inline Value dictionary(std::initializer_list<std::pair<const char*, Value>> entries) {
  Value result = Value::makeDictionary();
  for (const auto& [key, value] : entries) result.setObject(value, key);
  return result;
}

// The one nginx of the test program.
inline peers::RtmpServer& rtmpServer() {
  static peers::RtmpServer instance;
  static bool started = instance.start();
  if (!started) ADD_FAILURE() << "nginx did not start";
  return instance;
}

class HostEnvironment : public ::testing::Test,
                        protected vqsdk::clienttest::ClientWorld,
                        protected livetest::LiveSessionWorld {
 protected:
  HostEnvironment() : LiveSessionWorld(static_cast<ClientWorld&>(*this)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ClientWorld::start());
    LiveSessionWorld::start();
    server_.createChatroom(kRoom, kHostEngineName);
    // Started from the test's thread: nginx ends with the thread that
    // started it, and the server's handler threads end with each test.
    ASSERT_GT(rtmpServer().port(), 0);

    const ServerAPISettings defaults;
    app = std::make_unique<peers::AppServer>(peers::AppServerPhrases{defaults.requestSignPhrase, defaults.replySignPhrase});
    ASSERT_TRUE(app->start());
    app->setHandler("Live", "createLive", [this](const peers::AppRequest& request) { return createLive(request); });
    app->setHandler("Live", "closeLive", [](const peers::AppRequest&) {
      return peers::AppReply::envelope(1, "", dictionary({{"has_viewer_num", kViewerCount}, {"receive_money", kMileage}}));
    });
    reachability->set(net::NetworkType::WiFi);
    transport = std::make_unique<AFNetGetData>(net::HttpSessionOptions(), reachability);
    ServerAPISettings settings;
    settings.baseURL = app->baseURL();
    SharedInstance<AuthorizeURL>::set(std::make_shared<AuthorizeURL>(
        *transport, AuthorizeURL::Environment{settings, std::nullopt, UserManager::currentUidForRequests, [] {}}));

    // The live screen chats through the glue's engine client and reports
    // its diagnosis with the local object store, quickly.
    ASSERT_TRUE(store.start());
    LiveVideoSettings live;
    live.client = glueClient_;
    // The tests tell the camera's pictures by their frame numbers.
    live.publisher.stampFrameNumbers = true;
    live.networkQuality.uploadTokenURL = store.origin() + "/uptoken";
    live.networkQuality.uploadURL = store.origin() + "/";
    live.networkQuality.diagnosis.deadlineSeconds = kDiagnosisDeadlineSeconds;
    live.networkQuality.diagnosis.stepTimeoutSeconds = kDiagnosisStepSeconds;
    live.networkQuality.diagnosis.connectCount = 1;
    live.networkQuality.diagnosis.pingCount = 1;
    live.networkQuality.diagnosis.maxHops = 1;
    travel::hostscreens::registerScreens(live);
  }

  void TearDown() override {
    if (viewerChat) viewerChat->destory();
    // The screens go (and their publisher with them) while the peers run,
    // then the API client before its transport.
    environment_.resetSingleInstances();
    transport.reset();
    if (app) app->stop();
    LiveSessionWorld::stop();
    ClientWorld::stop();
  }

  // The host logs in (authorised to broadcast or not); the session logs
  // the engine in as bob.
  void loginHost(bool authorised) {
    livetest::LoginStateLog log;
    Value user = dictionary({{"id", kHostUid}, {"username", kHostName}, {"zq_username", kHostEngineName},
                             {"zq_password", vqsdk::clienttest::kPassword}, {"auth", authorised ? 1 : 0},
                             {"head_pic", "http://pictures/9.png"}});
    UserManager::sharedInstance()->handleWhenLoginOrRegisterSuccessWithUserDic(dictionary({{"user", user}}), true,
                                                                              [](bool) {});
    ASSERT_TRUE(supporttest::waitUntil([&] { return log.states.size() == 1; }));
  }

  // The phone is in Japan.
  static void placeInJapan() {
    auto& location = services::LocationSimulation::shared();
    location.setStatus(services::CLAuthorizationStatus::AuthorizedWhenInUse);
    const services::CLLocationCoordinate2D tokyo{35.68, 139.69};
    location.setStandingFixes({services::LocationSimulation::fixAt(0.1, tokyo)});
    location.setPlace(tokyo, {{"日本", kCountryCode, "東京都", "千代田区", ""}});
  }

  // The stream on the local nginx that "createLive" hands out.
  static Value streamJSON(const std::string& name) {
    Value json = dictionary({{"hub", peers::RtmpServer::kApplication}, {"title", name}, {"id", "z1.live." + name}});
    json.setObject(dictionary({{"publish", dictionary({{"rtmp", "127.0.0.1:" + std::to_string(rtmpServer().port())}})}}),
                   "hosts");
    return json;
  }

  peers::AppReply createLive(const peers::AppRequest& request) {
    Value payload = dictionary({{"room_id", kRoom}, {"live_uid", kHostUid}, {"title", request.param("title")},
                                {"viewer_num", 0}, {"income", 0}, {"now", 0}});
    payload.setObject(streamJSON(streamName), "stream");
    payload.setObject(dictionary({{"id", kHostUid}, {"username", kHostName}}), "user");
    payload.setObject(dictionary({{"name", "日本"}, {"code", request.param("country")}}), "country");
    return peers::AppReply::envelope(1, "", payload);
  }

  std::size_t requestCount(const std::string& action) const { return app->requestsTo("Live", action).size(); }

  std::shared_ptr<uikit::UINavigationController> rootNav() const {
    return AppDelegate::currentRootNav();
  }

  template <class Screen>
  std::shared_ptr<Screen> top() const {
    return std::dynamic_pointer_cast<Screen>(rootNav()->topViewController());
  }

  // The host's live screen opened by the dispatcher as after "createLive".
  std::shared_ptr<LiveVideoVC> openLiveScreen() {
    EXPECT_TRUE(goToVC::sharedInstance()->goToLiveVideoVCWittLiveInfoDic(LiveObj::convertToLiveObjWithDict(liveReply(), true),
                                                                         false));
    return top<LiveVideoVC>();
  }

  Value liveReply() {
    peers::AppRequest request;
    request.params["country"] = kCountryCode;
    return foundation::JSONSerialization::JSONObjectWithData(createLive(request).body).value;
  }

  // Alice watches: her engine client joins the room and a chat view shows
  // what reaches her.
  void viewerJoins() {
    TestClient& alice = loggedIn("alice");
    auto room = std::make_shared<LiveObj>();
    room->roomId = kRoom;
    room->liverUid = kHostUid;
    viewerChat = LiveChatRoomView::create(uikit::CGRectMake(0, 0, 280, 200), alice.client);
    viewerChat->setUpChatWithRelatedInfo(room);
    ASSERT_TRUE(supporttest::waitUntil([&] { return joined(kRoom, "alice"); }));
  }

  std::vector<std::string> viewerRows() const {
    std::vector<std::string> texts;
    for (const auto& model : viewerChat->dataArray) texts.push_back(model->attrBody ? model->attrBody->string() : "");
    return texts;
  }

  // How many of alice's rows hold `text`.
  std::size_t viewerSees(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& row : viewerRows()) count += row.find(text) != std::string::npos;
    return count;
  }

  // Waits until the API client's transport has handed every outcome to the
  // main queue, then runs the queue.
  void settle() {
    EXPECT_TRUE(transport->sessionHttpManager().waitUntilIdle(supporttest::kLocalEventLimit));
    foundation::RunLoop::main().runUntilIdle();
  }

  // Lays the key window out and compares it with its reference picture,
  // `liveVideo` drawn hidden (its frames differ on every run).
  static testing::AssertionResult matchesReference(const std::string& name,
                                                   const std::vector<uikit::UIViewPtr>& liveVideo = {}) {
    const auto window = uikit::UIApplication::sharedApplication().keyWindow();
    if (!window) return testing::AssertionFailure() << "no key window for " << name;
    window->layoutIfNeeded();
    return screens::matchesReferenceWithout(*window, name, liveVideo);
  }

  std::unique_ptr<peers::AppServer> app;
  peers::ObjectStore store;
  std::shared_ptr<net::ManualReachabilitySource> reachability = std::make_shared<net::ManualReachabilitySource>();
  std::unique_ptr<AFNetGetData> transport;
  std::shared_ptr<LiveChatRoomView> viewerChat;
  std::string streamName = "host";
};

}  // namespace hosttest
