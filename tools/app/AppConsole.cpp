#include "tools/app/AppConsole.h"

#include <functional>
#include <set>
#include <sstream>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/ViewDescription.h"

namespace {

using uikit::UIViewPtr;

// Below this alpha a view counts as not shown.
constexpr double kShownAlpha = 0.01;
// A "~" before a text asks for a part of a text.
constexpr char kPartMark = '~';

std::shared_ptr<uikit::UIWindow> keyWindow() { return uikit::UIApplication::sharedApplication().keyWindow(); }

// Shown: it and every view above it neither hidden nor transparent, and its
// centre inside the window and inside every view above it that clips (a
// list's header parked above its content is not).
bool isShown(const UIViewPtr& view, const uikit::UIWindow& window) {
  const uikit::CGRect b = view->bounds();
  const uikit::CGPoint centre{b.midX(), b.midY()};
  for (const uikit::UIView* v = view.get(); v != nullptr; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() < kShownAlpha) return false;
    const bool clips = v == &window || (v != view.get() && v->clipsToBounds());
    if (clips && !v->bounds().containsPoint(view->convertPointToView(centre, v))) return false;
    if (v == &window) break;
  }
  return true;
}

// Views showing a text, front to back.
std::vector<UIViewPtr> shownTextViews() {
  std::vector<UIViewPtr> found;
  const auto window = keyWindow();
  if (!window) return found;
  window->layoutIfNeeded();
  std::function<void(const UIViewPtr&)> walk = [&](const UIViewPtr& view) {
    if (!view->describedText().empty() && isShown(view, *window)) found.push_back(view);
    for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) walk(*it);
  };
  walk(window);
  return found;
}

bool matches(const std::string& shown, const std::string& wanted) {
  if (!wanted.empty() && wanted.front() == kPartMark) return shown.find(wanted.substr(1)) != std::string::npos;
  return shown == wanted;
}

std::string topScreenName() {
  const auto window = keyWindow();
  const auto top = window ? uikit::ScreenRecorder::topScreen(*window) : nullptr;
  if (!top) return "(no screen)";
  const uikit::UIViewController& screen = *top;
  return uikit::className(typeid(screen));
}

// Taps `view` where a finger on its centre lands: on it, inside it, or on
// the cell or control that holds it; a text that takes no touches itself (a
// placeholder over a text view) passes the tap to what lies under it. False
// when something else covers it or it takes no touch (hidden, disabled).
bool tapShown(const UIViewPtr& view) {
  const auto window = keyWindow();
  const uikit::CGRect b = view->bounds();
  const uikit::CGPoint centre = view->convertPointToView({b.midX(), b.midY()}, window.get());
  const UIViewPtr hit = window->hitTest(centre);
  if (!hit || hit == window) return false;
  const bool related = hit == view || hit->isDescendantOfView(view.get()) || view->isDescendantOfView(hit.get());
  if (!related && view->isUserInteractionEnabled()) return false;
  // A text view takes the focus from a tap as a control takes its own;
  // touches reach only gesture recognisers.
  if (dynamic_cast<uikit::UIKeyInput*>(hit.get()) && !dynamic_cast<uikit::UIControl*>(hit.get())) {
    hit->handleTap();
    return true;
  }
  return uikit::TouchDriver::tap(hit, window->convertPointToView(centre, hit.get()));
}

bool answerAlert(const std::string& button) {
  const auto alerts = uikit::ButtonAlert::visibleAlerts();
  if (alerts.empty()) return false;
  const auto& top = alerts.back();
  for (long i = 0; i < top->numberOfButtons(); ++i) {
    if (top->buttonTitleAtIndex(i) == button) return uikit::ButtonAlert::answer(button);
  }
  return false;
}

}  // namespace

AppConsole::AppConsole(std::string shotFolder, double stepSeconds)
    : recorder_(std::move(shotFolder)), stepSeconds_(stepSeconds) {}

