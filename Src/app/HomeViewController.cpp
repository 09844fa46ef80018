/*
 * Holds the tab screens above a bottom bar and starts, resumes or ends a broadcast. viewDidLoad
 * puts the tabs into the app delegate's array, sets up the bar and queues the check for a
 * broadcast still running. The bar reports selections to this class, and showTab then makes the
 * chosen tab a child controller. That child gets its appearance calls by hand, from showTab or
 * forwardAppearance. Both startLive and resumeOrClose pass through checkTheAuthorization before a
 * live screen opens.
 */
#include "Src/app/HomeViewController.h"

#include <mutex>

#include "Src/app/IndexVC.h"
#include "Src/app/PlaceholderScreen.h"
#include "Src/account/me/MeVC.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/UserManager.h"
#include "Src/core/data/LiveObj.h"
#include "Src/core/data/ValueReading.h"
#include "Src/core/goToVC.h"
#include "Src/media/AuthorizationFun.h"
#include "Src/ui/BlockAlertView.h"
#include "Src/ui/ImageFun.h"
#include "Src/ui/SysFun.h"
#include "Src/ui/UIViewTarenSize.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

namespace {

// One tab of the bar: a lighter ground and a white title when selected, a
// dark ground and a grey title otherwise.
std::shared_ptr<uikit::UIButton> tabButton(int tag, double left, double width, const char* title) {
  const uikit::CGSize size{width, HomeViewController::kTabBarHeight};
  auto button = std::make_shared<uikit::UIButton>(uikit::CGRect{{left, 0}, size});
  button->setTag(tag);
  button->setTitle(title, uikit::UIControlStateNormal);
  const auto selectedLook = ImageFun::createImageWithColorAndSize(uikit::UIColor::colorWithWhite(0.2, 1), size);
  const auto unselectedLook = ImageFun::createImageWithColorAndSize(uikit::UIColor::colorWithWhite(0.1, 1), size);
  button->setImage(unselectedLook, uikit::UIControlStateNormal);
  button->setImage(selectedLook, uikit::UIControlStateHighlighted);
  button->setImage(unselectedLook, uikit::UIControlStateSelected);
  button->setTitleColor(uikit::UIColor::colorWithWhite(0.6, 1), uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateHighlighted);
  return button;
}

// The nib "rootTabBar": the live-list tab on the left third, the profile
// tab on the right third; the go-live button sits between them.
void registerTabBarNib() {
  static std::once_flag once;
  // Each home screen that loads calls this function; the flag limits the registration to the first
  // call.
  std::call_once(once, [] {
    uikit::UINib::registerNib<CustomSegmentedControl>(HomeViewController::kTabBarNib, [](CustomSegmentedControl& owner) {
      const double width = uikit::UIScreen::mainScreen().bounds().size.width;
      auto root = std::make_shared<uikit::UIView>(uikit::CGRect{{0, 0}, {width, HomeViewController::kTabBarHeight}});
      // On a screen 375 wide the tabs are 125 wide and start at 0 and 250, which leaves 125 to 250
      // for the go-live button.
      root->addSubview(tabButton(HomeViewController::kLiveListTab, 0, width / 3, "直播"));
      root->addSubview(tabButton(HomeViewController::kProfileTab, width * 2 / 3, width / 3, "我的"));
      owner.customView = root;
      return std::vector<uikit::UIViewPtr>{root};
    });
  });
}

}  // namespace

// The "Home" scene: the tab container above the blurred tab bar with its
// separator line and the go-live button in the middle.
void HomeViewController::loadView() {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  const double width = screen.size.width;
  const double barTop = screen.size.height - kTabBarHeight;
  auto view = std::make_shared<uikit::UIView>(screen);
  view->setBackgroundColor(uikit::UIColor::blackColor());
  containerView = std::make_shared<uikit::UIView>(uikit::CGRect{{0, 0}, {width, barTop}});
  blurView = std::make_shared<uikit::UIView>(uikit::CGRect{{0, barTop}, {width, kTabBarHeight}});
  blurView->setBackgroundColor(uikit::UIColor::colorWithWhite(0.1, 0.9));
  tabBar = std::make_shared<CustomSegmentedControl>(uikit::CGRect{{0, barTop}, {width, kTabBarHeight}});
  lineView = std::make_shared<uikit::UIView>(uikit::CGRect{{0, barTop}, {width, 1}});
  lineView->setBackgroundColor(uikit::UIColor::colorWithWhite(0.3, 1));
  liveBtn = std::make_shared<uikit::UIButton>(uikit::CGRect{{width / 3, barTop}, {width / 3, kTabBarHeight}});
  liveBtn->setTitle("开直播", uikit::UIControlStateNormal);
  liveBtn->setBackgroundColor(uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1));
  liveBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { startLive(); }), uikit::UIControlEventTouchUpInside);
  // Later subviews lie above earlier ones, so this order puts the blur under the tab bar, and the
  // line and the go-live button over it.
  for (const uikit::UIViewPtr& part : {containerView, blurView, uikit::UIViewPtr(tabBar), lineView,
                                       uikit::UIViewPtr(liveBtn)}) {
    view->addSubview(part);
  }
  setView(view);
}

