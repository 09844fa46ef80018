/*
 * Keeps a record of the requests a page engine has open and of what it has asked the app, and
 * judges the engine's frames against it. sent() queues each request and a reply must match the
 * queue's head; an unasked frame must fit the last load, and the number of a call or navigation
 * stays listed until delivered() sees its answer reach the page. received() gives nullopt or the
 * reason to end the page.
 */
#include "platform/services/webview/wire/WebPageChannelRules.h"

#include <algorithm>

namespace services {

// The clock restarts only for an empty queue. With requests sent at 5 and 6 and the first reply at
// 9, the second counts as begun at 9.
void WebPageChannelRules::sent(const WebPageFrame& frame, double now) {
  WebPageHeader header;
  if (!isRequest(frame.kind) || !WebPageReader(frame).header(header)) return;
  if (open_.empty()) headSince_ = now;
  open_.push_back({frame.kind, header});
  // Set at the sending, not at the reply, so calls and navigations made during the load already
  // match.
  if (frame.kind == WebPageKind::Load) loaded_ = header.page;
}

namespace {

// Takes `number` off `outstanding`, if it is there.
void settle(std::vector<std::uint32_t>& outstanding, std::uint32_t number) {
  // Takes off the first match only: a number listed twice needs two answers.
  const auto found = std::find(outstanding.begin(), outstanding.end(), number);
  if (found != outstanding.end()) outstanding.erase(found);
}

}  // namespace

void WebPageChannelRules::delivered(const WebPageFrame& frame) {
  std::uint32_t answered = 0;
  if (!WebPageReader(frame).u32(answered)) return;
  if (frame.kind == WebPageKind::BridgeAnswer) settle(unanswered_, answered);
  if (frame.kind == WebPageKind::Decision) settle(undecided_, answered);
}

std::optional<std::string> WebPageChannelRules::received(const WebPageFrame& frame, double now) {
  return isReply(frame.kind) ? receivedReply(frame, now) : receivedUnasked(frame);
}

std::optional<WebPageChannelRules::Busy> WebPageChannelRules::busy() const {
  if (open_.empty()) return std::nullopt;
  return Busy{open_.front().kind, headSince_, open_.front().header};
}

// A reply must answer the oldest request open, by kind and page; a tap's
// says whether the focus takes typing.
std::optional<std::string> WebPageChannelRules::receivedReply(const WebPageFrame& frame, double now) {
  WebPageHeader header;
  // The empty test comes first, since front() needs an element.
  if (open_.empty() || !WebPageReader(frame).header(header) || header.sequence != open_.front().header.sequence ||
      header.page != open_.front().header.page || !answers(open_.front().kind, frame.kind) ||
      (open_.front().kind == WebPageKind::Tap && !decodeTapDone(frame, header))) {
    return kBrokeProtocol;
  }
  open_.pop_front();
  headSince_ = now;
  return std::nullopt;
}

// The page speaks unasked only once it was asked to load a page, and only
// so much at a time; it asks for no picture (WebKit fetches its own).
std::optional<std::string> WebPageChannelRules::receivedUnasked(const WebPageFrame& frame) {
  switch (frame.kind) {
    case WebPageKind::Cookies:
      return loaded_ ? std::nullopt : std::optional<std::string>(kBrokeProtocol);
    case WebPageKind::BridgeCall:
    case WebPageKind::Navigate:
    case WebPageKind::Committed:
      return receivedAboutPage(frame);
    default:
      return kBrokeProtocol;
  }
}

std::optional<std::string> WebPageChannelRules::receivedAboutPage(const WebPageFrame& frame) {
  WebPageReader reader(frame);
  std::uint32_t page = 0;
  // `loaded_` is tested before it is dereferenced.
  if (!loaded_ || !reader.u32(page) || page != *loaded_) return kBrokeProtocol;
  if (frame.kind == WebPageKind::Committed) return std::nullopt;
  std::uint32_t number = 0;
  if (!reader.u32(number)) return kBrokeProtocol;
  std::vector<std::uint32_t>& outstanding = frame.kind == WebPageKind::BridgeCall ? unanswered_ : undecided_;
  const int most = frame.kind == WebPageKind::BridgeCall ? WebPageChannelBounds::kMostUnansweredCalls
                                                         : WebPageChannelBounds::kMostUndecidedNavigations;
  // Listed before it is counted: 16 open calls pass, the 17th ends the page.
  outstanding.push_back(number);
  if (outstanding.size() > static_cast<std::size_t>(most)) return kAskedTooMuch;
  return std::nullopt;
}

}  // namespace services
