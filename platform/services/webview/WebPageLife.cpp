#include "platform/services/webview/WebPageLife.h"

#include <utility>

namespace services {

WebPageState WebPageLife::state() const {
  switch (phase_) {
    case Phase::Finishing:
      return WebPageState::Shown;
    case Phase::Fetching:
    case Phase::InProcess:
      return shown_ == Slot::Page ? WebPageState::ShownWhileLoading : WebPageState::Loading;
    case Phase::None:
      break;
  }
  switch (shown_) {
    case Slot::Page:
      return WebPageState::Shown;
    case Slot::SetAside:
      return WebPageState::SetAside;
    case Slot::Notice:
      return WebPageState::CannotShow;
    case Slot::None:
      break;
  }
  return WebPageState::NoPage;
}

WebPageStep WebPageLife::started(WebPageTarget target) {
  WebPageStep step;
  step.endLoad = fetchingOrInProcess();
  step.stopPictures = phase_ == Phase::Finishing;
  phase_ = Phase::Fetching;
  ++loadNumber_;
  loadTarget_ = std::move(target);
  return step;
}

void WebPageLife::laidOut() {
  shown_ = Slot::Page;
  phase_ = Phase::Finishing;
}

WebPageStep WebPageLife::pictured() {
  WebPageStep step;
  if (phase_ != Phase::Finishing) return step;
  phase_ = Phase::None;
  step.finish = true;
  return step;
}

WebPageStep WebPageLife::ceilingReached(const std::string& reason) {
  return phase_ == Phase::Finishing ? pictured() : failed(reason);
}

WebPageStep WebPageLife::stopped() {
  WebPageStep step;
  step.endLoad = fetchingOrInProcess();
  step.stopPictures = true;
  phase_ = Phase::None;
  return step;
}

WebPageStep WebPageLife::failed(const std::string& reason) {
  if (fetchingOrInProcess()) return endLoad(reason);
  WebPageStep step;
  if (phase_ != Phase::Finishing) return step;
  // The page's script failed once it was shown: the page stays.
  phase_ = Phase::None;
  step.failure = reason;
  return step;
}

WebPageStep WebPageLife::processEnded(Which which, const std::string& reason) {
  if (which == Which::Load) return phase_ == Phase::InProcess ? endLoad(reason) : WebPageStep{};
  WebPageStep step;
  if (shown_ != Slot::Page) return step;
  step.endShown = true;
  showNotice(step);
  // A load under way goes on, and shows its page in place of the notice.
  if (fetchingOrInProcess()) return step;
  phase_ = Phase::None;
  step.failure = reason;
  return step;
}

WebPageStep WebPageLife::givenUp(Which which, const WebPageTarget& shownTarget) {
  if (which == Which::Load) {
    if (phase_ != Phase::InProcess) return {};
    const bool pageShown = shown_ == Slot::Page;
    const WebPageTarget target = loadTarget_;
    WebPageStep step = endLoad(kSetAside);
    if (pageShown || !hidden_) return step;
    // Out of its window the view loads it afresh when back; on screen it
    // would stay blank, so it says the page cannot be shown.
    step.showNotice = false;
    shown_ = Slot::SetAside;
    setAside_ = target;
    return step;
  }
  WebPageStep step;
  if (shown_ != Slot::Page) return step;
  step.endShown = true;
  shown_ = Slot::SetAside;
  setAside_ = shownTarget;
  if (phase_ == Phase::Finishing) {
    phase_ = Phase::None;
    step.failure = kSetAside;
  }
  return step;
}

WebPageStep WebPageLife::back() {
  hidden_ = false;
  return drawAsked();
}

WebPageStep WebPageLife::drawAsked() {
  WebPageStep step;
  if (!hidden_ && shown_ == Slot::SetAside && phase_ == Phase::None) step.reload = setAside_;
  return step;
}

WebPageStep WebPageLife::endLoad(const std::string& reason) {
  WebPageStep step;
  step.endLoad = true;
  step.failure = reason;
  phase_ = Phase::None;
  if (shown_ != Slot::Page) showNotice(step);
  return step;
}

void WebPageLife::showNotice(WebPageStep& step) {
  shown_ = Slot::Notice;
  step.showNotice = true;
}

}  // namespace services
