/*
 * Keeps account of the requests sent to a page and judges each frame that comes back against it. A
 * request recorded by sent() waits in open_ until a matching reply removes it from the front, so
 * replies must come in sending order. received() returns nothing for a frame that keeps the rules,
 * and otherwise a text naming the breach.
 */
#include "platform/services/webview/engine/WebPageChannelRules.h"

#include <algorithm>

namespace services {

void WebPageChannelRules::sent(const WebPageFrame& frame, double now) {
  WebPageHeader header;
  if (!isRequest(frame.kind) || !WebPageReader(frame).header(header)) return;
  // Only a request with none ahead starts its time here: with two sent at 1 and 2 and the first
  // answered at 5, the second counts from 5.
  if (open_.empty()) headSince_ = now;
  open_.push_back({frame.kind, header});
  // Picture asks add up over later requests until the next Load is sent.
  if (frame.kind == WebPageKind::Load) pictureAsks_ = 0;
}

void WebPageChannelRules::delivered(const WebPageFrame& frame) {
  std::uint32_t answered = 0;
  if (frame.kind != WebPageKind::BridgeAnswer || !WebPageReader(frame).u32(answered)) return;
  const auto call = std::find(unanswered_.begin(), unanswered_.end(), answered);
  // Erases one entry only, so a number called twice needs two answers.
  if (call != unanswered_.end()) unanswered_.erase(call);
}

std::optional<std::string> WebPageChannelRules::received(const WebPageFrame& frame, double now) {
  return isReply(frame.kind) ? receivedReply(frame, now) : receivedUnasked(frame);
}

std::optional<WebPageChannelRules::Busy> WebPageChannelRules::busy() const {
  if (open_.empty()) return std::nullopt;
  return Busy{open_.front().kind, headSince_, open_.front().header};
}

// A reply must answer the oldest request open, by kind and page.
std::optional<std::string> WebPageChannelRules::receivedReply(const WebPageFrame& frame, double now) {
  WebPageHeader header;
  if (open_.empty() || !WebPageReader(frame).header(header) || header.sequence != open_.front().header.sequence ||
      header.page != open_.front().header.page || !answers(open_.front().kind, frame.kind)) {
    return kBrokeProtocol;
  }
  open_.pop_front();
  headSince_ = now;
  return std::nullopt;
}

// The page speaks unasked only to ask for a picture or call the app, about
// the page whose request it works on, and only so much at a time.
std::optional<std::string> WebPageChannelRules::receivedUnasked(const WebPageFrame& frame) {
  WebPageReader reader(frame);
  std::uint32_t page = 0;
  // The empty test must come before front() is read.
  if ((frame.kind != WebPageKind::NeedPicture && frame.kind != WebPageKind::BridgeCall) || open_.empty() ||
      !reader.u32(page) || page != open_.front().header.page) {
    return kBrokeProtocol;
  }
  if (frame.kind == WebPageKind::NeedPicture) {
    pictureAsks_ += 1;
    if (pictureAsks_ > WebPageChannelBounds::kMostPictureAsks) return kAskedTooMuch;
    return std::nullopt;
  }
  std::uint32_t call = 0;
  if (!reader.u32(call)) return kBrokeProtocol;
  unanswered_.push_back(call);
  if (unanswered_.size() > static_cast<std::size_t>(WebPageChannelBounds::kMostUnansweredCalls)) return kAskedTooMuch;
  return std::nullopt;
}

}  // namespace services