void HomeViewController::viewDidLoad() {
  HomeScreen::viewDidLoad();
  const auto delegate = AppDelegate::current();
  if (delegate) {
    // The order must match kLiveListTab (0) and kProfileTab (1), because showTab uses the tab
    // number as an index into this array. It is filled before the bar is set up, since showTab
    // reads it on each selection.
    delegate->homeTabBarControllersArray = {PlaceholderScreen::instantiate(travel::destination::kIndexVC),
                                            std::make_shared<MeVC>()};
  }
  const double width = uikit::UIScreen::mainScreen().bounds().size.width;
  TarenSize::setWidth(*liveBtn, width / 3);
  // Uses the width set just before: on a screen 375 wide the button is 125 wide and starts at (375
  // - 125) / 2 = 125.
  TarenSize::setLeft(*liveBtn, (width - TarenSize::width(*liveBtn)) / 2);
  TarenSize::setHeight(*lineView, kLineHeight);
  SysFun::handleTheViewToGlassBlur(blurView, false);
  registerTabBarNib();
  // The nib is looked up by name, so it has to be registered before this call.
  tabBar->setUp(kTabBarNib, kLiveListTab,
                std::dynamic_pointer_cast<HomeViewController>(shared_from_this()), true);
  // Queued rather than called, so the check starts only after viewDidLoad has returned.
  foundation::DispatchQueue::main()->async(whileAlive([this] { checkLiveStatus(); }));
}

void HomeViewController::viewWillAppear(bool animated) { forwardAppearance(true, true, animated); }

void HomeViewController::viewDidAppear(bool animated) {
  forwardAppearance(true, false, animated);
  // Paired with the call passing false in viewDidDisappear; keep both, or the swipe-back setting
  // outlasts the time the home screen is shown.
  AppDelegate::holdRootSwipeBack(*this, true);
}

void HomeViewController::viewWillDisappear(bool animated) { forwardAppearance(false, true, animated); }

void HomeViewController::viewDidDisappear(bool animated) {
  forwardAppearance(false, false, animated);
  AppDelegate::holdRootSwipeBack(*this, false);
}

// The "will" methods begin a child's transition and the "did" methods end it, so each begin needs
// its matching end. showTab takes the old tab out before it adds another, so the loop normally
// meets a single child.
void HomeViewController::forwardAppearance(bool appearing, bool begin, bool animated) {
  for (const uikit::UIViewControllerPtr& child : childViewControllers()) {
    if (begin) {
      child->beginAppearanceTransition(appearing, animated);
    } else {
      child->endAppearanceTransition();
    }
  }
}

unsigned long HomeViewController::supportedInterfaceOrientations() const {
  return uikit::UIInterfaceOrientationMaskPortrait;
}

void HomeViewController::customSegmentedControlAndSelectedIndexAndIsAutoClicked(CustomSegmentedControl&, int index,
                                                                               bool) {
  // A false answer from the login check stops the selection: the current tab stays in the
  // container, and after kResetTabDelay the bar is sent back to the live-list tab.
  if (index == kProfileTab && !UserManager::sharedInstance()->handleWhenIsNotLoginIn()) {
    after(kResetTabDelay, [this] { delayToResetTabBarToIndexZero(); });
    return;
  }
  showTab(index);
}

// Takes out the tab parented here, then adds the one at `index`. The removal comes before the
// range check, so an index outside the array leaves the container empty; without an app delegate
// nothing changes.
void HomeViewController::showTab(int index) {
  const auto delegate = AppDelegate::current();
  if (!delegate) return;
  for (const uikit::UIViewPtr& subview : containerView->subviews()) subview->removeFromSuperview();
  for (const uikit::UIViewControllerPtr& tab : delegate->homeTabBarControllersArray) {
    if (tab->parentViewController().get() != this) continue;
    // forwardAppearance reports only changes of the whole container, so a tab swapped out while
    // the home is on screen, or coming onto it, must be told here that it disappears.
    if (isAppeared() || isAppearing()) {
      tab->beginAppearanceTransition(false, false);
      tab->endAppearanceTransition();
    }
    tab->removeFromParentViewController();
  }
  if (index < 0 || index >= static_cast<int>(delegate->homeTabBarControllersArray.size())) return;
  const uikit::UIViewControllerPtr& tab = delegate->homeTabBarControllersArray[static_cast<std::size_t>(index)];
  // The containment order matters: the tab becomes a child first, its view joins the container
  // next, and didMoveToParentViewController closes the change.
  addChildViewController(tab);
  const uikit::CGRect frame{{0, 0}, containerView->bounds().size};
  if (tab->view()->frame() != frame) tab->view()->setFrame(frame);
  containerView->addSubview(tab->view());
  tab->didMoveToParentViewController(this);
  // If the home is neither appeared nor appearing, the tab is told nothing now; as a child, it
  // gets both calls from forwardAppearance when the home next appears.
  if (isAppeared()) {
    tab->beginAppearanceTransition(true, false);
    tab->endAppearanceTransition();
  } else if (isAppearing()) {
    // Chosen while the home slides back in: the tab appears with it, and the
    // home's viewDidAppear completes the tab's appearance.
    tab->beginAppearanceTransition(true, false);
  }
}

