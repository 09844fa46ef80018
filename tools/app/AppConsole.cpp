#include "tools/app/AppConsole.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/ViewDescription.h"
#include "tools/app/HeapInUse.h"
#include "tools/app/OutsideApps.h"

namespace {

using uikit::UIViewPtr;

// Below this alpha a view counts as not shown.
constexpr double kShownAlpha = 0.01;
// How much of a view's width and of its height must be seen for a person to
// read it (a line of small text), in points; a smaller view is seen whole.
constexpr double kReadableSide = 10;
// A "~" before a text asks for a part of a text.
constexpr char kPartMark = '~';
// Share of a list's height one scroll-to step moves, so rows of one page
// show again on the next.
constexpr double kScrollPageShare = 0.8;
// Most pages scroll-to turns before it gives up on a list.
constexpr int kMostScrollPages = 200;

// The login screen's own texts.
constexpr const char* kMobileField = "请输入手机号";
constexpr const char* kCodeField = "请输入验证码";
constexpr const char* kSendCode = "获取验证码";
constexpr const char* kLogin = "登录";
// The send button while it counts down to the next request.
constexpr const char* kCountdownMark = "~等待(";
// Why a touch or a turn did not come: the screens never stopped changing.
constexpr const char* kStillChanging = "a screen is still coming or going";

constexpr const char* kVerbs =
    "tap, tap-at, type, clear, return, wait, wait-gone, screen, drag, scroll-to, back, alert, push, open, background, "
    "foreground, shake, rotate, login, focus, pick, answer, shot, show, memory, quit";

std::shared_ptr<uikit::UIWindow> keyWindow() { return uikit::UIApplication::sharedApplication().keyWindow(); }

bool matches(const std::string& shown, const std::string& wanted) {
  if (!wanted.empty() && wanted.front() == kPartMark) return shown.find(wanted.substr(1)) != std::string::npos;
  return shown == wanted;
}

// The bounding box of `rect` (in `view`'s points) in the window's points.
uikit::CGRect inWindow(const uikit::UIView& view, const uikit::CGRect& rect, const uikit::UIWindow& window) {
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  for (const uikit::CGPoint corner :
       {rect.origin, uikit::CGPoint{rect.maxX(), rect.minY()}, uikit::CGPoint{rect.minX(), rect.maxY()},
        uikit::CGPoint{rect.maxX(), rect.maxY()}}) {
    const uikit::CGPoint p = view.convertPointToView(corner, &window);
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  return {{left, top}, {right - left, bottom - top}};
}

// Where `a` and `b` overlap; no width or height where they do not.
uikit::CGRect overlap(const uikit::CGRect& a, const uikit::CGRect& b) {
  const double left = std::max(a.minX(), b.minX());
  const double top = std::max(a.minY(), b.minY());
  return {{left, top},
          {std::max(0.0, std::min(a.maxX(), b.maxX()) - left), std::max(0.0, std::min(a.maxY(), b.maxY()) - top)}};
}

// The part of the window a person sees past the keyboard: all of it while
// the keyboard is down. The window fills the screen, so the keyboard's
// frame is in the window's points.
uikit::CGRect pastTheKeyboard(const uikit::UIWindow& window) {
  uikit::CGRect open = window.bounds();
  const auto& keyboard = uikit::SimulatedKeyboard::shared();
  if (keyboard.isVisible())
    open.size.height = std::max(0.0, std::min(open.maxY(), keyboard.frame().minY()) - open.minY());
  return open;
}

// The part of `view` a person sees, in the window's points: its bounds cut
// by the window, the keyboard and every view above it that clips (a list's
// header parked above its content has none); none when it or a view above
// it is hidden or transparent.
std::optional<uikit::CGRect> seenPart(const UIViewPtr& view, const uikit::UIWindow& window) {
  uikit::CGRect part = overlap(inWindow(*view, view->bounds(), window), pastTheKeyboard(window));
  for (const uikit::UIView* v = view.get(); v != nullptr; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() < kShownAlpha) return std::nullopt;
    if (v == &window) break;
    if (v != view.get() && v->clipsToBounds()) part = overlap(part, inWindow(*v, v->bounds(), window));
  }
  if (part.size.width <= 0 || part.size.height <= 0) return std::nullopt;
  return part;
}

// Shown: a part of it a person can read is seen, kReadableSide each way or
// the whole of a smaller view (a button squeezed to no width shows nothing;
// a chat row taller than the chat shows the part inside it).
bool isShown(const UIViewPtr& view, const uikit::UIWindow& window) {
  const std::optional<uikit::CGRect> part = seenPart(view, window);
  if (!part) return false;
  const uikit::CGRect whole = inWindow(*view, view->bounds(), window);
  return part->size.width >= std::min(whole.size.width, kReadableSide) &&
         part->size.height >= std::min(whole.size.height, kReadableSide);
}

// The shown views that `wanted` picks, front to back.
std::vector<UIViewPtr> shownViewsWhere(const std::function<bool(const UIViewPtr&)>& wanted) {
  std::vector<UIViewPtr> found;
  const auto window = keyWindow();
  if (!window) return found;
  window->layoutIfNeeded();
  std::function<void(const UIViewPtr&)> walk = [&](const UIViewPtr& view) {
    if (wanted(view) && isShown(view, *window)) found.push_back(view);
    for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) walk(*it);
  };
  walk(window);
  return found;
}

