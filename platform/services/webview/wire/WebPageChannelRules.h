#pragma once
// WebPageChannelRules: what the app takes from a page engine, checked frame
// by frame on the app's side of the channel (the page process's reading
// thread), so a page that breaks them ends for a reason of its own. Each
// request gets one reply, in order, of a kind that answers it (answers()) and naming its page; a tap's
// says whether the focus takes typing (decodeTapDone). Unasked, about the
// page it was last asked to load, the page calls the app's objects, asks
// for a navigation, tells the address it committed to, and tells its
// cookies (which name no page), never before a load. It never has more
// outstanding than WebPageChannelBounds lets it: a few calls the app has
// not answered (the engine waits for each answer), navigations the app has
// not decided (each waits for the app's Decision).
// What a page sends over its life is not counted: a page calling the app
// each time the app calls it runs for as long as it is shown.
//
// Times are seconds on the channel's own clock, as the caller passes them.
//
// Every bound on a page, and where it lives: platform/services/webview/README.md.
//
// Thread safety: none; the channel calls it under its own lock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

// What the app takes from one page engine before it ends it.
struct WebPageChannelBounds {
  // Bridge calls whose answer has not yet reached the page: the engine
  // waits for each answer, so an honest page has one at a time.
  static constexpr int kMostUnansweredCalls = 16;
  // Navigations the app has not decided yet: each waits for the app's
  // Decision, which the app sends at once; a few at a time (a click and
  // its redirects), never the dozens a flood would make.
  static constexpr int kMostUndecidedNavigations = 64;
  // What the page process's socket holds of the app's frames that the page
  // has not read (the kernel adds its own overhead): a page that reads none
  // of the answers to the calls it floods has the calls that come next
  // count as unanswered after a few answers, not after thousands.
  static constexpr int kMostUnreadBytes = 16 * 1024;
  // Frames handed to the main queue and not yet taken, and their bytes,
  // past which the page process's channel stops reading: a drawn part or
  // two, a few calls.
  static constexpr int kMostWaitingFrames = 16;
  static constexpr std::size_t kMostWaitingBytes = 48 * 1024 * 1024;
};

class WebPageChannelRules {
 public:
  static constexpr const char* kBrokeProtocol = "the page process broke the protocol";
  static constexpr const char* kAskedTooMuch = "the page asked too much of the app";

  // The request the engine works on: the oldest one open.
  struct Busy {
    WebPageKind kind{};
    // When the engine started on it: it was sent, or the reply to the one
    // before it came.
    double since = 0;
    // Its page and number.
    WebPageHeader header{};
  };

  // The app sends `frame` at `now`: a request opens.
  void sent(const WebPageFrame& frame, double now);
  // A frame of the app's reached the page (all of it written to the page
  // process, or taken by the engine's inbox): an answer ends its call.
  void delivered(const WebPageFrame& frame);
  // Checks a frame from the page at `now`; nullopt when it may be handed
  // on, else why the page is ended.
  std::optional<std::string> received(const WebPageFrame& frame, double now);
  std::optional<Busy> busy() const;

 private:
  struct Open {
    WebPageKind kind;
    WebPageHeader header;
  };

  std::optional<std::string> receivedReply(const WebPageFrame& frame, double now);
  std::optional<std::string> receivedUnasked(const WebPageFrame& frame);
  // A frame about the page last loaded (a call, a navigation, a commit).
  std::optional<std::string> receivedAboutPage(const WebPageFrame& frame);

  std::deque<Open> open_;
  double headSince_ = 0;
  std::vector<std::uint32_t> unanswered_;  // bridge calls, by number
  std::vector<std::uint32_t> undecided_;   // navigations, by number
  std::optional<std::uint32_t> loaded_;    // the page of the last load sent
};

}  // namespace services
