// The interface following the device as it turns.
#include <utility>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

namespace uikit {
namespace {

// The interface orientation a device orientation asks for; Unknown for
// one that turns nothing. The interface's left is the device's right.
UIInterfaceOrientation interfaceFor(UIDeviceOrientation orientation) {
  // The default case serves both callers: deviceDidTurn stops at Unknown, while
  // settleInterfaceOrientation falls back to kSettleOrder.
  switch (orientation) {
    case UIDeviceOrientation::Portrait:
      return UIInterfaceOrientation::Portrait;
    case UIDeviceOrientation::PortraitUpsideDown:
      return UIInterfaceOrientation::PortraitUpsideDown;
    case UIDeviceOrientation::LandscapeLeft:
      return UIInterfaceOrientation::LandscapeRight;
    case UIDeviceOrientation::LandscapeRight:
      return UIInterfaceOrientation::LandscapeLeft;
    default:
      return UIInterfaceOrientation::Unknown;
  }
}

bool isLandscape(UIInterfaceOrientation orientation) {
  return orientation == UIInterfaceOrientation::LandscapeLeft || orientation == UIInterfaceOrientation::LandscapeRight;
}

// One bit per orientation, placed at the enum's numeric value, to be tested against a supported
// mask: a value of 3 gives 1 << 3 = 8.
unsigned long maskOf(UIInterfaceOrientation orientation) { return 1UL << static_cast<unsigned>(orientation); }

// Where a screen that cannot stand as the interface does turns to, in turn.
constexpr UIInterfaceOrientation kSettleOrder[] = {UIInterfaceOrientation::Portrait,
                                                   UIInterfaceOrientation::LandscapeRight,
                                                   UIInterfaceOrientation::LandscapeLeft,
                                                   UIInterfaceOrientation::PortraitUpsideDown};

// Goes depth first, so a controller hears of the turn before its children do.
void tellTurn(UIViewController& controller, UIInterfaceOrientation orientation) {
  controller.willAnimateRotationToInterfaceOrientation(orientation, UIApplication::kRotationSeconds);
  for (const auto& child : controller.childViewControllers()) tellTurn(*child, orientation);
}

}  // namespace

// Follows the chain of presentations from the root to its end. The result is null without a key
// window or a root controller, so callers have to check it.
UIViewControllerPtr UIApplication::topController() const {
  const auto window = keyWindow();
  UIViewControllerPtr top = window ? window->rootViewController() : nullptr;
  for (auto over = top ? top->presentedOverIt() : nullptr; over; over = over->presentedOverIt()) top = over;
  return top;
}

// Both the controller and the application must allow an orientation for its bit to survive. With
// no delegate, a controller that allows portrait and upside down is left with portrait alone.
// Masks with nothing in common give 0.
unsigned long UIApplication::supportedOrientations(const UIViewController& top, UIWindow* window) {
  return top.supportedInterfaceOrientations() &
         (delegate_ ? delegate_->applicationSupportedInterfaceOrientationsForWindow(*this, window)
                    : UIInterfaceOrientationMaskAllButUpsideDown);
}

void UIApplication::deviceDidTurn(UIDeviceOrientation orientation) {
  const UIInterfaceOrientation wanted = interfaceFor(orientation);
  if (wanted == UIInterfaceOrientation::Unknown || wanted == interfaceOrientation_) return;
  const auto window = keyWindow();
  const auto top = topController();
  if (!window || !top) return;
  const unsigned long supported = supportedOrientations(*top, window.get());
  // An interface standing in an orientation that is no longer supported may turn even when the
  // controller refuses to autorotate.
  const bool standsWrong = (supported & maskOf(interfaceOrientation_)) == 0;
  if (!top->shouldAutorotate() && !standsWrong) return;
  // This holds even when the interface stands wrong: a turn of the device never leads to an
  // unsupported orientation.
  if ((supported & maskOf(wanted)) == 0) return;
  turnInterface(wanted, *window, *top);
}

// An empty mask answers false, since there would be no orientation to turn to.
bool UIApplication::standsTurnedFor(const UIViewController& screen) {
  const auto window = keyWindow();
  const unsigned long supported = supportedOrientations(screen, window.get());
  return supported != 0 && (supported & maskOf(interfaceOrientation_)) == 0;
}

// Turns only when the present orientation is unsupported, and does not ask shouldAutorotate. The
// device's own orientation is preferred if supported. For a screen that allows only the two
// landscapes on a device held in portrait, the mask test fails, the loop passes over Portrait and
// LandscapeRight is taken.
void UIApplication::settleInterfaceOrientation() {
  const auto window = keyWindow();
  const auto top = topController();
  if (!window || !top || !standsTurnedFor(*top)) return;
  const unsigned long supported = supportedOrientations(*top, window.get());
  UIInterfaceOrientation wanted = interfaceFor(UIDevice::currentDevice().orientation());
  if (wanted == UIInterfaceOrientation::Unknown || (supported & maskOf(wanted)) == 0) {
    // Stands only if the mask holds none of the four candidates.
    wanted = UIInterfaceOrientation::Portrait;
    for (const auto candidate : kSettleOrder) {
      if ((supported & maskOf(candidate)) != 0) {
        wanted = candidate;
        break;
      }
    }
  }
  turnInterface(wanted, *window, *top);
}

void UIApplication::turnInterface(UIInterfaceOrientation wanted, UIWindow& window, UIViewController& top) {
  const UIInterfaceOrientation was = interfaceOrientation_;
  // Set first: views laid out as the window turns ask which way it stands.
  interfaceOrientation_ = wanted;
  // The screen's bounds follow the interface, as on systems since 8.
  if (isLandscape(wanted) != isLandscape(was)) {
    // Runs only when portrait and landscape change places, so 320 by 480 becomes 480 by 320. A
    // half turn leaves the bounds alone.
    UIScreen& screen = UIScreen::mainScreen();
    CGRect bounds = screen.bounds();
    std::swap(bounds.size.width, bounds.size.height);
    screen.setBounds(bounds);
    window.setFrame(bounds);
    // The root's view and the presented ones fill the turned window.
    for (auto c = window.rootViewController(); c; c = c->presentedOverIt()) {
      // Asking isViewLoaded first keeps the turn from reaching for a view that is not there yet.
      // Views nested in another view are left to their parent.
      if (c->isViewLoaded() && c->view()->superview().get() == &window) c->view()->setFrame(window.bounds());
    }
  }
  // Told last, when the orientation, the screen's bounds and the window's frame already have their
  // new values. The controllers that top is presented over are not told from here.
  tellTurn(top, wanted);
}

void UIApplication::endIgnoringInteractionEvents() {
  // A surplus call leaves the count at zero instead of taking it below.
  if (ignoringInteractionEvents_ > 0) --ignoringInteractionEvents_;
}

void UIViewController::attemptRotationToDeviceOrientation() {
  // Passes the same checks as a real turn, so nothing happens if the interface already stands as
  // the device does.
  UIApplication::sharedApplication().deviceDidTurn(UIDevice::currentDevice().orientation());
}

}  // namespace uikit
