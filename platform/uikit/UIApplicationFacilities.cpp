// The application's facilities beyond the life cycle: status bar, outside
// URLs, local notifications and background tasks on the clock.
#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"

namespace uikit {
namespace {

// The scheme of a URL in lower case; empty when it has none.
std::string schemeOf(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) {
    const bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    if (!allowed) return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

}  // namespace

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool) { statusBarStyle_ = style; }

void UIApplication::setStatusBarHidden(bool hidden, UIStatusBarAnimation) { statusBarHidden_ = hidden; }

void UIApplication::scheduleLocalNotification(const UILocalNotification& notification) {
  localNotifications_.push_back(notification);
}

bool UIApplication::canOpenURL(const std::string& url) const {
  const std::string scheme = schemeOf(url);
  return !scheme.empty() && openableSchemes_.count(scheme) > 0;
}

bool UIApplication::openURL(const std::string& url) {
  if (!canOpenURL(url)) return false;
  openedURLs_.push_back(url);
  return true;
}

unsigned long UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
  const unsigned long identifier = nextBackgroundTask_++;
  const bool firstInBackground = backgroundTasks_.empty() && state_ == UIApplicationState::Background;
  backgroundTasks_[identifier] = {std::move(handler)};
  // A task begun in the background with none running starts the count anew.
  if (firstInBackground) armBackgroundTasks();
  return identifier;
}

void UIApplication::endBackgroundTask(unsigned long identifier) { backgroundTasks_.erase(identifier); }

double UIApplication::backgroundTimeRemaining() const {
  if (state_ != UIApplicationState::Background) return std::numeric_limits<double>::max();
  if (backgroundTasks_.empty()) return 0;
  return std::max(0.0, backgroundDeadline_ - foundation::Clock::monotonic());
}

void UIApplication::armBackgroundTasks() {
  const unsigned long generation = ++backgroundGeneration_;
  backgroundDeadline_ = foundation::Clock::monotonic() + kBackgroundTaskSeconds;
  foundation::RunLoop::main().scheduleAt(backgroundDeadline_,
                                         [this, generation] { expireBackgroundTasks(generation); });
}

void UIApplication::expireBackgroundTasks(unsigned long generation) {
  if (generation != backgroundGeneration_) return;
  // Handlers may end their own tasks (or begin others): run each of the
  // tasks running now once, then drop what is left of them.
  std::vector<unsigned long> expiring;
  for (const auto& [identifier, task] : backgroundTasks_) expiring.push_back(identifier);
  for (unsigned long identifier : expiring) {
    auto it = backgroundTasks_.find(identifier);
    if (it == backgroundTasks_.end()) continue;
    const std::function<void()> handler = it->second.expirationHandler;
    if (handler) handler();
    backgroundTasks_.erase(identifier);
  }
}

}  // namespace uikit