std::string AppConsole::describeScreen() {
  std::string text = topScreenName() + ":";
  std::string last;
  for (const auto& view : shownTextViews()) {
    // A button and the label inside it show the same title once.
    if (view->describedText() == last) continue;
    last = view->describedText();
    text += " " + last + " |";
  }
  for (const auto& alert : uikit::ButtonAlert::visibleAlerts()) {
    text += " [alert " + alert->title() + " " + alert->message();
    for (long i = 0; i < alert->numberOfButtons(); ++i) text += " <" + alert->buttonTitleAtIndex(i) + ">";
    text += "]";
  }
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

std::string AppConsole::execute(const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
  std::string reply;
  if (verb == "tap") {
    reply = tap(argument);
  } else if (verb == "tap-at") {
    reply = tapAt(argument);
  } else if (verb == "type") {
    reply = type(argument);
  } else if (verb == "return") {
    reply = pressReturn();
  } else if (verb == "wait") {
    reply = waitForText(argument);
  } else if (verb == "screen") {
    reply = waitForScreen(argument);
  } else if (verb == "shot") {
    return shot(argument);
  } else if (verb == "show") {
    return ok();
  } else if (verb == "quit") {
    done_ = true;
    return "ok bye";
  } else {
    return fail("unknown command \"" + verb + "\" (tap, tap-at, type, return, wait, screen, shot, show, quit)");
  }
  captureIfChanged();
  // A step that acts leaves a picture of what it did.
  if (verb == "tap" || verb == "tap-at" || verb == "type" || verb == "return") recorder_.capture(topScreenName() + "-" + verb);
  return reply;
}

std::string AppConsole::tap(const std::string& text) {
  const bool tapped = serveUntil([&] {
    if (answerAlert(text)) return true;
    for (const auto& view : shownTextViews()) {
      if (view->describedText() == text && tapShown(view)) return true;
    }
    return false;
  });
  return tapped ? ok() : fail("nothing showing \"" + text + "\" takes a tap");
}

std::string AppConsole::tapAt(const std::string& point) {
  std::istringstream in(point);
  uikit::CGPoint at{};
  std::string rest;
  if (!(in >> at.x >> at.y) || (in >> rest)) return fail("tap-at wants two numbers, X and Y");
  const auto window = keyWindow();
  const uikit::CGRect w = window ? window->bounds() : uikit::CGRect{};
  if (!w.containsPoint(at)) return fail("the point " + point + " is off the screen");
  window->layoutIfNeeded();
  const UIViewPtr hit = window->hitTest(at);
  if (!hit || hit == window) return fail("nothing at " + point + " takes a tap");
  uikit::TouchDriver::tap(hit, window->convertPointToView(at, hit.get()));
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::type(const std::string& text) {
  if (!uikit::SimulatedKeyboard::shared().type(text)) return fail("no text field has the focus");
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::pressReturn() {
  if (!uikit::SimulatedKeyboard::shared().pressReturn()) return fail("no text field has the focus");
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::waitForText(const std::string& text) {
  const bool shown = serveUntil([&] {
    for (const auto& view : shownTextViews()) {
      if (matches(view->describedText(), text)) return true;
    }
    for (const auto& alert : uikit::ButtonAlert::visibleAlerts()) {
      if (matches(alert->title(), text) || matches(alert->message(), text)) return true;
    }
    return false;
  });
  return shown ? ok() : fail("\"" + text + "\" did not show");
}

std::string AppConsole::waitForScreen(const std::string& name) {
  const bool shown = serveUntil([&] { return matches(topScreenName(), name); });
  return shown ? ok() : fail("the screen " + name + " did not come");
}

std::string AppConsole::shot(const std::string& name) {
  const auto window = keyWindow();
  if (window) window->layoutIfNeeded();
  const std::string file = recorder_.capture(name.empty() ? topScreenName() : name);
  return file.empty() ? fail("no screen to draw") : "ok " + file;
}

bool AppConsole::serveUntil(const std::function<bool()>& found) {
  return foundation::RunLoop::main().runUntil(
      [&] {
        captureIfChanged();
        return found();
      },
      stepSeconds_);
}

std::string AppConsole::ok() const { return "ok " + describeScreen(); }

std::string AppConsole::fail(const std::string& why) const { return "fail " + why + " | " + describeScreen(); }