// Views showing a text, front to back.
std::vector<UIViewPtr> shownTextViews() {
  return shownViewsWhere([](const UIViewPtr& view) { return !view->describedText().empty(); });
}

// The shown text field whose placeholder is `placeholder`, empty or not.
std::shared_ptr<uikit::UITextField> shownField(const std::string& placeholder) {
  const auto window = keyWindow();
  if (!window) return nullptr;
  window->layoutIfNeeded();
  std::shared_ptr<uikit::UITextField> found;
  std::function<void(const UIViewPtr&)> walk = [&](const UIViewPtr& view) {
    auto field = std::dynamic_pointer_cast<uikit::UITextField>(view);
    if (field && field->placeholder() == placeholder && isShown(field, *window)) found = field;
    for (const auto& sub : view->subviews()) {
      if (!found) walk(sub);
    }
  };
  walk(window);
  return found;
}

// The text boxes a finger could tap to type, front to back.
std::vector<UIViewPtr> shownTextBoxes() {
  return shownViewsWhere([](const UIViewPtr& view) { return dynamic_cast<uikit::UIKeyInput*>(view.get()) != nullptr; });
}

bool showsText(const std::string& text) {
  for (const auto& view : shownTextViews()) {
    if (matches(view->describedText(), text)) return true;
  }
  for (const auto& alert : uikit::ButtonAlert::visibleAlerts()) {
    if (matches(alert->title(), text) || matches(alert->message(), text)) return true;
  }
  return false;
}

