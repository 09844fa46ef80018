#pragma once
// What a person must see of a web view's page after every event, and what
// must never happen to it, stated apart from the life's table (WebPageLife)
// so that tests check the table and the views against these rules rather
// than against a copy of the table:
//   - On screen, a view shows a page, the loading sign (a load runs) or the
//     notice that the page cannot be shown; it is blank with none of them
//     only before it ever showed one (nothing asked yet, or a first load
//     the person stopped, as before it began).
//   - The notice never covers a page.
//   - A page shown or set aside is never lost to a load's end (its stop,
//     failure or ceiling, or a newer load): a page shown stays shown, a page
//     set aside stays the one set aside, loaded afresh when next looked at.
//   - The delegate hears every load it heard start end exactly once
//     (finished, failed, or failed as cancelled), and no end of a load it
//     did not hear start; a view loads exactly while its delegate heard a
//     load start and not end.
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
