#pragma once
// What a person must see of a web view's page after every event, and what
// must never happen to it, stated apart from the life's table (WebPageLife)
// so that tests check the table and the views against these rules rather
// than against a copy of the table:
//   - On screen, a view shows a page, the loading sign (a load runs) or the
//     notice that the page cannot be shown; it is blank with none of them
//     only before it ever showed one (nothing asked yet, or a first load
//     the person stopped, as before it began). That holds whatever ends the
//     page shown's process (killed from outside, crashed, exited, ended by
//     the app, for working unasked too), on screen too and while another
//     page loads beside it: on screen, the page loads afresh at once, in
//     that load's place; its process ended so again before the person asks
//     for a page, it shows the notice (once, never reloaded in a loop). A
//     page whose process was given up (its view out of its window, or its
//     place taken by its view's own load) loads afresh when next looked at.
//   - The notice never covers a page.
//   - A page shown or set aside is never lost to a load's end (its stop,
//     failure or ceiling, or a newer load): a page shown stays shown, a page
//     set aside stays the one set aside, loaded afresh when next looked at.
//   - The page the person left decides what comes back. While another page
//     loads beside a page set aside (a link the page started before its
//     process went), whatever that load does short of showing its page
//     (fails, is stopped, passes its ceiling, loses its process), the page
//     set aside stays the one set aside, with no notice for that load, and
//     loads afresh at once on screen, else when back on screen; back on
//     screen while that load still runs, the page set aside loads afresh in
//     its place. The notice comes over a page set aside only when its own
//     load afresh ends without it.
//   - The delegate hears every load it heard start end exactly once
//     (finished, failed, or failed as cancelled), and no end of a load it
//     did not hear start; a view loads exactly while its delegate heard a
//     load start and not end.
//   - A load ends silently, heard as cancelled, exactly when the person or
//     the app moved on from it: stopped, replaced by a newer load, its view
//     freed, or its view loading the page set aside in its place (back on
//     screen, or on screen as the page shown's process ended: a link the
//     page left started is cancelled so, and nothing tells it failed). A
//     load that failed, passed its ceiling, lost its process or finished is
//     never heard as cancelled.
//
// Thread safety: main thread only.

#include <string>

namespace services::webpagerules {

// What a view shows a person, seen from outside its life.
struct Seen {
  bool onScreen = true;
  bool page = false;         // a page is shown
  bool notice = false;       // "This page cannot be shown."
  bool loading = false;      // a load runs: its screen shows the loading sign
  bool shownBefore = false;  // the view showed a page, set one aside or showed the notice before
};

// The rule of what must be seen that `seen` breaks, or empty.
inline std::string brokenRule(const Seen& seen) {
  if (seen.page && seen.notice) return "the notice covers a page";
  if (seen.onScreen && seen.shownBefore && !seen.page && !seen.loading && !seen.notice) {
    return "on screen, blank without the page, the loading sign or the notice";
  }
  return {};
}

// The rule that a page shown whose process ended breaks, seen just after
// the end: on screen (`onScreen`), the page loads afresh itself
// (`reloadsItself`) or the notice shows (`notice`). Empty if none.
inline std::string brokenShownEnded(bool onScreen, bool reloadsItself, bool notice) {
  if (onScreen && !reloadsItself && !notice) {
    return "on screen, a page shown whose process ended neither loads afresh at once nor shows the notice";
  }
  return {};
}

// The rule of a load's end that hearing it as cancelled (`cancelled`) or
// not breaks, where the person or the app moved on from it (`movedOn`) or
// not, or empty.
inline std::string brokenLoadEnd(bool movedOn, bool cancelled) {
  if (movedOn && !cancelled) return "a load the person or the app moved on from was told as a failure or finished";
  if (!movedOn && cancelled) return "a load that failed, passed its ceiling, lost its process or finished was told as cancelled";
  return {};
}

// A page set aside while another page loads beside it, before one event
// and after it.
struct ComingBack {
  bool otherLoadBefore = false;  // another page loaded beside the page set aside
  bool onScreen = true;          // after the event
  bool cameOnScreen = false;     // the event put the view back on screen
  bool loadShown = false;        // the other load's page is shown
  bool sameSetAside = false;     // the page set aside is the one set aside before
  bool otherLoadRuns = false;    // another page still loads beside it
  bool ownLoadRuns = false;      // the page set aside loads afresh
  bool noticeShown = false;      // the event showed the notice
};

// The rule of coming back that `c` breaks, or empty.
inline std::string brokenComingBack(const ComingBack& c) {
  if (!c.otherLoadBefore || c.loadShown) return {};
  if (!c.sameSetAside) return "another page's load took the page set aside";
  if (c.noticeShown) return "the notice for another page's load over the page set aside";
  if (c.otherLoadRuns) return c.cameOnScreen ? "back on screen, the page set aside waits for another page's load" : "";
  if (c.onScreen && !c.ownLoadRuns) return "on screen, the page set aside does not load afresh after another page's load";
  return {};
}

// What the delegate of one view heard, checked as it hears it.
class DelegateHeard {
 public:
  void started() {
    if (open_) fault("a load started before the last one ended");
    open_ = true;
  }
  void ended() {
    if (!open_) fault("a load ended that was not heard to start, or ended twice");
    open_ = false;
  }
  // Whether a load the delegate heard start has not ended.
  bool open() const { return open_; }
  // The first rule broken, or empty.
  const std::string& broken() const { return broken_; }

 private:
  void fault(const char* rule) {
    if (broken_.empty()) broken_ = rule;
  }

  bool open_ = false;
  std::string broken_;
};

}  // namespace services::webpagerules