// The controller on top: the last one presented, else the root.
uikit::UIViewControllerPtr topPresented() {
  const auto window = keyWindow();
  uikit::UIViewControllerPtr top = window ? window->rootViewController() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

std::string topScreenName() {
  const auto window = keyWindow();
  const auto top = window ? uikit::ScreenRecorder::topScreen(*window) : nullptr;
  if (!top) return "(no screen)";
  const uikit::UIViewController& screen = *top;
  return uikit::className(typeid(screen));
}

// A finger lifted at `at` (window points) over `hit`, the view the window's
// hit test found there. A text view takes the focus from it as a control
// takes its own tap (touches reach only controls and gesture recognisers).
bool touch(const UIViewPtr& hit, const uikit::CGPoint& at) {
  if (dynamic_cast<uikit::UIKeyInput*>(hit.get()) && !dynamic_cast<uikit::UIControl*>(hit.get())) {
    hit->handleTap();
    return true;
  }
  return uikit::TouchDriver::tap(hit, keyWindow()->convertPointToView(at, hit.get()));
}

// `view` and its superviews, from the window down.
std::vector<UIViewPtr> lineOf(const UIViewPtr& view) {
  std::vector<UIViewPtr> line;
  for (UIViewPtr at = view; at; at = at->superview()) line.push_back(at);
  std::reverse(line.begin(), line.end());
  return line;
}

// True when `over` is drawn above `under`: where their lines part, its
// branch comes later among the shared superview's subviews.
bool drawnAbove(const UIViewPtr& over, const UIViewPtr& under) {
  const std::vector<UIViewPtr> a = lineOf(over);
  const std::vector<UIViewPtr> b = lineOf(under);
  const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (parted.first == a.begin() || parted.first == a.end() || parted.second == b.end()) return false;
  const auto& siblings = (*std::prev(parted.first))->subviews();
  return std::find(siblings.begin(), siblings.end(), *parted.first) >
         std::find(siblings.begin(), siblings.end(), *parted.second);
}

// Taps `view` where a finger on the middle of its seen part lands: on it,
// inside it, or on the cell or control that holds it; a text that takes no
// touches itself (a placeholder over a text view) passes the tap to what
// lies under it. False when none of it is seen (off the screen, under the
// keyboard), something else covers it (a view drawn over it, however clear)
// or it takes no touch (hidden, disabled): the console waits, as a person
// would, and never touches the cover in its place.
bool tapShown(const UIViewPtr& view) {
  const auto window = keyWindow();
  const std::optional<uikit::CGRect> part = seenPart(view, *window);
  if (!part) return false;
  const uikit::CGPoint at{part->midX(), part->midY()};
  const UIViewPtr hit = window->hitTest(at);
  if (!hit || hit == window) return false;
  const bool related = hit == view || hit->isDescendantOfView(view.get()) || view->isDescendantOfView(hit.get());
  if (!related && (view->isUserInteractionEnabled() || drawnAbove(hit, view))) return false;
  return touch(hit, at);
}

// True while a screen is coming or going: touches wait, as the phone takes
// none then.
bool screensChanging() { return uikit::UIApplication::sharedApplication().isIgnoringInteractionEvents(); }

// Why a touch at `at` (window points), where the window's hit test found
// `hit`, reaches nothing beneath, or "": the keyboard takes the touches on
// it, and an alert or action sheet on top takes every touch.
std::string coveredAt(const uikit::CGPoint& at, const UIViewPtr& hit) {
  if (!pastTheKeyboard(*keyWindow()).containsPoint(at)) return "the keyboard is up there and takes the touch";
  if (!std::dynamic_pointer_cast<uikit::ButtonAlert>(hit)) return {};
  return "an alert is up and takes the touch: answer it with alert BUTTON";
}

// The buttons of the alert on top, as "<a> <b>".
std::string buttonsOf(const uikit::ButtonAlert& alert) {
  std::string buttons;
  for (long i = 0; i < alert.numberOfButtons(); ++i) buttons += (i ? " <" : "<") + alert.buttonTitleAtIndex(i) + ">";
  return buttons;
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

// Numbers of a command's argument; false when a word is no number or the
// count is outside [least, most].
bool readNumbers(const std::string& text, std::size_t least, std::size_t most, std::vector<double>& numbers) {
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double number = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') return false;
    numbers.push_back(number);
  }
  return numbers.size() >= least && numbers.size() <= most;
}

// The lists a finger could scroll now, front to back: shown, scrolling on,
// with more content than room in some direction.
std::vector<std::shared_ptr<uikit::UIScrollView>> scrollableLists() {
  std::vector<std::shared_ptr<uikit::UIScrollView>> lists;
  const auto window = keyWindow();
  if (!window) return lists;
  std::function<void(const UIViewPtr&)> walk = [&](const UIViewPtr& view) {
    for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) walk(*it);
    auto list = std::dynamic_pointer_cast<uikit::UIScrollView>(view);
    if (!list || !list->isScrollEnabled() || !isShown(list, *window)) return;
    const uikit::CGSize room = list->bounds().size;
    if (list->contentSize().height > room.height || list->contentSize().width > room.width) lists.push_back(list);
  };
  walk(window);
  return lists;
}

// A view in `list` showing `text` (shown or scrolled away), or null.
UIViewPtr textIn(const UIViewPtr& list, const std::string& text) {
  if (matches(list->describedText(), text) && !list->isHidden()) return list;
  for (const auto& sub : list->subviews()) {
    if (sub->isHidden()) continue;
    if (auto found = textIn(sub, text)) return found;
  }
  return nullptr;
}

