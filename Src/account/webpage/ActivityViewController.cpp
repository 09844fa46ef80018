/*
 * Shows a web page under a title bar and keeps the bar, the loading sign and the script bridge in
 * step with the web view. viewDidLoad completes the address, builds the bar and starts the load;
 * from then on the web view's delegate calls drive the screen, and a finished load leads to
 * installBridge. Requests from the page's script arrive through the JavaScriptObjDelegate methods,
 * which put their work off until later. The back button, the close button, the script and the
 * screen's disappearance all end in close, whose teardown runs once.
 */
#include "Src/account/webpage/ActivityViewController.h"

#include <algorithm>

#include "Src/account/navigation/ScreenTopBar.h"
#include "Src/account/webpage/WebBridgeSettings.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/SoundFun.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "platform/services/webview/wire/WebURL.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"

using uikit::CGRectMake;

namespace {

constexpr double kBarButtonWidth = 44;

}  // namespace

void ActivityViewController::registerInterfaceFile() {
  // Pages trust the same extra authority as the application server's API.
  services::UIWebViewSettings settings;
  settings.extraCaFile = ServerAPISettings::fromEnvironment().extraCaFile;
  registerInterfaceFile(std::move(settings), WebBridgeSettings::allowListFromEnvironment(),
                        WebBridgeSettings::parse(kOwnSites));
}

void ActivityViewController::registerInterfaceFile(services::UIWebViewSettings settings,
                                                   services::WebHostAllowList allowList,
                                                   services::WebHostAllowList ownSites) {
  // The factory keeps its own copies of the three values, so it can make screens long after the
  // arguments are gone, each starting from the same settings.
  travel::destination::registerDestination(kInterfaceFile, [settings, allowList, ownSites] {
    return std::make_shared<ActivityViewController>(settings, allowList, ownSites);
  });
}

ActivityViewController::ActivityViewController(services::UIWebViewSettings settings,
                                               services::WebHostAllowList allowList,
                                               services::WebHostAllowList ownSites)
    : settings_(std::move(settings)), installer_(std::move(allowList)), ownSites_(std::move(ownSites)) {}

std::string ActivityViewController::completedURL(const std::string& url) {
  if (url.starts_with("http://") || url.starts_with("https://")) return url;
  return "http://" + url;
}

bool ActivityViewController::isOwnSite(const std::string& address) const { return ownSites_.listsHostOf(address); }

void ActivityViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Comes first because the own-site check and the load below both need an address with its
  // scheme.
  url = completedURL(url);
  const ScreenTopBar bar = ScreenTopBar::draw(*this, titleStr.value_or(""), whileAlive([this] { goBack(); }));
  navTopContentView = bar.navTopContentView;
  titleLabel = bar.titleLabel;
  const double barWidth = navTopContentView->bounds().size.width;
  const double barHeight = navTopContentView->bounds().size.height;

  // The button spans 44 to 88 from the left, which is why the title keeps kTitleSpaceWithClose,
  // 88, free while the button shows.
  auto close = std::make_shared<uikit::UIButton>(CGRectMake(kBarButtonWidth, 0, kBarButtonWidth, barHeight));
  close->setTitle("关闭", uikit::UIControlStateNormal);
  close->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  close->addTarget(nullptr, whileAlive([this](uikit::UIControl&) { this->close(); }),
                   uikit::UIControlEventTouchUpInside);
  navTopContentView->addSubview(close);
  // Only a weak reference is kept; the bar owns the button, so users of closeBtn have to lock it
  // first.
  closeBtn = close;
  shareBtn = std::make_shared<uikit::UIButton>(CGRectMake(barWidth - kBarButtonWidth, 0, kBarButtonWidth, barHeight));
  shareBtn->setTitle("分享", uikit::UIControlStateNormal);
  shareBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  shareBtn->addTarget(nullptr, whileAlive([this](uikit::UIControl&) { doShare(); }),
                      uikit::UIControlEventTouchUpInside);
  navTopContentView->addSubview(shareBtn);
  // Decided once, from the address the screen was opened with; following links does not show or
  // hide the button.
  shareBtn->setHidden(url.empty() || !isOwnSite(url));

  const uikit::CGRect bounds = view()->bounds();
  myWebView = std::make_shared<services::UIWebView>(settings_);
  myWebView->setFrame(CGRectMake(0, kScreenContentTop, bounds.size.width, bounds.size.height - kScreenContentTop));
  myWebView->setBackgroundColor(uikit::UIColor::clearColor());
  // Index 0 puts the page behind the views already added, so it cannot cover the bar.
  view()->insertSubview(myWebView, 0);
  // Set before the load starts, so that the first load's callbacks reach the screen.
  // shared_from_this needs the screen to be owned by a shared_ptr, as the registered factory makes
  // it.
  myWebView->setDelegate(std::static_pointer_cast<ActivityViewController>(shared_from_this()));
  myWebView->loadRequest(url);
  SoundFun::handleAlwaysSoundIgnoreMuteSwitch();
  updateCloseButton();
}

void ActivityViewController::updateCloseButton() {
  const bool history = myWebView && myWebView->canGoBack();
  if (const auto close = closeBtn.lock()) close->setHidden(!history);
  // Both sides get the same space, which keeps the title centred although the close button is only
  // on the left.
  titleLeftSpace = titleRightSpace = history ? kTitleSpaceWithClose : kTitleSpace;
  layoutTitle();
}

void ActivityViewController::layoutTitle() {
  if (!titleLabel || !navTopContentView) return;
  const uikit::CGRect bar = navTopContentView->bounds();
  // A bar 320 wide leaves 320 - 88 - 88 = 144 with the close button and 320 - 55 - 55 = 210
  // without it. The lower bound of 0 keeps a very narrow bar from giving a negative width.
  titleLabel->setFrame(
      CGRectMake(titleLeftSpace, 0, std::max(0.0, bar.size.width - titleLeftSpace - titleRightSpace), bar.size.height));
}

