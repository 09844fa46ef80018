#pragma once
// CloseLiveRequest: tells the application server that a host's broadcast is
// over ("Live" / "closeLive"). The first attempt shows the wait view and
// reports its outcome once, to the screen that ended the broadcast. While no
// attempt has been accepted, the request goes again in the background after
// each delay of kRetryDelaysSeconds in turn (silently: no wait view, no
// toast), so that a broadcast does not stay open on the server when its host
// has gone; a reply with the new-version flag ends the retries, since the
// server refuses every request of this version.
//
// Every attempt names the host it was started for ("Luid", the value the
// common parameters carry for the logged-in user), so a retry after a
// log-out still closes that host's broadcast.
//
// The retries are the app's, not a screen's: the app's one CloseLiveRequest
// (SharedInstance) owns their answers and delays, which end with it.
//
// Thread safety: main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Src/ui/ScreenRequests.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/Value.h"

class CloseLiveRequest : public std::enable_shared_from_this<CloseLiveRequest> {
 public:
  static constexpr const char* kModule = "Live";
  static constexpr const char* kAction = "closeLive";
  static constexpr const char* kHostUidKey = "Luid";
  // Seconds before each retry: five retries over about a minute.
  static constexpr double kRetryDelaysSeconds[] = {2, 4, 8, 16, 32};

  // (reply, accepted): the outcome of the first attempt.
  using Completion = std::function<void(const foundation::Value& reply, bool success)>;

  // Sends the request for `hostUid`; `completion` runs once, on the main
  // thread, whatever the first attempt's outcome. The request outlives the
  // screen whose requests `screen` are; the first attempt's wait view goes
  // with that screen.
  static void send(const std::string& hostUid, Completion completion, std::shared_ptr<ScreenRequests> screen);

 private:
  // Attempt number `attempt` (0 the first) for `hostUid`, `owner`'s;
  // `completion` hears its outcome.
  void start(const std::string& hostUid, std::size_t attempt, Completion completion, const RequestOwner& owner);
  void retryLater(const std::string& hostUid, std::size_t attempt);

  foundation::Lifeline lifeline_;  // the answers and retries it waits for
};
