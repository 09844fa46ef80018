/*
 * Builds and runs the prompt that collects the camera, microphone and location permissions before
 * a broadcast. create makes the view and setUp loads the panel, styles its buttons and connects
 * the taps; showWithCameraIs then sets the starting states and slides the panel in. Each tap
 * handler asks for its permission and, on a yes, marks the button through handleWithBtn and calls
 * handleTheAllAuthorization, which opens the preview once the three flags are true. Callbacks that
 * use the view are wrapped in whileAlive, because answers and animations can finish after the
 * prompt is gone.
 */
#include "Src/media/AuthorizationView.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "Src/core/goToVC.h"
#include "Src/media/AuthorizationFun.h"
#include "Src/ui/CLocationManager.h"
#include "Src/ui/UIViewTarenSize.h"
#include "platform/services/device/CLLocationManager.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"

namespace {

// The prompt's accent colour (RGB 255, 83, 83).
uikit::UIColorPtr accent() { return uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1); }

// Sizes in points. The buttons are centred in the panel, which leaves (280 - 200) / 2 = 40 on
// either side.
constexpr double kPanelWidth = 280;
constexpr double kPanelHeight = 300;
constexpr double kButtonWidth = 200;
constexpr double kButtonHeight = 40;

constexpr double kIconSide = 24;
constexpr double kIconToTitleGap = 8;

// A permission button: its icon at the icon's size, then its title, the two
// centred together in the pill.
class PermissionButton : public uikit::UIButton {
 public:
  using uikit::UIButton::UIButton;

  // Centres icon, gap and title as one block. In a 200 wide button with a title 84 wide, the block
  // takes 24 + 8 + 84 = 116, so the icon starts at 42 and the title at 74, leaving 42 on the
  // right.
  void layoutSubviews() override {
    const uikit::CGRect b = bounds();
    const double iconWidth = kIconSide + kIconToTitleGap;
    // The title gets at most the width left beside the icon, here 200 - 32 = 168. A longer title
    // then makes left 0 and not negative, so the icon stays inside the button.
    const double titleWidth = std::min(titleLabel()->sizeThatFits(b.size).width, b.size.width - iconWidth);
    const double left = (b.size.width - iconWidth - titleWidth) / 2;
    imageView()->setFrame({{left, (b.size.height - kIconSide) / 2}, {kIconSide, kIconSide}});
    titleLabel()->setFrame({{left + kIconSide + kIconToTitleGap, 0}, {titleWidth, b.size.height}});
  }
};

std::shared_ptr<uikit::UIButton> permissionButton(double top, const char* title) {
  auto button = std::make_shared<PermissionButton>(
      uikit::CGRect{{(kPanelWidth - kButtonWidth) / 2, top}, {kButtonWidth, kButtonHeight}});
  button->imageView()->setContentMode(uikit::UIViewContentMode::ScaleAspectFit);
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setNeedsLayout();  // the title's width places the icon
  return button;
}

// The panel: a title, the three permission buttons and a close button.
void registerNib() {
  // The builder is registered a single time, however many prompts are created; the builder itself
  // runs for the owner passed to it.
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<AuthorizationView>(AuthorizationView::kNibName, [](AuthorizationView& owner) {
      auto panel = std::make_shared<uikit::UIView>(uikit::CGRect{{0, 0}, {kPanelWidth, kPanelHeight}});
      panel->setBackgroundColor(uikit::UIColor::whiteColor());
      auto title = std::make_shared<uikit::UILabel>(uikit::CGRect{{0, 30}, {kPanelWidth, 24}});
      title->setText("开启直播需要以下权限");
      title->setTextAlignment(uikit::NSTextAlignment::Center);
      panel->addSubview(title);
      auto camera = permissionButton(84, "允许访问相机");
      auto audio = permissionButton(144, "允许访问麦克风");
      auto location = permissionButton(204, "允许访问位置");
      auto close = std::make_shared<uikit::UIButton>(uikit::CGRect{{kPanelWidth - 44, 0}, {44, 44}});
      close->setTitle("×", uikit::UIControlStateNormal);
      close->setTitleColor(uikit::UIColor::grayColor(), uikit::UIControlStateNormal);
      // The panel's subview list is what keeps the buttons alive: the owner's button members are
      // weak, and these local pointers end with the builder.
      for (const auto& button : {camera, audio, location, close}) panel->addSubview(button);
      owner.customView = panel;
      owner.cameraBtn = camera;
      owner.audioBtn = audio;
      owner.locationBtn = location;
      owner.closeBtn = close;
      return std::vector<uikit::UIViewPtr>{panel};
    });
  });
}

}  // namespace

