/*
 * Builds a signed-in-style world in which social log-in can run end to end without the real
 * platforms. SetUp starts the app services, then one HTTPS peer that plays all three platforms,
 * and teaches the app server to check identities against that same peer. A test then calls
 * makeRegistry, startLogin and waitForOutcome in that order, and reads the shared outcome.
 * TearDown waits for the platform transport to fall idle.
 */
#pragma once
// The platform registry under test over the simulated platform apps, their
// web APIs as a local HTTPS peer with the test certificate, and the local
// application server checking platform identities, on top of the real
// application delegate and login session.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Src/account/social/SocialManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/foundation/FileManager.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/social/PlatformWebPeer.h"

namespace socialtest {

inline constexpr const char* kWeChatOpenId = "wx-open-7";
inline constexpr const char* kWeChatUnionId = "union-7";
inline constexpr const char* kQQOpenId = "qq-open-8";
inline constexpr const char* kWeiboUid = "5501";

class SocialPlatformEnvironment : public testing::Test,
                                  protected servertest::ServerAPIWorld,
                                  protected appservices::AppServicesWorld {
 protected:
  // ServerAPIWorld is listed first among the two worlds, so it is already constructed when
  // AppServicesWorld receives it here.
  SocialPlatformEnvironment() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}

  // Our server's account of each platform's test user.
  static std::string accountIdOf(const std::string& platform) {
    // Any name other than the first two falls through to 2003, so a mistyped platform gets the
    // Weibo user's account.
    if (platform == peers::PlatformWebPeer::kWeChat) return "2001";
    if (platform == peers::PlatformWebPeer::kQQ) return "2002";
    return "2003";
  }

  void SetUp() override {
    // A fatal assertion inside start() only returns from start(); this wrapper ends SetUp as well.
    ASSERT_NO_FATAL_FAILURE(AppServicesWorld::start());
    const std::string caFile = harness.environment().home() + "/platform-ca.pem";
    ASSERT_TRUE(certificate.writeCertificate(caFile));
    net::HttpSessionOptions options = servertest::shortOptions();
    // Set before the options are handed on, because both the transport and the QQ client are given
    // them.
    options.extraCaFile = caFile;
    platformTransport = std::make_unique<AFNetGetData>(options, reachability);
    ASSERT_TRUE(platforms.startHttps(certificate.certificate(), certificate.key()));

    settings.weChatAPIOrigin = platforms.origin();
    settings.qqAPIOrigin = platforms.origin();
    settings.weiboAPIOrigin = platforms.origin();
    clients = {std::make_shared<services::WeChatPlatform>(),
               std::make_shared<services::QQPlatform>(platforms.origin(), options),
               std::make_shared<services::WeiboPlatform>(), std::make_shared<services::MessageComposer>()};

    platforms.addAccount({peers::PlatformWebPeer::kWeChat, kWeChatOpenId, kWeChatUnionId, "微信旅人",
                          "https://pics.test/wx.png", "1"});
    platforms.addAccount({peers::PlatformWebPeer::kQQ, kQQOpenId, "", "Q友", "https://pics.test/qq.png", "男"});
    platforms.addAccount({peers::PlatformWebPeer::kWeibo, kWeiboUid, "", "微博客", "https://pics.test/wb.png", "m"});
    // rfind from position 0 can match only at the start: "ak-9" passes, while "x-ak-9" gives npos
    // and is refused.
    peers::installPlatformIdentityChecks(
        server, platforms,
        [](const peers::PlatformAccount& account) { return userDic(accountIdOf(account.platform), account.nickname); },
        [](const std::string& accessKey) { return accessKey.rfind("ak-", 0) == 0; });
  }

  void TearDown() override {
    manager.reset();
    AppServicesWorld::stop();
    // The transport is null when SetUp stopped at an earlier assertion.
    if (platformTransport) servertest::waitUntilTransportIdle(*platformTransport);
  }

  // The registry over the simulated clients, installed as the app's one.
  void makeRegistry() {
    // SetUp leaves this call to the test, which can therefore change settings or clients first.
    manager = SocialManager::create(settings, clients, *platformTransport);
    SharedInstance<SocialManager>::set(manager);
    // Both lookups, by SocialManager and by SocialLogin, reach the same object.
    SharedInstance<SocialLogin>::set(manager);
  }

  // Social log-in through the session; the block's result once it comes.
  struct LoginOutcome {
    // A count rather than a flag, so a block run twice shows as 2.
    int calls = 0;
    bool success = false;
  };
  std::shared_ptr<LoginOutcome> startLogin(int index) {
    // The block holds its own reference, so a late answer still writes to a live object.
    auto outcome = std::make_shared<LoginOutcome>();
    session()->loginWithThirdPlatIndex(
        index,
        [outcome](bool success) {
          ++outcome->calls;
          outcome->success = success;
        },
        RequestOwner::app());
    return outcome;
  }
  void waitForOutcome(const std::shared_ptr<LoginOutcome>& outcome) {
    servertest::waitFor([&] { return outcome->calls > 0; });
    // Waiting on after the first call lets a surplus second one be counted too.
    servertest::waitUntilTransportIdle(*platformTransport);
    harness.runUntilIdle();
  }

  static std::string toast() { return PopNewView::sharedInstance()->message; }

  peers::TestCertificate certificate;
  peers::PlatformWebPeer platforms{{SocialPlatformSettings::kDefaultWeChatAppId,
                                    SocialPlatformSettings::kDefaultWeChatAppSecret,
                                    SocialPlatformSettings::kDefaultQQAppId}};
  // Members are destroyed in reverse order, so the manager and clients declared below go before
  // this transport, and the peer goes after it.
  std::unique_ptr<AFNetGetData> platformTransport;
  SocialPlatformSettings settings;
  SocialPlatformClients clients;
  std::shared_ptr<SocialManager> manager;
};

}  // namespace socialtest
