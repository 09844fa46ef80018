#pragma once
// WebPageLife: the life of the page in one web view, in one place, as a
// browser keeps a tab's navigation states. A view holds at most two pages,
// each in a page process of its own: the page it shows, and the page it
// loads (waiting for a page process, then in its process, until WebKit's
// load event, which waits for its pictures, and its page laid out). What it
// shows is one of: nothing yet, a
// page, a page set aside (its process given up: its place is kept, blank,
// until it is loaded afresh) or the notice that no page can be shown; and a
// load may run beside any of them; beside a page set aside, it is either
// that page's own load afresh or a load of another page (a link the page
// started, a load the app asked). So the view is in one of the states of
// WebPageState, and every event of WebPageEvent::Kind meets every state in
// one written cell of one table (WebPageLife.cpp, read top to bottom): the
// state that follows, and the steps the view carries out, in the order of
// WebPageStep. The table holds, whatever the events' order:
//   - a load's stop, ceiling or failure never ends the page shown, nor the
//     page set aside (the load runs in a process of its own, which ends
//     with it); a page set aside loads afresh when its view is back in a
//     window or asks to draw;
//   - the page the person left decides what comes back: a page set aside
//     while another page loads comes back as itself whatever that load does
//     (fails, is stopped, passes its ceiling, loses its process), loaded
//     afresh at once on screen, else once back in its window, and in that
//     load's place if the load still runs when its view is back;
//   - the notice only where no page can be shown: a first load failed (for
//     any reason) with nothing to go back to, the page shown ended with its
//     process again once loaded afresh, or the page set aside's own load
//     failed or was stopped;
//   - a view never ends blank without a load under way or the notice, but
//     for one that never showed a page (none asked, or a first load the
//     person stopped, as before it began) and a page set aside while its
//     view was out of its window, which loads afresh when back; a page
//     shown set aside on screen (its process ended, however) loads afresh
//     at once, in the place of a load of another page beside it; a page
//     set aside under the notice loads afresh on the next look;
//   - every load ends once for the delegate: finished, failed, or failed as
//     cancelled (UIWebViewDelegate::kLoadCancelledError: stopped, replaced
//     by a newer load, or its view freed), and nothing ends but a load;
//   - nothing is drawn, and so nothing can be touched, but the page shown.
// The life owns the load's one ceiling (WebPageCeilings::loadSeconds of the
// app's clock from when the load reaches its process): past it, a page not
// laid out fails.
//
// Thread safety: main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/Geometry.h"

namespace foundation {
class Timer;
}

namespace services {

// What the view shows, and whether a load runs beside it.
enum class WebPageState {
  NoPage,
  Loading,
  Shown,
  ShownWhileLoading,
  SetAside,
  SetAsideWhileLoading,    // another page loads beside the page set aside
  SetAsideWhileReloading,  // the page set aside loads afresh
  CannotShow,
  CannotShowWhileLoading,
};
inline constexpr int kWebPageStates = static_cast<int>(WebPageState::CannotShowWhileLoading) + 1;

// What a view loads: its address, the history entry it is for (-1: a new
// one) and, for a page shown before, where it is scrolled back to.
struct WebPageTarget {
  std::string url;
  int historyTarget = -1;
  std::optional<uikit::CGPoint> offset;
};

struct WebPageEvent {
  enum class Kind {
    Start,         // a load starts fetching (load, reload, back, link, redirect chain)
    Reload,        // the page set aside starts loading afresh (as Start where none is)
    Sent,          // the load went to its page process: its ceiling starts
    LaidOut,       // the load's page is laid out, its load event passed: the load ends
    Ceiling,       // the load's ceiling came
    Stop,          // the person stopped
    LoadFailed,    // its fetch failed, its process ended or gave it up
    ShownEnded,    // the page shown's process ended, however: first since the person asked for a page
    ShownEndedAgain,  // the page shown's process ended again, its page loaded afresh once already
    LoadGivenUp,   // the budget took the load's process (its view out of its window)
    ShownGivenUp,  // the budget took the page shown's process (for its view's own load, or hidden)
    Hide,          // the view left its window
    Back,          // the view is back in a window
    DrawAsked,     // the view, on screen, asks to draw a part of the page
    SectionLink,   // a navigation to a fragment of the page the view names
    Freed,         // the view is freed
  };
  Kind kind;
  std::string reason;    // why a load failed, as the delegate hears it
  WebPageTarget target;  // Start: what it loads; ShownEnded, ShownGivenUp: the page shown, where scrolled
};
inline constexpr int kWebPageEvents = static_cast<int>(WebPageEvent::Kind::Freed) + 1;

// What the view does about an event, in this order.
enum WebPageStep : std::uint32_t {
  kNothing = 0,
  kEndLoad = 1u << 0,       // the load's wait for a process, and its process, end
  kEndShown = 1u << 1,      // what belongs to the page shown ends: its process, scripts
  kShowLoad = 1u << 2,      // the load's page is shown in place of what was
  kSetAside = 1u << 3,      // the view keeps the page's place, blank, with nothing to touch
  kShowNotice = 1u << 4,    // "This page cannot be shown.", over a page set aside too
  kDraw = 1u << 5,          // the part asked is asked of the page shown's process
  kEndDraw = 1u << 6,       // nothing can draw it: the request ends, it may ask again
  kScrollWithin = 1u << 7,  // the section link scrolls the page shown (no load)
  kFail = 1u << 8,          // the delegate hears the load failed, for the event's reason
  kCancel = 1u << 9,        // the delegate hears the load failed as cancelled
  kFinish = 1u << 10,       // the delegate hears the load finished
  kReload = 1u << 11,       // the page set aside loads afresh: at once in a window, else once back
};

// One cell of the table.
struct WebPageCell {
  WebPageState state;
  WebPageEvent::Kind event;
  WebPageState next;
  std::uint32_t steps;
  const char* why;
};

class WebPageLife {
 public:
  // Carries out the steps of a cell; the life is in its next state already.
  using Perform = std::function<void(std::uint32_t steps, const WebPageEvent& event)>;

  // Why a load or page set aside ends, as the delegate hears it.
  static constexpr const char* kSetAsideReason = "the page process was given up; the page loads again when shown";

  // The table, one cell for every state and event, in the order of both.
  static const std::array<WebPageCell, kWebPageStates * kWebPageEvents>& table();
  static const WebPageCell& cell(WebPageState state, WebPageEvent::Kind event);

  // `ceilingSeconds`: the load's ceiling.
  WebPageLife(double ceilingSeconds, Perform perform);
  ~WebPageLife();

  // Moves to the cell's next state, then performs its steps.
  void handle(const WebPageEvent& event);

  WebPageState state() const { return state_; }
  // A load under way (its page shown while its pictures come included).
  bool loading() const;
  // A page is drawn, scriptable and reached by its section links.
  bool pageShown() const;
  // The number of the load under way or last: a reply of an older one is dropped.
  std::uint64_t loadNumber() const { return loadNumber_; }
  bool current(std::uint64_t load) const { return loading() && load == loadNumber_; }
  // What the load under way or last loads, and the page set aside.
  const WebPageTarget& loadTarget() const { return loadTarget_; }
  const WebPageTarget& setAsideTarget() const { return setAside_; }

 private:
  void armCeiling();

  const double ceilingSeconds_;
  Perform perform_;
  WebPageState state_ = WebPageState::NoPage;
  std::uint64_t loadNumber_ = 0;
  WebPageTarget loadTarget_;
  WebPageTarget setAside_;
  std::shared_ptr<foundation::Timer> ceiling_;
};

}  // namespace services