std::shared_ptr<AuthorizationView> AuthorizationView::create() {
  // Set up in a second step because shared ownership of the view begins only when make_shared has
  // returned. A view made with the constructor alone has no panel and no tap handlers.
  auto view = std::make_shared<AuthorizationView>();
  view->setUp();
  return view;
}

AuthorizationView::AuthorizationView() : uikit::UIView(uikit::UIScreen::mainScreen().bounds()) {}

void AuthorizationView::setUp() {
  // Must come before the load, which looks the builder up by its name.
  registerNib();
  uikit::UINib::loadNibNamed(kNibName, *this);
  if (!customView) return;
  // Only the horizontal place is fixed here, for example (375 - 280) * 0.5 = 47.5 on a screen 375
  // wide; the vertical place belongs to the show and hide animations.
  TarenSize::setLeft(*customView, (TarenSize::width(*this) - TarenSize::width(*customView)) * 0.5);
  customView->setClipsToBounds(true);
  customView->layer()->setCornerRadius(kPanelCornerRadius);
  for (const auto& weak : {cameraBtn, audioBtn, locationBtn}) {
    if (const auto button = weak.lock()) {
      button->layer()->setCornerRadius(kButtonCornerRadius);
      button->layer()->setBorderWidth(kButtonBorderWidth);
      button->layer()->setBorderColor(accent());
    }
  }
  // Pairs each button with its handler, so one loop connects them all. A new button needs a row
  // here as well as an outlet filled in by the builder.
  const std::pair<std::weak_ptr<uikit::UIButton>, void (AuthorizationView::*)()> actions[] = {
      {cameraBtn, &AuthorizationView::handleCamera},
      {audioBtn, &AuthorizationView::handleAudio},
      {locationBtn, &AuthorizationView::handleLocation},
      {closeBtn, &AuthorizationView::close}};
  for (const auto& [weak, handler] : actions) {
    if (const auto button = weak.lock()) {
      // The lambda copies the member pointer, so each button keeps its own handler after the loop
      // has moved on.
      button->addTarget(this, whileAlive([this, action = handler](uikit::UIControl&) { (this->*action)(); }),
                        uikit::UIControlEventTouchUpInside);
    }
  }
  // Starts transparent so that the dimming can fade in together with the panel.
  setBackgroundColor(uikit::UIColor::clearColor());
  addSubview(customView);
}

void AuthorizationView::showWithCameraIs(const uikit::UIViewPtr& over, bool camera, bool audio, bool location) {
  if (!over) return;
  over->addSubview(shared_from_this());
  // The states are set before the slide begins, so the panel comes into view with the right icons
  // and colours.
  handleWithBtn(cameraBtn.lock(), camera);
  handleWithBtn(audioBtn.lock(), audio);
  handleWithBtn(locationBtn.lock(), location);
  if (!customView) return;
  const double screenHeight = uikit::UIScreen::mainScreen().bounds().size.height;
  // Places the panel just below the visible area as the animation's starting point. On a screen
  // 667 high it moves from 667 up to (667 - 300) * 0.5 = 183.5.
  TarenSize::setTop(*customView, screenHeight);
  uikit::UIView::animateWithDuration(
      kShowSeconds, 0, kShowDamping, kShowVelocity, uikit::UIViewAnimationOptionCurveEaseInOut, whileAlive([this] {
        setBackgroundColor(uikit::UIColor::colorWithWhite(0, kDimmingAlpha));
        TarenSize::setTop(*customView, (TarenSize::height(*this) - TarenSize::height(*customView)) * 0.5);
      }),
      nullptr);
}

