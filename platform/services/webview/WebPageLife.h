#pragma once
// WebPageLife: the life of the page in one web view, in one place, as a
// browser keeps a tab's. A view holds at most two pages, each in a page
// process of its own: the page shown, and the page loading (first fetched,
// then in its process, then shown while its pictures come). So the view is
// in one of these states:
//   - NoPage: nothing loaded yet, or a first load stopped;
//   - Loading: a load under way and no page shown;
//   - Shown: a page shown (its late pictures may still come);
//   - ShownWhileLoading: a page shown while the next one loads;
//   - SetAside: the page's process was given up (by the budget, or while its
//     view was out of its window); the view loads it afresh when it is back
//     in a window or asks to draw;
//   - CannotShow: no page can be shown; the view says so.
// Every event a person or a page can cause is handled in every state; what
// the view must do about it comes back as a step, which the view carries
// out. What holds whatever the events' order:
//   - a load's stop, ceiling or failure never ends the page shown (the load
//     runs in a process of its own, which ends with it);
//   - a view never ends blank without the notice, but for a first load the
//     person stopped, which leaves it as it was before;
//   - a page set aside in any state (a first load included) is loaded
//     afresh when its view is back;
//   - the notice only where no page can be shown.
//
// Thread safety: main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uikit/Geometry.h"

namespace services {

enum class WebPageState { NoPage, Loading, Shown, ShownWhileLoading, SetAside, CannotShow };

// What a view loads: its address, the history entry it is for (-1: a new
// one) and, for a page shown before, where it is scrolled back to.
struct WebPageTarget {
  std::string url;
  int historyTarget = -1;
  std::optional<uikit::CGPoint> offset;
};

// What the view does about an event, in this order: end what goes, show the
// notice, then tell the delegate, then load afresh.
struct WebPageStep {
  bool endLoad = false;       // the load's fetch and process end, its pictures with them
  bool endShown = false;      // what belongs to the page shown ends: its process, scripts, pictures
  bool stopPictures = false;  // the pictures of the page shown stop coming
  bool showNotice = false;    // "This page cannot be shown."
  std::string failure;        // the delegate hears the load failed for this (empty: it does not)
  bool finish = false;        // the delegate hears the load finished
  std::optional<WebPageTarget> reload;
};

class WebPageLife {
 public:
  // Which of the view's two pages an event is about.
  enum class Which { Load, Shown };

  // Why a load set aside ends, as the delegate hears it.
  static constexpr const char* kSetAside = "the page process was given up; the page loads again when shown";

  WebPageState state() const;
  bool loading() const { return phase_ != Phase::None; }
  // The load's bytes are in its process (a reply about it is awaited).
  bool loadInProcess() const { return phase_ == Phase::InProcess; }
  // Whether the page shown waits for its pictures before the load finishes.
  bool finishing() const { return phase_ == Phase::Finishing; }
  // Whether `load` is the load under way.
  bool current(std::uint64_t load) const { return loading() && load == loadNumber_; }
  // The number of the load under way or last: a reply of an older one is dropped.
  std::uint64_t loadNumber() const { return loadNumber_; }
  // What the load under way or last loads.
  const WebPageTarget& loadTarget() const { return loadTarget_; }

  // A load starts fetching `target` (a load, reload, back, link or redirect
  // chain; another site's or the same): the one under way is dropped unheard.
  WebPageStep started(WebPageTarget target);
  // The load's bytes went to its process.
  void sent() { phase_ = Phase::InProcess; }
  // The load's page is laid out: it is shown in place of the last one, and
  // the load ends once its pictures have come.
  void laidOut();
  // The page shown has its pictures (or the load's ceiling came while they
  // were on their way).
  WebPageStep pictured();
  // The load's ceiling came: a page not laid out yet fails, one shown
  // waiting for its pictures finishes.
  WebPageStep ceilingReached(const std::string& reason);
  // The person stopped: the load ends unheard, and the pictures of the page
  // shown stop.
  WebPageStep stopped();
  // The load failed (its fetch, its process gave it up or passed its
  // ceiling, the page's script failed): the page shown stays.
  WebPageStep failed(const std::string& reason);
  // The process of `which` ended by itself, or was ended for what it sent.
  WebPageStep processEnded(Which which, const std::string& reason);
  // The process of `which` was given up to the budget.
  WebPageStep givenUp(Which which, const WebPageTarget& shownTarget);
  // The view left its window.
  void hide() { hidden_ = true; }
  // The view is back in a window, or (in one) asks to draw: a page set
  // aside loads afresh.
  WebPageStep back();
  WebPageStep drawAsked();

 private:
  enum class Slot { None, Page, SetAside, Notice };
  enum class Phase { None, Fetching, InProcess, Finishing };

  bool fetchingOrInProcess() const { return phase_ == Phase::Fetching || phase_ == Phase::InProcess; }
  // Ends the load under way (fetching or in its process) and says why.
  WebPageStep endLoad(const std::string& reason);
  // Where the view stands with no page shown: the notice.
  void showNotice(WebPageStep& step);

  Slot shown_ = Slot::None;
  Phase phase_ = Phase::None;
  bool hidden_ = false;
  std::uint64_t loadNumber_ = 0;
  WebPageTarget loadTarget_;
  WebPageTarget setAside_;
};

}  // namespace services
