/*
 * Puts one set of indexes in front of three platform adapters that live as long as the registry.
 * Log-ins, shares, payments and callback URLs are each routed to an adapter, while text messages
 * go through a system composer held here. The adapters exist only after registerAllAppKeys(), and
 * the routing methods use them without a null check, so that call has to come first. Sharing also
 * sets a mode flag on the WeChat or QQ adapter just before handing it the content.
 */
#include "Src/account/social/SocialManager.h"

#include "Src/core/AppDelegate.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/core/SharedInstance.h"
#include "platform/uikit/UIAlertView.h"

using foundation::Value;

namespace {

// Fills in the first "%@" only: "Get it: %@" with "X" gives "Get it: X", and a format without the
// marker comes back unchanged.
std::string withStoreURL(const std::string& format, const std::string& url) {
  std::string text = format;
  if (const std::size_t at = text.find("%@"); at != std::string::npos) text.replace(at, 2, url);
  return text;
}

}  // namespace

std::shared_ptr<SocialManager> SocialManager::sharedInstance() {
  return SharedInstance<SocialManager>::get([] {
    const SocialPlatformSettings settings = SocialPlatformSettings::fromEnvironment();
    net::HttpSessionOptions options;
    options.extraCaFile = ServerAPISettings::fromEnvironment().extraCaFile;
    auto manager = create(settings,
                          {std::make_shared<services::WeChatPlatform>(),
                           std::make_shared<services::QQPlatform>(settings.qqAPIOrigin, options),
                           std::make_shared<services::WeiboPlatform>(), std::make_shared<services::MessageComposer>()},
                          AFNetGetData::sharedInstance());
    // Installs the same object as the log-in session's SocialLogin, so both routes share its
    // adapters and their pending blocks.
    SharedInstance<SocialLogin>::set(manager);
    return manager;
  });
}

// Construction and registration are separate steps, and the constructor alone leaves the adapters
// null. The registry has to be owned by a shared_ptr, as it is here, for weak_from_this() in
// showMessageView to work.
std::shared_ptr<SocialManager> SocialManager::create(SocialPlatformSettings settings, SocialPlatformClients clients,
                                                     AFNetGetData& transport) {
  auto manager = std::make_shared<SocialManager>(std::move(settings), std::move(clients), transport);
  manager->registerAllAppKeys();
  return manager;
}

SocialManager::SocialManager(SocialPlatformSettings settings, SocialPlatformClients clients, AFNetGetData& transport)
    : settings_(std::move(settings)), clients_(std::move(clients)), transport_(transport) {}

void SocialManager::registerAllAppKeys() {
  qqManager_ = std::make_shared<QQManager>(connectWithPlatForm("QQ", settings_.qqAppId, "", "", ""), clients_.qq);
  qqManager_->setUp();
  // The WeChat secret goes straight to the adapter and not through connectWithPlatForm, which
  // keeps it out of the models that platFormDictionary() exposes.
  weiXinManager_ = std::make_shared<WeiXinManager>(connectWithPlatForm("weixin", settings_.weChatAppId, "", "", ""),
                                                   clients_.weChat, transport_, settings_.weChatAPIOrigin,
                                                   settings_.weChatAppSecret);
  sinaManager_ = std::make_shared<SinaManager>(
      connectWithPlatForm("sina", settings_.weiboAppKey, "", "", settings_.weiboRedirectURI()), clients_.weibo,
      transport_, settings_.weiboAPIOrigin);
}

PlatformModel SocialManager::connectWithPlatForm(const std::string& platForm, const std::string& appId,
                                                 const std::string& appKey, const std::string& appSecret,
                                                 const std::string& redirectUri) {
  PlatformModel model{platForm, appId, appKey, appSecret, redirectUri};
  // Registering the same name again replaces its entry; the caller gets its own copy of the model.
  platFormDictionary_[platForm] = model;
  return model;
}

// An index other than 1, 2 or 3 drops the block without calling it, so the caller hears nothing.
void SocialManager::loginWithIndex(int index, Block block) {
  switch (index) {
    case kQQ:
      return qqManager_->loginSuccessBlock(std::move(block));
    case kWeibo:
      return sinaManager_->loginSuccessBlock(std::move(block));
    case kWeChat:
      return weiXinManager_->loginSuccessBlock(std::move(block));
    default:
      return;
  }
}

