#pragma once
// ActivityViewController: a web page inside the app (activities,
// agreements, adverts, pages opened from other pages) with a title bar, a
// back button (web history first), a close button shown while there is
// history, and a share button for the maker's own sites. After each
// finished load the page gets the script bridge `mirelApi` — at once on the
// maker's sites, otherwise 4 s later — but only when the page shown then is
// on an allowed https host (ScriptBridgeInstaller); other pages run without
// it. Leaving the page for good clears the web views' cookies.
//
// The screen's loading sign (ScreenSign) is held from each load's start to
// its end, finished or failed, and given back when the screen closes. A load
// that fails while the page the person left stays shown or comes back (a
// link that could not be loaded, over its page or over its page set aside)
// is told by a toast over the page while the screen is on screen (a covered
// screen leaves the shared toast to the screen on top, and the link's
// failure is not told later); a cancelled load (stopped, replaced by a newer
// one, its view gone) ends silently, and a failure the web view shows its
// own notice for needs no toast.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/account/webpage/JavaScriptObj.h"
#include "Src/account/webpage/ScriptBridgeInstaller.h"
#include "Src/core/DestinationScreens.h"
#include "Src/ui/BaseViewController.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

class ActivityViewController : public BaseViewController,
                               public ActivityPageScreen,
                               public services::UIWebViewDelegate,
                               public JavaScriptObjDelegate {
 public:
  static constexpr const char* kInterfaceFile = "ActivityViewController";
  static constexpr double kLaterBridgeDelay = 4.0;
  static constexpr double kShareCallbackDelay = 0.3;
  static constexpr double kTitleSpaceWithClose = 88;
  static constexpr double kTitleSpace = 55;
  static constexpr const char* kShakeFunction = "goMotionShake";
  static constexpr const char* kShareDataFunction = "getShareDataBlank";
  // The store's web host: its pages open in the system, not in the page.
  static constexpr const char* kAppStoreHost = "itunes.apple.com";
  // The toast of a load that failed while a page stays shown.
  static constexpr const char* kLinkFailedMessage = "链接打开失败，请稍后再试";
  static constexpr int kToastLocation = 2;

  // Registers the screen under its interface file, with the allow-list
  // that settings give and the API's extra certificate authority.
  static void registerInterfaceFile();
  // The maker's own sites (hosts, each with its sub-domains).
  static constexpr const char* kOwnSites = "brenvik.com,tolmaris.com";

  // Registers it with `settings` for the web views, the bridge's hosts and
  // the maker's sites.
  static void registerInterfaceFile(services::UIWebViewSettings settings, services::WebHostAllowList allowList,
                                    services::WebHostAllowList ownSites);

  ActivityViewController(services::UIWebViewSettings settings, services::WebHostAllowList allowList,
                         services::WebHostAllowList ownSites);

  void viewDidLoad() override;
  // While shown the screen is the first responder, so a shake of the phone
  // reaches it and calls the page's kShakeFunction.
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool canBecomeFirstResponder() const override { return true; }
  void motionEnded(uikit::UIEventSubtype motion) override;
  void goBack();
  void close();
  void doShare();
  // The close button shows exactly while the page has history.
  void updateCloseButton();
  // "http://" before an address without a scheme.
  static std::string completedURL(const std::string& url);
  // True for the maker's own sites: an http(s) address whose host is one of
  // them or a sub-domain of one, whatever the rest of the address says.
  bool isOwnSite(const std::string& url) const;
  // The bridge of the page shown, or null.
  const std::shared_ptr<JavaScriptObj>& bridge() const { return bridge_; }

  // UIWebViewDelegate
  bool webViewShouldStartLoadWithRequest(services::UIWebView&, const std::string& url,
                                         services::UIWebViewNavigationType) override;
  void webViewDidStartLoad(services::UIWebView&) override;
  void webViewDidFinishLoad(services::UIWebView&) override;
  void webViewDidFailLoadWithError(services::UIWebView&, const std::string& error) override;
  // JavaScriptObjDelegate
  void javaScriptObjToCloseWebView(JavaScriptObj&) override;
  void javaScriptObjToGoToShareSuccess(JavaScriptObj&, const std::string& callJsFunName) override;

  std::shared_ptr<services::WebPageScripts> context;
  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UILabel> titleLabel;
  std::shared_ptr<services::UIWebView> myWebView;
  std::shared_ptr<uikit::UIButton> shareBtn;
  std::weak_ptr<uikit::UIButton> closeBtn;
  double titleLeftSpace = kTitleSpace;
  double titleRightSpace = kTitleSpace;

 private:
  // Whether a load of `webView` that failed with `error` is told with the
  // toast: not cancelled, no notice of the web view tells it, and the
  // screen is on screen.
  bool failureIsTold(const services::UIWebView& webView, const std::string& error) const;
  void installBridge();
  void callPageFunction(const std::string& name);
  void layoutTitle();

  const services::UIWebViewSettings settings_;
  const ScriptBridgeInstaller installer_;
  const services::WebHostAllowList ownSites_;
  std::shared_ptr<JavaScriptObj> bridge_;
  bool closed_ = false;
};
