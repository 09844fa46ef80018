/*
 * Sorts incoming frames under one mutex, requests into a queue that handleNext() drains and a
 * bridge answer into a single slot that ask() empties, with the lock released whenever the engine
 * or outlet runs.
 */
#include "platform/services/webview/engine/WebPageInbox.h"

#include <utility>

namespace services {

WebPageInbox::WebPageInbox(Outlet& outlet, Answers answers) : outlet_(outlet), answers_(answers), engine_(*this) {}

WebPageInbox::~WebPageInbox() = default;

bool WebPageInbox::add(WebPageFrame frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (frame.kind == WebPageKind::BridgeAnswer) {
    std::uint32_t call = 0;
    std::optional<std::string> json = decodeBridgeAnswer(frame, call);
    if (!json) return false;
    // With no call awaited the empty optional equals no number, so a late answer is dropped yet
    // still counts as read.
    if (awaitedCall_ == call) answer_ = std::move(json);
  } else {
    requests_.push_back(std::move(frame));
  }
  changed_.notify_all();
  return true;
}

WebPageInbox::Step WebPageInbox::handleNext(bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait) changed_.wait(lock, [&] { return !requests_.empty(); });
  if (requests_.empty()) return Step::NoneQueued;
  const WebPageFrame frame = std::move(requests_.front());
  requests_.pop_front();
  // While handling, the engine may call ask() or requestWaiting(), which take this non-recursive
  // mutex again.
  lock.unlock();
  return engine_.handle(frame) ? Step::Handled : Step::Unreadable;
}

void WebPageInbox::send(WebPageFrame frame) { outlet_.send(std::move(frame)); }

bool WebPageInbox::requestWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !requests_.empty();
}

std::string WebPageInbox::ask(const WebPageBridgeCall& call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before sending: an answer given within the send reaches add() before send returns.
    awaitedCall_ = call.call;
    answer_.reset();
  }
  outlet_.send(encodeBridgeCall(call));
  std::unique_lock<std::mutex> lock(mutex_);
  if (answers_ == Answers::Awaited) changed_.wait(lock, [&] { return answer_.has_value(); });
  awaitedCall_.reset();
  return std::exchange(answer_, std::nullopt).value_or(std::string());
}

}  // namespace services
