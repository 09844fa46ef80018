#pragma once
// The live session tests' world: the local REST peer and messaging server
// with short engine time-outs (ClientWorld), and, as a part of its own
// (LiveSessionWorld), the app launched headless with its window and root
// navigation stack, the login session, the messaging glue over an engine
// client of its own (installed as the app's messaging session), and the
// administrator's and a member's engine accounts.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/AppDelegate.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/UpgradeAlertView.h"
#include "Src/core/UserManager.h"
#include "Src/live/session/VelqMyObj.h"
#include "engine/client/VQChatManager.h"
#include "platform/uikit/UIApplication.h"
#include "tests/engine/client/ClientEnvironment.h"

namespace livetest {

using foundation::Value;
using vqsdk::clienttest::kPassword;
using vqsdk::clienttest::TestClient;

// The engine accounts of the tests besides ClientEnvironment's alice and bob.
inline constexpr char kAdministrator[] = "admin";
inline constexpr char kMember[] = "carol";

// Posts of "loginStateChange" as the glue made them.
class LoginStateLog {
 public:
  LoginStateLog() {
    token_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
        VelqMyObj::kLoginStateChangeNotification, nullptr, nullptr,
        [this](const foundation::Notification& notification) { states.push_back(notification.object.boolValue()); });
  }
  ~LoginStateLog() { foundation::NotificationCenter::defaultCenter().removeObserver(token_); }
  std::vector<bool> states;

 private:
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> token_;
};

// The app and its messaging glue as one part of a fixture, over the
// fixture's ClientWorld: start() after the client world's, stop() before it.
class LiveSessionWorld {
 public:
  explicit LiveSessionWorld(vqsdk::clienttest::ClientWorld& clientWorld) : clientWorld_(clientWorld) {}

  void start() {
    for (const char* user : {kAdministrator, kMember}) clientWorld_.peer_.addUser(user, kPassword);
    uikit::UIApplication::sharedApplication().start(AppDelegate::create);
    SharedInstance<UserManager>::set(std::make_shared<UserManager>());
    glueOptions_ = clientWorld_.makeOptions("glue");
    glueNetwork_ = std::make_shared<net::ManualReachabilitySource>();
    glueNetwork_->set(net::NetworkType::WiFi);
    glueClient_ = std::make_shared<vqsdk::VQClient>(glueNetwork_);
    glue_ = std::make_shared<VelqMyObj>(glueClient_, glueOptions_, [this] { return networkType_; });
    glue_->start();
    SharedInstance<MessagingSession>::set(glue_);
  }

  void stop() {
    // The app and its services go before the glue's client logs out, so
    // nothing answers the log-out.
    clientWorld_.environment_.resetSingleInstances();
    if (glueClient_ && glueClient_->isLoggedIn()) glueClient_->logout(false);
    glue_.reset();
    glueClient_.reset();
  }

  // The login session's accepted login of an app user whose engine account
  // is `engineName`; the session then logs the engine in through the glue.
  void appLogin(const std::string& uid, const std::string& nickname, const std::string& engineName) {
    Value user = Value::makeDictionary();
    user.setObject(uid, "id");
    user.setObject(nickname, "username");
    user.setObject("http://pictures/" + uid + ".png", "head_pic");
    user.setObject(engineName, "zq_username");
    user.setObject(kPassword, "zq_password");
    Value reply = Value::makeDictionary();
    reply.setObject(user, "user");
    UserManager::sharedInstance()->handleWhenLoginOrRegisterSuccessWithUserDic(reply, true, [](bool) {});
  }

  std::shared_ptr<UserObj> appUser() const { return UserManager::sharedInstance()->loginUser(); }

  // The title of the alert on the key window, "" when none is shown.
  static std::string shownAlertTitle() {
    const auto window = uikit::UIApplication::sharedApplication().keyWindow();
    if (!window) return "";
    for (const auto& view : window->subviews()) {
      if (auto alert = std::dynamic_pointer_cast<UpgradeAlertView>(view)) return alert->titleLabel()->text();
    }
    return "";
  }

  std::shared_ptr<vqsdk::VQOptions> glueOptions_;
  std::shared_ptr<net::ManualReachabilitySource> glueNetwork_;
  std::shared_ptr<vqsdk::VQClient> glueClient_;
  std::shared_ptr<VelqMyObj> glue_;
  int networkType_ = 2;  // what the glue reads as the network type

 private:
  vqsdk::clienttest::ClientWorld& clientWorld_;
};

// The fixture of the tests that need the peers, engine clients and app.
class LiveSessionEnvironment : public ::testing::Test,
                               protected vqsdk::clienttest::ClientWorld,
                               protected LiveSessionWorld {
 protected:
  LiveSessionEnvironment() : LiveSessionWorld(static_cast<ClientWorld&>(*this)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ClientWorld::start());
    LiveSessionWorld::start();
  }

  void TearDown() override {
    LiveSessionWorld::stop();
    ClientWorld::stop();
  }
};

}  // namespace livetest