bool ActivityViewController::webViewShouldStartLoadWithRequest(services::UIWebView&, const std::string& requestURL,
                                                               services::UIWebViewNavigationType) {
  // The parsed host decides: the store's name elsewhere in an address (a
  // query, a path, another host ending in it) is no store page.
  const services::WebURLParts parts = services::parseWebURL(requestURL);
  // The host must match exactly; a sub-domain of it, or the same host under another scheme, stays
  // with the web view. Returning false below stops the web view from loading what the system
  // opens.
  if (parts.host != kAppStoreHost || (parts.scheme != "http" && parts.scheme != "https")) return true;
  uikit::UIApplication::sharedApplication().openURL(requestURL);
  return false;
}

void ActivityViewController::webViewDidStartLoad(services::UIWebView&) { screenSign().ask(); }

void ActivityViewController::webViewDidFinishLoad(services::UIWebView&) {
  // Here url is still the opening address, not the page reached by links. The test only sets when
  // the bridge is tried; whether the page may have it is decided in installBridge.
  if (isOwnSite(url)) {
    installBridge();
  } else {
    // The installer checks the page shown when the delay ends, so a page the
    // user moved on to never gets a bridge meant for an earlier one.
    after(kLaterBridgeDelay, [this] { installBridge(); });
  }
  screenSign().giveBack();
  updateCloseButton();
}

void ActivityViewController::webViewDidFailLoadWithError(services::UIWebView& webView, const std::string& error) {
  // Given back before the error is looked at, so a load that ends silently returns the sign too.
  screenSign().giveBack();
  if (failureIsTold(webView, error)) {
    PopManager::sharedInstance().showMessage(kLinkFailedMessage, kToastLocation, view());
  }
  // A failed load can change the history as well, so the button is checked again here.
  updateCloseButton();
}

bool ActivityViewController::failureIsTold(const services::UIWebView& webView, const std::string& error) const {
  // A cancelled load is told first, as its view may be going: nothing more
  // of the view is read then.
  if (error == services::UIWebViewDelegate::kLoadCancelledError) return false;
  // Without the web view's notice, the page the person left stays shown or
  // comes back (a page set aside loads afresh after its link failed).
  return !webView.showsCannotShowNotice() && isOnScreen();
}

void ActivityViewController::installBridge() {
  // The delayed call can come after close has dropped the web view.
  if (!myWebView) return;
  const auto delegate = std::static_pointer_cast<ActivityViewController>(shared_from_this());
  // The bridge gets a weak reference to the screen: the page's scripts hold the bridge and the
  // screen holds the web view, so a strong one would close a cycle. A refused page leaves null
  // here, which also drops the bridge of the page before.
  bridge_ = installer_.installIfAllowed(*myWebView, std::weak_ptr<JavaScriptObjDelegate>(delegate));
  context = bridge_ ? myWebView->scriptContext() : nullptr;
}

void ActivityViewController::callPageFunction(const std::string& name) {
  // Asks the web view for its scripts instead of using context, which is null without a bridge, so
  // share and shake also reach pages that were refused one. After close it does nothing.
  if (myWebView && myWebView->scriptContext()) myWebView->scriptContext()->callFunction(name);
}

void ActivityViewController::goBack() {
  if (myWebView && myWebView->canGoBack()) {
    myWebView->goBack();
    return;
  }
  close();
}

void ActivityViewController::close() {
  screenSign().giveBack();
  if (closed_) return;
  // Set before the pop, because the pop makes the screen disappear and viewDidDisappear calls
  // close again.
  closed_ = true;
  // Pops only while this screen is on top; with another screen over it, the pop would remove that
  // one instead.
  if (const auto nav = navigationController(); nav && nav->topViewController().get() == this) {
    nav->popViewControllerAnimated(true);
  }
  if (myWebView) {
    // Out of its window first: a page set aside whose link is stopped does
    // not load afresh for a screen that closes.
    myWebView->removeFromSuperview();
    myWebView->stopLoading();
    myWebView.reset();
  }
  bridge_.reset();
  context.reset();
}

// Only prompts the page. The share itself starts in JavaScriptObj::shareWithURL, when a script
// calls goToShare.
void ActivityViewController::doShare() { callPageFunction(kShareDataFunction); }

void ActivityViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  becomeFirstResponder();
}

void ActivityViewController::motionEnded(uikit::UIEventSubtype motion) {
  if (motion == uikit::UIEventSubtype::MotionShake) callPageFunction(kShakeFunction);
}

void ActivityViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  resignFirstResponder();
  if (navigationController()) return;  // covered by a pushed screen
  // Covers a screen removed without its own buttons; after an earlier close the teardown is
  // skipped.
  close();
  services::HTTPCookieStorage::sharedHTTPCookieStorage()->deleteAllCookies();
}

void ActivityViewController::javaScriptObjToCloseWebView(JavaScriptObj&) {
  // The request comes from inside a script call. Closing at once would drop the web view and the
  // bridge while that call is still running, so it waits for the main queue.
  foundation::DispatchQueue::main()->async(whileAlive([this] { close(); }));
}

void ActivityViewController::javaScriptObjToGoToShareSuccess(JavaScriptObj&, const std::string& callJsFunName) {
  if (callJsFunName.empty()) return;
  // The page may close during the delay; callPageFunction then finds no web view and does nothing.
  after(kShareCallbackDelay, [this, callJsFunName] { callPageFunction(callJsFunName); });
}