// Pages through `list`, from its top, until a view showing `text` lies in
// its content; then scrolls it fully into view. False when the list ends first.
bool scrollListTo(uikit::UIScrollView& list, const std::string& text) {
  const uikit::CGSize room = list.bounds().size;
  const bool across = list.contentSize().width > room.width && list.contentSize().height <= room.height;
  uikit::CGPoint offset{0, 0};
  for (int page = 0; page < kMostScrollPages; ++page) {
    list.setContentOffset(offset);
    foundation::RunLoop::main().runUntilIdle();
    list.layoutIfNeeded();
    if (const auto view = textIn(list.shared_from_this(), text)) {
      const uikit::CGRect b = view->bounds();
      const uikit::CGPoint origin = view->convertPointToView(b.origin, &list);
      list.scrollRectToVisible({origin, b.size}, false);
      foundation::RunLoop::main().runUntilIdle();
      return true;
    }
    const double end = across ? list.contentSize().width - room.width : list.contentSize().height - room.height;
    double& along = across ? offset.x : offset.y;
    if (along >= end) return false;
    along = std::min(end, along + (across ? room.width : room.height) * kScrollPageShare);
  }
  return false;
}

uikit::UIDeviceOrientation deviceOrientationNamed(const std::string& way) {
  if (way == "left") return uikit::UIDeviceOrientation::LandscapeLeft;
  if (way == "right") return uikit::UIDeviceOrientation::LandscapeRight;
  if (way == "portrait") return uikit::UIDeviceOrientation::Portrait;
  return uikit::UIDeviceOrientation::Unknown;
}

// Whether an interface standing `interface` stands as a phone held `device`
// (the interface's left is the device's right).
bool standsAs(uikit::UIInterfaceOrientation interface, uikit::UIDeviceOrientation device) {
  switch (device) {
    case uikit::UIDeviceOrientation::Portrait:
      return interface == uikit::UIInterfaceOrientation::Portrait;
    case uikit::UIDeviceOrientation::LandscapeLeft:
      return interface == uikit::UIInterfaceOrientation::LandscapeRight;
    case uikit::UIDeviceOrientation::LandscapeRight:
      return interface == uikit::UIInterfaceOrientation::LandscapeLeft;
    default:
      return false;
  }
}

}  // namespace

AppConsole::AppConsole(std::string shotFolder, double stepSeconds, TextMessageBox messages)
    : recorder_(std::move(shotFolder)), stepSeconds_(stepSeconds), messages_(std::move(messages)) {}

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
    text += " [alert " + alert->title() + " " + alert->message() + " " + buttonsOf(*alert) + "]";
  }
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

std::string AppConsole::execute(const std::string& line) {
  using Command = std::function<std::string(AppConsole&, const std::string&)>;
  // Commands that act leave a picture of what they did.
  struct Entry {
    Command run;
    bool acts;
  };
  static const std::map<std::string, Entry> commands = {
      {"tap", {&AppConsole::tap, true}},
      {"tap-at", {&AppConsole::tapAt, true}},
      {"type", {&AppConsole::type, true}},
      {"clear", {[](AppConsole& c, const std::string&) { return c.clear(); }, true}},
      {"return", {[](AppConsole& c, const std::string&) { return c.pressReturn(); }, true}},
      {"wait", {&AppConsole::waitForText, false}},
      {"wait-gone", {&AppConsole::waitGone, false}},
      {"screen", {&AppConsole::waitForScreen, false}},
      {"drag", {&AppConsole::drag, true}},
      {"scroll-to", {&AppConsole::scrollTo, true}},
      {"back", {[](AppConsole& c, const std::string&) { return c.back(); }, true}},
      {"alert", {&AppConsole::alert, true}},
      {"push", {&AppConsole::push, true}},
      {"open", {&AppConsole::open, true}},
      {"background", {[](AppConsole& c, const std::string&) { return c.background(); }, false}},
      {"foreground", {[](AppConsole& c, const std::string&) { return c.foreground(); }, true}},
      {"shake", {[](AppConsole& c, const std::string&) { return c.shake(); }, true}},
      {"rotate", {&AppConsole::rotate, true}},
      {"login", {&AppConsole::login, true}},
      {"focus", {&AppConsole::focus, true}},
      {"pick", {[](AppConsole& c, const std::string& n) { return c.outcome(outside::pick(n)); }, true}},
      {"answer", {[](AppConsole& c, const std::string& w) { return c.outcome(outside::answer(w)); }, true}},
  };
  const std::size_t space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (verb == "shot") return shot(argument);
  if (verb == "show") return ok();
  if (verb == "memory") return memory();
  if (verb == "quit") {
    done_ = true;
    return "ok bye";
  }
  const auto found = commands.find(verb);
  if (found == commands.end()) return fail("unknown command \"" + verb + "\" (" + kVerbs + ")");
  const std::string reply = found->second.run(*this, argument);
  captureIfChanged();
  if (found->second.acts) recorder_.capture(topScreenName() + "-" + verb);
  return reply;
}

