#pragma once
// The app services under test: the real application delegate launched
// headless, the local application server behind the shared API client, a
// recording messaging session, and stand-in screens registered under the
// destination names. Every event the stand-ins and the fakes see goes to one
// trace, so tests can check the order of steps across them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/BadWordsReceiver.h"
#include "Src/core/BaiduStatistics.h"
#include "Src/core/JSPatchManager.h"
#include "Src/core/PushManager.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/MainStoryboard.h"
#include "Src/core/MessagingSession.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/SocialLogin.h"
#include "Src/core/UserManager.h"
#include "Src/core/data/FMDBManager.h"
#include "Src/core/goToVC.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Src/core/ServerAPITestSupport.h"

namespace appservices {

using Trace = std::vector<std::string>;

inline foundation::Value json(const std::string& text) {
  return foundation::JSONSerialization::JSONObjectWithData(text).value;
}

// Records every call; answers isInLogin from `loggedIn`, which a log-in sets
// when `loginSucceeds` and a log-out clears. Blocks are called at once.
class RecordingMessagingSession : public MessagingSession {
 public:
  explicit RecordingMessagingSession(Trace& trace) : trace_(trace) {}
  void handleWhenAppLaunch() override { trace_.push_back("engine launch"); }
  bool isInLogin() const override { return loggedIn; }
  void loginWithUserName(const std::string& userName, const std::string& password, bool retry,
                         LoginBlock block) override {
    trace_.push_back("engine login " + userName + "/" + password + (retry ? " retry" : ""));
    loggedIn = loginSucceeds;
    if (block) block(loginSucceeds);
  }
  void logoutAction() override {
    trace_.push_back("engine logout");
    loggedIn = false;
  }

  bool loggedIn = false;
  bool loginSucceeds = true;

 private:
  Trace& trace_;
};

// A plain destination screen.
class StandInScreen : public uikit::UIViewController {};

class StandInLoginScreen : public uikit::UIViewController, public LoginCoverScreen {};

class StandInActivityPage : public uikit::UIViewController, public ActivityPageScreen {};

class StandInHostLive : public uikit::UIViewController, public HostLiveScreen {
 public:
  explicit StandInHostLive(Trace& trace) : trace_(trace) {}
  void handleWhenGoBack() override { trace_.push_back("host live screen ended"); }

 private:
  Trace& trace_;
};

class StandInViewerRoom : public uikit::UIViewController, public ViewerRoomScreen {
 public:
  explicit StandInViewerRoom(Trace& trace) : trace_(trace) {}
  // Leaves the room and pops itself, as the room screen does.
  void handleWhenGoBackAndIsNeedGoBack(bool isNeedGoBack, bool isNeedAnimation) override {
    trace_.push_back("left room " + liverUid + (isNeedAnimation ? " animated" : ""));
    if (!isNeedGoBack) return;
    const auto nav = navigationController();
    const auto& stack = nav->viewControllers();
    for (std::size_t i = 1; i < stack.size(); ++i) {
      if (stack[i].get() == this) {
        nav->popToViewController(stack[i - 1], isNeedAnimation);
        return;
      }
    }
  }

 private:
  Trace& trace_;
};

class StandInFocusAndFans : public uikit::UIViewController, public FocusAndFansScreen {};
class StandInRichGuys : public uikit::UIViewController, public RichGuysDetailScreen {};

// The other-user card, shown while it has a superview.
class StandInPersonCard : public uikit::UIView, public PersonCenterCard {
 public:
  explicit StandInPersonCard(Trace& trace) : trace_(trace) {}
  void showWithPersonUid(const std::string& uid) override { trace_.push_back("person card shows " + uid); }
  void close() override {
    trace_.push_back("person card closed");
    removeFromSuperview();
  }

 private:
  Trace& trace_;
};

// The home container's tab bar as logout drives it.
class StandInHome : public HomeScreen {
 public:
  void autoClickedTheTabWithIndex(std::int32_t index) override { selectedTabs.push_back(index); }
  std::vector<std::int32_t> selectedTabs;
};

class StandInBadWords : public BadWordsReceiver {
 public:
  void handleWhenGetBadWordsDic(const foundation::Value& reply) override { replies.push_back(reply); }
  std::vector<foundation::Value> replies;
};

// The app services with stand-ins as one part of a fixture, over the
// fixture's ServerAPIWorld: start() in SetUp, stop() in TearDown. The harness
// starts every single instance afresh; stop() resets them again before the
// transport and server they borrow go.
class AppServicesWorld {
 public:
  explicit AppServicesWorld(servertest::ServerAPIWorld& apiWorld) : apiWorld_(apiWorld) {}

  void start() {
    ASSERT_TRUE(apiWorld_.server.start());
    ServerAPISettings settings;
    settings.baseURL = apiWorld_.server.baseURL();
    SharedInstance<AuthorizeURL>::set(std::make_shared<AuthorizeURL>(
        *apiWorld_.transport,
        AuthorizeURL::Environment{settings, std::nullopt, UserManager::currentUidForRequests, nullptr}));
    SharedInstance<MessagingSession>::set(engine);
    SharedInstance<PushManager>::set(std::make_shared<PushManager>(push, nullptr, kPushKey));
    SharedInstance<BaiduStatistics>::set(std::make_shared<BaiduStatistics>(statistics, kStatisticsId));
    SharedInstance<JSPatchManager>::set(std::make_shared<JSPatchManager>(hotPatch, kHotPatchKey));
    registerStandIns();
  }

