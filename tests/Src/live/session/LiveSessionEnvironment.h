#pragma once
// The live session tests' world: the local REST peer and messaging server
// with short engine time-outs (ClientEnvironment), the app launched
// headless with its window and root navigation stack, the login session,
// the messaging glue over an engine client of its own (installed as the
// app's messaging session), and an administrator's engine client.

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

class LiveSessionEnvironment : public vqsdk::clienttest::ClientEnvironment {
 protected:
  void SetUp() override {
    ClientEnvironment::SetUp();
    for (const char* user : {kAdministrator, kMember}) peer_.addUser(user, kPassword);
    uikit::UIApplication::sharedApplication().start(AppDelegate::create);
    SharedInstance<UserManager>::set(std::make_shared<UserManager>());
    glueOptions_ = makeOptions("glue");
    glueNetwork_ = std::make_shared<net::ManualReachabilitySource>();
    glueNetwork_->set(net::NetworkType::WiFi);
    glueClient_ = std::make_shared<vqsdk::VQClient>(glueNetwork_);
    glue_ = std::make_shared<VelqMyObj>(glueClient_, glueOptions_, [this] { return networkType_; });
    glue_->start();
    SharedInstance<MessagingSession>::set(glue_);
  }

  void TearDown() override {
    SharedInstance<MessagingSession>::set(nullptr);
    if (glueClient_->isLoggedIn()) glueClient_->logout(false);
    glue_.reset();
    glueClient_.reset();
    SharedInstance<UserManager>::set(nullptr);
    uikit::UIApplication::sharedApplication().reset();
    ClientEnvironment::TearDown();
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
};

}  // namespace livetest