std::string AppConsole::tap(const std::string& text) {
  const bool tapped = serveUntil([&] {
    if (screensChanging()) return false;
    if (answerAlert(text)) return true;
    for (const auto& view : shownTextViews()) {
      if (view->describedText() == text && tapShown(view)) return true;
    }
    return false;
  });
  return tapped ? ok() : fail("nothing showing \"" + text + "\" takes a tap");
}

std::string AppConsole::tapAt(const std::string& point) {
  std::vector<double> xy;
  if (!readNumbers(point, 2, 2, xy)) return fail("tap-at wants two numbers, X and Y");
  if (!settled()) return fail(kStillChanging);
  const uikit::CGPoint at{xy[0], xy[1]};
  const auto window = keyWindow();
  const uikit::CGRect w = window ? window->bounds() : uikit::CGRect{};
  if (!w.containsPoint(at)) return fail("the point " + point + " is off the screen");
  window->layoutIfNeeded();
  const UIViewPtr hit = window->hitTest(at);
  if (!hit || hit == window) return fail("nothing at " + point + " takes a tap");
  if (const std::string covered = coveredAt(at, hit); !covered.empty()) return fail(covered);
  touch(hit, at);
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::focus(const std::string& number) {
  std::vector<double> n;
  if (number.empty()) {
    n = {1};
  } else if (!readNumbers(number, 1, 1, n) || n[0] < 1) {
    return fail("focus wants a number, from 1");
  }
  if (!settled()) return fail(kStillChanging);
  const auto boxes = shownTextBoxes();
  if (boxes.empty()) return fail("no text box shows");
  if (!tapShown(boxes[static_cast<std::size_t>(n[0] - 1) % boxes.size()])) return fail("the text box is covered");
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::type(const std::string& text) {
  if (!uikit::SimulatedKeyboard::shared().type(text)) return fail("no text field has the focus");
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::clear() {
  auto* focused = uikit::UIResponder::current();
  auto* input = dynamic_cast<uikit::UIKeyInput*>(focused);
  const auto* field = dynamic_cast<const uikit::UIView*>(focused);
  if (!input || !field) return fail("no text field has the focus");
  // Deleted key by key, as a person empties it, so the app hears each edit.
  while (input->hasText()) {
    const std::string before = field->describedText();
    uikit::SimulatedKeyboard::shared().deleteBackward();
    if (field->describedText() == before) return fail("the field keeps its text");
  }
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::pressReturn() {
  if (!uikit::SimulatedKeyboard::shared().pressReturn()) return fail("no text field has the focus");
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::waitForText(const std::string& text) {
  return serveUntil([&] { return showsText(text); }) ? ok() : fail("\"" + text + "\" did not show");
}

std::string AppConsole::waitGone(const std::string& text) {
  return serveUntil([&] { return !showsText(text); }) ? ok() : fail("\"" + text + "\" still shows");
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

std::string AppConsole::drag(const std::string& points) {
  std::vector<double> n;
  if (!readNumbers(points, 4, 5, n)) return fail("drag wants X1 Y1 X2 Y2 and, if you like, SECONDS");
  const double seconds = n.size() == 5 ? n[4] : kDragSeconds;
  if (seconds <= 0) return fail("a drag takes some time: SECONDS must be above 0");
  const auto window = keyWindow();
  if (!window) return fail("no screen to drag on");
  if (!settled()) return fail(kStillChanging);
  const uikit::CGPoint from{n[0], n[1]};
  const uikit::CGPoint to{n[2], n[3]};
  if (!window->bounds().containsPoint(from) || !window->bounds().containsPoint(to)) {
    return fail("the drag leaves the screen");
  }
  window->layoutIfNeeded();
  const UIViewPtr hit = window->hitTest(from);
  if (!hit || hit == window) return fail("nothing where the drag starts takes a touch");
  if (const std::string covered = coveredAt(from, hit); !covered.empty()) return fail(covered);
  uikit::TouchDriver::pan(window, from, to, seconds);
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::scrollTo(const std::string& text) {
  if (text.empty()) return fail("scroll-to wants the text to bring into view");
  if (showsText(text)) return ok();
  const auto lists = scrollableLists();
  if (lists.empty()) return fail("no list on screen scrolls");
  for (const auto& list : lists) {
    if (scrollListTo(*list, text) && showsText(text)) return ok();
  }
  return fail("no list on screen shows \"" + text + "\"");
}

std::string AppConsole::memory() {
  // A screen coming or going, a view on its way (a heart flying up) and a
  // request on its way still hold what they take with them.
  if (!serveUntil([] {
        return !screensChanging() && uikit::CALayer::animationsUnderway() == 0 &&
               !uikit::UIApplication::sharedApplication().isNetworkActivityIndicatorVisible();
      })) {
    return fail("the app is still busy");
  }
  return "ok " + std::to_string(console::heapInUse()) + " bytes in use";
}

std::string AppConsole::back() {
  if (!uikit::ButtonAlert::visibleAlerts().empty()) return fail("an alert is up: answer it with alert BUTTON");
  if (!settled()) return fail(kStillChanging);
  const auto top = topPresented();
  auto navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(top);
  if (!navigation) return fail("the screen on top was presented over the others: tap its close button");
  if (navigation->viewControllers().size() < 2) return fail("the first screen has nothing to go back to");
  // A finger cannot swipe back while the screen is still sliding in: the
  // screen below allows the swipe only once it has fully disappeared.
  const auto shown = navigation->topViewController();
  if (!serveUntil([&] { return shown->isAppeared(); })) return fail("the screen on top is still sliding in");
  // A screen that just went may still be giving the swipe back: a finger
  // whose swipe does not take tries again while the step lasts.
  const auto swipe = navigation->interactivePopGestureRecognizer();
  if (!serveUntil([&] { return swipe->shouldBegin(); }) || !navigation->performInteractivePop()) {
    return fail("the screen on top refuses the back swipe");
  }
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::alert(const std::string& button) {
  const auto alerts = uikit::ButtonAlert::visibleAlerts();
  if (alerts.empty()) return fail("no alert or action sheet is showing");
  if (!answerAlert(button)) return fail("the alert has no button \"" + button + "\" (" + buttonsOf(*alerts.back()) + ")");
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::push(const std::string& json) {
  const foundation::JSONResult payload = foundation::JSONSerialization::JSONObjectWithData(json);
  if (!payload.ok() || !payload.value.isDictionary()) return fail("push wants a JSON object: " + payload.error);
  uikit::UIApplication::sharedApplication().openRemoteNotification(payload.value);
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::open(const std::string& url) {
  if (url.empty()) return fail("open wants a URL");
  auto& application = uikit::UIApplication::sharedApplication();
  // Opening a URL brings the app to the front first, as on the phone.
  application.enterForeground();
  foundation::Value options = foundation::Value::makeDictionary();
  options.setObject(kURLSourceApplication, uikit::UIApplicationOpenURLOptionsSourceApplicationKey);
  if (!application.openURL(url, options)) return fail("the app does not open " + url);
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::background() {
  auto& application = uikit::UIApplication::sharedApplication();
  if (application.applicationState() == uikit::UIApplicationState::Background) {
    return fail("the app is in the background already");
  }
  application.enterBackground();
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::foreground() {
  auto& application = uikit::UIApplication::sharedApplication();
  if (application.applicationState() != uikit::UIApplicationState::Background) {
    return fail("the app is in the foreground already");
  }
  application.enterForeground();
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::shake() {
  if (uikit::UIResponder::current() == nullptr) return fail("nothing on screen listens for a shake (no first responder)");
  uikit::UIResponder::deliverShake();
  foundation::RunLoop::main().runUntilIdle();
  return ok();
}

std::string AppConsole::rotate(const std::string& way) {
  const uikit::UIDeviceOrientation orientation = deviceOrientationNamed(way);
  if (orientation == uikit::UIDeviceOrientation::Unknown) return fail("rotate wants left, right or portrait");
  auto& device = uikit::UIDevice::currentDevice();
  if (device.orientation() == orientation) return fail("the phone stands " + way + " already");
  if (!settled()) return fail(kStillChanging);
  const auto& application = uikit::UIApplication::sharedApplication();
  const uikit::UIDeviceOrientation held = device.orientation();
  device.setOrientation(orientation);
  const auto standsAsThePhone = [&] { return standsAs(application.statusBarOrientation(), orientation); };
  // A screen may agree a moment later (the picture viewer turns only after
  // its first second); one that does not stays as it stands.
  if (standsAsThePhone() || serveFor(kTurnGraceSeconds, standsAsThePhone)) return ok();
  // The person turns the phone back as it stood, in line with the screen.
  device.setOrientation(held);
  foundation::RunLoop::main().runUntilIdle();
  return fail("the screen on top does not turn " + way);
}

std::string AppConsole::login(const std::string& mobile) {
  if (messages_.empty()) {
    return fail(std::string("login reads codes from the phone's text messages: set ") +
                TextMessageBox::kAddressVariable);
  }
  if (const std::string entered = enterMobile(mobile); !entered.empty()) return fail(entered);
  std::string code;
  if (const std::string read = readCode(mobile, code); !read.empty()) return fail(read);
  if (const std::string filled = fill(kCodeField, code); !filled.empty()) return fail(filled);
  if (const std::string reply = execute(std::string("tap ") + kLogin); reply.rfind("ok", 0) != 0) return reply;
  return serveUntil([] { return !shownField(kMobileField); }) ? ok()
                                                              : fail("the code " + code + " did not log " + mobile + " in");
}

// Types the number and asks for a code; answers "" once the app counts
// down to the next request (the server took it), else why not.
std::string AppConsole::enterMobile(const std::string& mobile) {
  if (!shownField(kMobileField)) return "no login screen is showing (open it first, as from the profile tab)";
  if (const std::string filled = fill(kMobileField, mobile); !filled.empty()) return filled;
  if (const std::string reply = execute(std::string("tap ") + kSendCode); reply.rfind("ok", 0) != 0) {
    return reply.substr(std::string("fail ").size());
  }
  if (!serveUntil([] { return showsText(kCountdownMark); })) return "the app did not send a code to " + mobile;
  return {};
}

// Focuses the field whose placeholder is `placeholder` and puts `text` in
// place of whatever it holds; answers "" or why not.
std::string AppConsole::fill(const std::string& placeholder, const std::string& text) {
  const bool focused = serveUntil([&] {
    const auto field = shownField(placeholder);
    return field && (field->isFirstResponder() || tapShown(field));
  });
  if (!focused) return "no field for \"" + placeholder + "\" takes a tap";
  recorder_.capture(topScreenName() + "-tap");
  for (const std::string& line : {std::string("clear"), "type " + text}) {
    const std::string reply = execute(line);
    if (reply.rfind("ok", 0) != 0) return reply.substr(std::string("fail ").size());
  }
  return {};
}

std::string AppConsole::readCode(const std::string& mobile, std::string& code) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stepSeconds_);
  std::string text;
  std::string why;
  while (true) {
    if (!messages_.newestTo(mobile, stepSeconds_, text, why)) return why;
    if (!text.empty()) break;
    if (std::chrono::steady_clock::now() >= deadline) return "no text message came to " + mobile;
    serveFor(kTextPollSeconds);
  }
  code = TextMessageBox::codeIn(text);
  return code.empty() ? "the text message to " + mobile + " holds no code: " + text : std::string();
}

void AppConsole::serveFor(double seconds) {
  serveFor(seconds, [] { return false; });
}

bool AppConsole::serveFor(double seconds, const std::function<bool()>& found) {
  return foundation::RunLoop::main().runUntil(
      [&] {
        captureIfChanged();
        return found();
      },
      seconds);
}

bool AppConsole::settled() {
  return serveUntil([] { return !screensChanging(); });
}

bool AppConsole::serveUntil(const std::function<bool()>& found) { return serveFor(stepSeconds_, found); }

std::string AppConsole::ok() const { return "ok " + describeScreen(); }

std::string AppConsole::fail(const std::string& why) const { return "fail " + why + " | " + describeScreen(); }