void HomeViewController::customSegmentedControlAndRepeatSelectedIndex(CustomSegmentedControl&, int index) {
  const auto delegate = AppDelegate::current();
  if (index != kLiveListTab || !delegate || delegate->homeTabBarControllersArray.empty()) return;
  // The first entry comes from PlaceholderScreen::instantiate as a general controller, so the cast
  // checks that it really is an IndexVC before asking it to reload.
  if (auto* liveList = dynamic_cast<IndexVC*>(delegate->homeTabBarControllersArray.front().get())) {
    liveList->handleWhenHomeBottomTabBarRepeatClick();
  }
}

void HomeViewController::delayToResetTabBarToIndexZero() { autoClickedTheTabWithIndex(kLiveListTab); }

void HomeViewController::autoClickedTheTabWithIndex(std::int32_t index) {
  if (tabBar) tabBar->autoClickedTheTabWithIndex(index);
}

// Camera and location are read at once, while the microphone's answer arrives through a handler,
// so the result is put together there. With camera and microphone granted but location missing,
// `completion` gets (false, true, true, false). An empty `completion` is ignored.
void HomeViewController::checkTheAuthorization(AuthorizationBlock completion) {
  const bool camera = AuthorizationFun::getCameraAuthorizationIsAuthorized();
  const bool location = AuthorizationFun::getLocationAuthorizationIsAuthorized();
  AuthorizationFun::getAudioAuthorizationIsAuthorizedWithCompletionHandler(
      [completion = std::move(completion), camera, location](bool audio) {
        if (!completion) return;
        const bool all = camera && audio && location;
        completion(all, camera, audio, location);
      });
}

void HomeViewController::startLive() {
  if (!UserManager::sharedInstance()->handleWhenIsNotLoginIn()) return;
  checkTheAuthorization(whileAlive([this](bool all, bool camera, bool audio, bool location) {
    if (all) return goToVC::sharedInstance()->goToPreviewLiveVC();
    // The prompt is created the first time a permission is missing and reused afterwards.
    if (!authorizationView) authorizationView = AuthorizationView::create();
    authorizationView->showWithCameraIs(view(), camera, audio, location);
  }));
}

void HomeViewController::checkLiveStatus() {
  // Without a legal login no request is sent. A failed request, or a reply whose is_live flag is
  // not set, ends the check with nothing shown.
  if (!UserManager::sharedInstance()->isLegalLogin()) return;
  AuthorizeURL::sharedInstance().startWithM(
      kLiveModule, kLiveStatusAction, foundation::Value(), false, false, false, false,
      whileAlive([this](const auto&, const foundation::Value& reply, bool success, const auto&) {
        if (!success || !ValueReading::flag(reply, kIsLiveKey)) return;
        resumeOrClose(reply);
      }),
      RequestOwner::app());
}

// The callbacks hold a copy of the reply and a weak reference to the view, not the controller, so
// the person's answer can be handled without it. If a permission is missing, the question is
// skipped and the broadcast is ended on the server.
void HomeViewController::resumeOrClose(const foundation::Value& reply) {
  checkTheAuthorization([reply, home = std::weak_ptr<uikit::UIView>(view())](bool all, bool, bool, bool) {
    if (!all) return closeLiveOnServer();
    BlockAlertView::show(home.lock(), kResumeTitle, "", kResumeNo, {kResumeYes}, [reply](long index) {
      // Index 0 stands for kResumeNo and ends the broadcast; any other index continues it with the
      // live object built from the reply.
      if (index == 0) return closeLiveOnServer();
      goToVC::sharedInstance()->goToLiveVideoVCWittLiveInfoDic(LiveObj::convertToLiveObjWithDict(reply, true), true);
    });
  });
}

void HomeViewController::closeLiveOnServer() {
  // Sent with no reply handler, so nothing in this class waits for the outcome.
  AuthorizeURL::sharedInstance().startWithM(kLiveModule, kCloseLiveAction, foundation::Value(), false, false, false,
                                            false, nullptr, RequestOwner::app());
}