// Finds the permission by comparing the button with the three outlets, records the flag, then
// styles it: white on the accent colour with a tick when granted, accent on white with the
// permission's own icon when not. The flags that handleTheAllAuthorization reads are written here,
// so a state change has to go through this method.
void AuthorizationView::handleWithBtn(const std::shared_ptr<uikit::UIButton>& btn, bool isAuthorization) {
  if (!btn) return;
  const char* image = kTickImage;
  if (btn == cameraBtn.lock()) {
    isCameraAuthorization = isAuthorization;
    image = kCameraImage;
  } else if (btn == audioBtn.lock()) {
    isAudioAuthorization = isAuthorization;
    image = kAudioImage;
  } else if (btn == locationBtn.lock()) {
    isLocationAuthorization = isAuthorization;
    image = kLocationImage;
  }
  btn->setBackgroundColor(isAuthorization ? accent() : uikit::UIColor::whiteColor());
  btn->setTitleColor(isAuthorization ? uikit::UIColor::whiteColor() : accent(), uikit::UIControlStateNormal);
  if (isAuthorization) {
    btn->setImage(uikit::UIImage::imageNamed(kTickImage), uikit::UIControlStateNormal);
  } else if (image != kTickImage) {
    btn->setImage(uikit::UIImage::imageNamed(image), uikit::UIControlStateNormal);
  }
}

// A granted button ignores further taps. When access was refused earlier,
// requestCameraAccessWithCompletionHandler shows its own alert and this callback does not run, so
// the button stays as it is.
void AuthorizationView::handleCamera() {
  if (isCameraAuthorization) return;
  AuthorizationFun::requestCameraAccessWithCompletionHandler(shared_from_this(), whileAlive([this](bool granted) {
    if (!granted) return;
    handleWithBtn(cameraBtn.lock(), true);
    handleTheAllAuthorization();
  }));
}

void AuthorizationView::handleAudio() {
  if (isAudioAuthorization) return;
  AuthorizationFun::getAudioAuthorizationIsAuthorizedWithCompletionHandler(whileAlive([this](bool granted) {
    // Unlike the camera request, the audio request shows nothing itself on a refusal, so the alert
    // or toast is raised here, also right after the user's first no.
    if (!granted) return AuthorizationFun::handleWhenNoAudioAuthorization(shared_from_this());
    handleWithBtn(audioBtn.lock(), true);
    handleTheAllAuthorization();
  }));
}

void AuthorizationView::handleLocation() {
  using services::CLAuthorizationStatus;
  if (isLocationAuthorization) return;
  // Shared by the branch that finds the permission already given and the one that asks for it, so
  // both update the button and test for completion alike.
  const auto grantedLocation = whileAlive([this](bool granted) {
    if (!granted) return;
    handleWithBtn(locationBtn.lock(), true);
    handleTheAllAuthorization();
  });
  switch (services::CLLocationManager::authorizationStatus()) {
    case CLAuthorizationStatus::AuthorizedAlways:
    case CLAuthorizationStatus::AuthorizedWhenInUse:
      // Granted meanwhile (in the settings): shown as granted.
      return grantedLocation(AuthorizationFun::getLocationAuthorizationIsAuthorized());
    case CLAuthorizationStatus::NotDetermined:
      return CLocationManager::sharedInstance()->requestLocationAccessWithCompletionHandler(grantedLocation);
    case CLAuthorizationStatus::Restricted:
    case CLAuthorizationStatus::Denied:
      return AuthorizationFun::handleWhenNoLocationAuthorization(shared_from_this(), whileAlive([this](bool goneToSettings) {
        // The prompt closes only when the user leaves for the settings; after a cancel it stays up
        // and the other buttons can still be used.
        if (goneToSettings) hide();
      }));
  }
}

void AuthorizationView::handleTheAllAuthorization() {
  // Called after each grant, in whatever order they come; the first two calls normally end here.
  // Permissions passed as granted to showWithCameraIs count too, so a single tap can be enough.
  if (!isCameraAuthorization || !isAudioAuthorization || !isLocationAuthorization) return;
  goToVC::sharedInstance()->goToPreviewLiveVC();
  hide();
}

void AuthorizationView::hide() {
  if (!customView) return;
  // Runs the entrance backwards, to below the screen's lower edge and a clear background. The view
  // is removed in the completion, because removing it at once would cut the slide off.
  uikit::UIView::animateWithDuration(kHideSeconds, 0, uikit::UIViewAnimationOptionCurveEaseInOut, whileAlive([this] {
                                       TarenSize::setTop(*customView,
                                                         uikit::UIScreen::mainScreen().bounds().size.height);
                                       setBackgroundColor(uikit::UIColor::clearColor());
                                     }),
                                     whileAlive([this](bool) { removeFromSuperview(); }));
}