void SocialManager::shareToPlayformWithIndex(int index, const std::string& url, const std::string& title,
                                             const std::string& message, const std::string& imageURL,
                                             const uikit::UIImagePtr& localImage, ShareCompletion completion) {
  // The branches below rely on this range: after it, an index above kShareWeibo can only be QQ or
  // QZone.
  if (index < kShareWeChatFriend || index > kShareQZone) return;
  const std::string storePage = settings_.storePageURL();
  const std::string shareURL = url.empty() ? storePage : url;
  const std::string shareTitle = title.empty() ? kDefaultShareTitle : title;
  // The default message names the store page even when the caller gave its own link; only the
  // shared URL follows that link.
  const std::string shareMessage = message.empty() ? withStoreURL(kDefaultShareMessageFormat, storePage) : message;

  uikit::UIImagePtr picture = localImage;
  SocialPlatformAdapter* adapter = nullptr;
  if (index <= kShareWeibo) {
    if (!picture) picture = uikit::UIImage::imageNamed(kDefaultShareImageName);
    if (index == kShareWeibo) {
      adapter = sinaManager_.get();
    } else {
      // The adapter is reused between shares, so the flag is set every time, or the previous
      // target would stick. It is true for Moments (index 1) and false for a chat (index 0).
      weiXinManager_->isFriend = index == kShareWeChatMoments;
      adapter = weiXinManager_.get();
    }
  } else {
    // QQ can take the picture by URL, so the bundled one steps in only when the URL is too short
    // to use. With no local picture, a 9-byte URL gets the bundled image, while a 10-byte one
    // leaves the picture null and the adapter works from the URL.
    if (!picture && imageURL.size() < kMinimumImageURLLength) {
      picture = uikit::UIImage::imageNamed(kDefaultShareImageName);
    }
    qqManager_->isQzoneShare = index == kShareQZone;
    adapter = qqManager_.get();
  }
  // The wrapper lets callers pass an empty completion, since calling an empty std::function would
  // throw.
  adapter->shareImage(picture, shareTitle, shareMessage, imageURL, shareURL,
                      [completion](bool success) {
                        if (completion) completion(success);
                      });
}

void SocialManager::payWithInfo(const Value& order, PayCompletion completion) {
  weiXinManager_->payWithInfo(order, std::move(completion));
}

// Routing looks only at the source application, never at the URL; an unknown source answers false
// and reaches no adapter.
bool SocialManager::openURL(const std::string& url, const std::string& sourceApplication, const Value& annotation) {
  if (sourceApplication == "com.sina.weibo" || sourceApplication == "com.sina.weibohd") {
    return sinaManager_->openURL(url, sourceApplication, annotation);
  }
  if (sourceApplication == "com.tencent.mqq" || sourceApplication == "com.tencent.mipadqq") {
    return qqManager_->openURL(url, sourceApplication, annotation);
  }
  if (sourceApplication == "com.tencent.xin") return weiXinManager_->openURL(url, sourceApplication, annotation);
  return false;
}

void SocialManager::showMessageView(const std::string& phone, const std::string&, const std::string& body) {
  if (!clients_.messages->canSendText()) {
    std::make_shared<uikit::UIAlertView>(kNoSMSTitle, kNoSMSMessage, nullptr, kNoSMSButton, std::vector<std::string>{})
        ->showOverView(AppDelegate::currentScreenView());
    return;
  }
  smsMessageController_ = std::make_shared<services::MessageComposeViewController>();
  // Without a number the recipients are left as the new controller has them.
  if (!phone.empty()) smsMessageController_->recipients = {phone};
  smsMessageController_->body = body;
  // The registry owns the controller, so the delegate is passed as a weak pointer to avoid an
  // ownership cycle.
  smsMessageController_->messageComposeDelegate = weak_from_this();
  if (const auto nav = AppDelegate::currentRootNav()) nav->presentViewController(smsMessageController_, true);
}

// The result is ignored: the composer is dismissed whether the message was sent, cancelled or
// failed. The controller stays referenced until the next message replaces it.
void SocialManager::messageComposeViewControllerDidFinishWithResult(services::MessageComposeViewController& controller,
                                                                    services::MessageComposeResult) {
  controller.dismissViewControllerAnimated(true);
}