  void stop() {
    apiWorld_.harness.environment().resetSingleInstances();
    servertest::waitUntilTransportIdle(*apiWorld_.transport);
  }

  void registerStandIns() {
    using namespace travel::destination;
    for (const char* name : {kPreviewLiveVC, kAuthLiveVideoVC, kMyAccountVC}) {
      registerDestination(name, [] { return std::make_shared<StandInScreen>(); });
    }
    registerDestination(kLoginCoverVC, [] { return std::make_shared<StandInLoginScreen>(); });
    registerDestination(kActivityViewController, [] { return std::make_shared<StandInActivityPage>(); });
    registerDestination(kLiveVideoVC, [this] { return std::make_shared<StandInHostLive>(trace); });
    registerDestination(kPlayLiveVC, [this] { return std::make_shared<StandInViewerRoom>(trace); });
    registerDestination(kFocusAndFansVC, [] { return std::make_shared<StandInFocusAndFans>(); });
    registerDestination(kRichGuysDetailVC, [] { return std::make_shared<StandInRichGuys>(); });
  }

  // Launches the real application delegate over a stand-in home screen.
  void launchApp(const foundation::Value& options = foundation::Value()) {
    apiWorld_.harness.launch(
        [this] {
          delegate = std::static_pointer_cast<AppDelegate>(AppDelegate::create());
          uikit::UIStoryboard::registerViewController(MainStoryboard::kName, MainStoryboard::kHomeIdentifier,
                                                      [] { return std::make_shared<StandInHome>(); });
          return delegate;
        },
        options);
    home = std::dynamic_pointer_cast<StandInHome>(delegate->homeVC);
    ASSERT_NE(home, nullptr);
    apiWorld_.harness.runUntilIdle();
  }

  std::shared_ptr<UserManager> session() { return UserManager::sharedInstance(); }
  std::shared_ptr<uikit::UINavigationController> rootNav() { return delegate->rootNav; }
  template <class T>
  std::shared_ptr<T> top() {
    return std::dynamic_pointer_cast<T>(rootNav()->topViewController());
  }

  // A user dictionary as the server sends it.
  static foundation::Value userDic(const std::string& id, const std::string& name) {
    foundation::Value user = foundation::Value::makeDictionary();
    user.setObject(id, "id");
    user.setObject(name, "username");
    user.setObject("ak-" + id, "accesskey");
    user.setObject("zq" + id, "zq_username");
    user.setObject("pw" + id, "zq_password");
    user.setObject(3, "focus_num");
    user.setObject(5, "fans_num");
    return user;
  }

  static peers::AppReply loginReply(const foundation::Value& user) {
    foundation::Value payload = foundation::Value::makeDictionary();
    payload.setObject(user, "user");
    return peers::AppReply::envelope(1, "登录成功", payload);
  }

  // Phone login through the session; answers the completion's flag.
  bool phoneLogin(const peers::AppReply& reply) {
    apiWorld_.server.script("User", "loginNew", reply);
    int calls = 0;
    bool result = false;
    session()->phoneRegistOrLoginWithIsLogin(
        true, json(R"({"mobile":"13800000000","code":"c0de"})"),
        [&](bool success) {
          ++calls;
          result = success;
        },
        RequestOwner::app());
    servertest::waitFor([&] { return calls > 0; });
    apiWorld_.harness.runUntilIdle();
    EXPECT_EQ(calls, 1);
    return result;
  }

  foundation::Value accountRows() {
    return FMDBManager::sharedInstance()->selectWithSQLString("select * from user order by id");
  }

  // Records every "userLoginStateChange" with the session's state then.
  void observeLoginState() {
    loginStateObserver = foundation::NotificationCenter::defaultCenter().addObserverForName(
        UserManager::kLoginStateChangeNotification, nullptr, nullptr, [this](const foundation::Notification& note) {
          trace.push_back(std::string("userLoginStateChange ") + (note.object.boolValue() ? "YES" : "NO") +
                          (session()->loginUser() ? " with user" : " without user"));
        });
  }

  static constexpr const char* kPushKey = "0123456789abcdef01234567";
  static constexpr const char* kStatisticsId = "0123456789";
  static constexpr const char* kHotPatchKey = "0123456789abcdef";

  Trace trace;
  std::shared_ptr<services::PushServiceClient> push = std::make_shared<services::PushServiceClient>();
  std::shared_ptr<services::StatisticsClient> statistics = std::make_shared<services::StatisticsClient>();
  std::shared_ptr<services::HotPatchClient> hotPatch = std::make_shared<services::HotPatchClient>();
  std::shared_ptr<RecordingMessagingSession> engine = std::make_shared<RecordingMessagingSession>(trace);
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<StandInHome> home;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> loginStateObserver;

 private:
  servertest::ServerAPIWorld& apiWorld_;
};

// The fixture of the app services tests.
class AppServicesTest : public testing::Test, protected servertest::ServerAPIWorld, protected AppServicesWorld {
 protected:
  AppServicesTest() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}
  void SetUp() override { AppServicesWorld::start(); }
  void TearDown() override { AppServicesWorld::stop(); }
};

}  // namespace appservices
