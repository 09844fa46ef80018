#pragma once
// WebPageProcessBudget: the app's count of its page processes, the one
// budget of processes that every web view shares, as a browser bounds its
// renderers. (Not the ceilings of one page process, WebPageCeilings, nor the
// drawn parts' memory, WebPageTileBudget.) A
// page process holds tens of megabytes; a screen the person cannot see
// needs none. It counts processes, not views: a view holds one for the page
// it shows and, while it loads the next, one for the load; each is counted
// from the moment it is granted until it has exited and been reaped,
// however it ends: a process told to go still runs (a killed one tears its
// memory down), so its place is free only once it has gone, with the
// processes it started (WebKit's network process and its one web process,
// WebPageProcessTree): a place is a page process and the web process that
// runs its page's content.
//   - At most kMostLiveProcesses page processes live at once. A view whose
//     load needs one past the limit waits for the next place freed and
//     first makes room, unless a process on its way out frees one no view
//     waits for: with what can be shown again, the processes of views out of
//     their windows, hidden longest first (a view's page shown before its
//     load), else its own page shown. The place it claimed so is its own
//     once that process has gone, in its window or not: as it would have
//     been had the process gone before the view asked, so when a process
//     is reaped decides nothing. A process of a view in a window is never
//     taken for another view: when none can go, the load waits (its view
//     shows it loads), and the waiting views in windows take the places
//     freed one by one, in the order they began to wait.
//   - A view out of its window gives its processes up at once when a view
//     in a window waits, else kHiddenProcessSeconds of the shared Clock
//     later (one shown again before keeps them). A view that waits keeps
//     its place in the line while out of its window, and is served once
//     back; a place granted or claimed for it and not delivered yet when it
//     leaves goes to the next view in a window that waits, or back to the
//     budget: every place is counted, and a view out of its window takes a
//     place only as it asks (free, or claimed as above), never from the
//     line.
//   - A process started ahead for no view yet (the spare the next load
//     takes, WebPageSpareProcess) counts too, and is the first given up to
//     make room; it is started only where there is room and no view waits,
//     and makes none.
// A view that gave a process up shows its page again when it is shown (the
// web view reloads it: UIWebView). Giving a process up only kills it: the
// process is reaped on a thread of its own, never by the main thread, which
// then frees its place (countUntilGone).
//
// Members are web views, held weakly: a member that goes is forgotten, its
// processes and its wait with it.
//
// Thread safety: main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/Lifeline.h"

namespace services {

class WebPageProcess;

class WebPageProcessBudget : public std::enable_shared_from_this<WebPageProcessBudget> {
 public:
  // Page processes live at once, for every web view of the app together.
  static constexpr int kMostLiveProcesses = 6;
  // How long a view out of a window keeps its page processes while no view
  // waits for one: a screen the person went back from briefly, or covered
  // with an alert's screen, comes back without a reload.
  static constexpr double kHiddenProcessSeconds = 10;

  // A page process, as the budget knows it (0: none).
  using Process = std::uint64_t;

  // What the budget asks of a web view.
  class Member {
   public:
    virtual ~Member() = default;
    // Ends the member's page process `process` at once, quietly: the member
    // shows its page again when it is shown. The budget counts it on until
    // it has gone.
    virtual void giveUpPageProcess(Process process) = 0;
    // The place the member waited for (admit answered 0) is its own now,
    // counted. A member that starts no process in it tells released().
    virtual void pageProcessGranted(Process process) = 0;
  };

  // The app's budget.
  static WebPageProcessBudget& shared();

  // `member` needs a page process for a load: makes room as above and
  // answers it, counted as used now; or answers 0, and `member` waits its
  // turn (pageProcessGranted, on a later turn of the main queue).
  Process admit(const std::shared_ptr<Member>& member);
  // `member` no longer waits (its load ended).
  void withdraw(const Member& member);
  // `keeper` is starting a page process ahead, for no view yet: answers it,
  // or 0 when the budget is full or a view waits (a process ahead makes no
  // room and takes no view's turn).
  Process admitAhead(const std::shared_ptr<Member>& keeper);
  // The process started ahead `process` now serves `member`'s load,
  // counted as used now.
  void adopt(Process process, const std::shared_ptr<Member>& member);
  // `process` now holds the page its member shows (its load was shown),
  // counted as used now.
  void showing(Process process);
  // The member let `process` go (ended by itself or by the app): it counts
  // until it has gone, and a view that waits may claim its place meanwhile.
  void ending(Process process);
  // The place `process` is free: its process has exited and been reaped, or
  // none was started in it. A view that waits takes it; else `placeFreed`
  // (setPlaceFreed) is told.
  void released(Process process);
  // Told, on the main thread, each time a place is freed that no view
  // waits for: the spare refused for lack of room may start then.
  void setPlaceFreed(std::function<void()> placeFreed) { placeFreed_ = std::move(placeFreed); }
  // `channel`, started in the place `process`, frees it once its process
  // has gone.
  void countUntilGone(WebPageProcess& channel, Process process);
  // `member` left its window: its processes end at once when a view in a
  // window waits, else kHiddenProcessSeconds later unless it is shown again
  // before.
  void hidden(const std::shared_ptr<Member>& member);
  // `member` entered a window again: if it waits, it may take a free place.
  void shown(const Member& member);

  // The page processes alive now, by the budget's count: those its members
  // hold and those on their way out.
  int liveProcesses() const;
  // Views waiting for a process.
  int waiting() const;
  // Processes let go or given up that have not gone yet: their places are
  // freed as each is reaped.
  int goingProcesses() const;

  // Back to a new process: no members.
  void reset();

 private:
  struct Entry {
    Process process = 0;
    std::weak_ptr<Member> member;
    const Member* key = nullptr;
    bool holdsLoad = true;
    bool ahead = false;  // started ahead, serving no view yet
    std::uint64_t usedAt = 0;
    bool going = false;  // let go or given up, not yet reaped: no member's
  };
  struct Waiter {
    std::weak_ptr<Member> member;
    const Member* key = nullptr;
    Process granted = 0;  // counted, on its way to the member on a later turn
    Process heirOf = 0;   // the process on its way out whose place it takes
  };
  // A member out of its window, and when it left it, in the order of the
  // budget's events.
  struct Hidden {
    std::weak_ptr<Member> member;
    std::uint64_t since = 0;
  };

  Entry* find(Process process);
  // Drops the entries and waits of members that went.
  void forgetGone();
  Process count(const std::shared_ptr<Member>& member);
  bool full() const { return liveProcesses() >= kMostLiveProcesses; }
  bool isHidden(const Member& member) const { return hidden_.contains(&member); }
  // Finds `waiter` a place on its way: one a process going frees that no
  // view claimed, else one it gives up (one started ahead, a hidden view's,
  // else its own page shown's); false when none may go.
  bool makeRoom(Waiter& waiter);
  // The page `member` shows, when its process may go for its load.
  Entry* ownPageShown(const Member& member);
  // A process on its way out whose place no waiter claimed; 0 when none.
  Process unclaimedGoing() const;
  // Grants a place to `waiter`, counted now, delivered on a later turn.
  void grant(Waiter& waiter);
  // Marks `entry` going: no member's, counted until it has gone.
  void markGoing(Entry& entry);
  // The process started ahead, else the hidden view's process, to give up
  // first; 0 when none.
  Process nextToGiveUp() const;
  // The first waiter in a window not granted a place yet, in the order of
  // waiting; end() when none.
  std::deque<Waiter>::iterator firstWaiterInWindow();
  std::deque<Waiter>::iterator waiterOf(const Member& member);
  // The waiter granted `process` and not delivered it yet.
  std::deque<Waiter>::iterator waiterGranted(Process process);
  // The place granted or claimed for `member` and not delivered yet is the
  // budget's again; the member waits on in its place.
  void takeBackGrant(const Member& member);
  // Hands the place `process` to the member it was granted to, unless it
  // was taken back meanwhile.
  void deliver(Process process);
  // Grants freed places to the views in windows that wait, in order.
  void serveWaiters();
  void giveUp(Process process);
  // Gives up every process of `member`, its page shown first, so that a
  // load under way is what the view shows again when back.
  void giveUpAllOf(const Member& member);
  // Where `member` is out of its window, gives its processes up
  // kHiddenProcessSeconds later unless it is shown again before: a load that
  // reaches its process (admitted, adopted or granted) while its view is
  // hidden ends as the view's others do.
  void endWhenStillHidden(const std::shared_ptr<Member>& member);

  std::vector<Entry> entries_;
  std::deque<Waiter> waiters_;
  std::map<const Member*, Hidden> hidden_;
  Process processes_ = 0;
  std::uint64_t events_ = 0;  // orders the uses and hidings
  std::uint64_t resets_ = 0;  // a hidden delay or grant set before a reset is dropped
  std::function<void()> placeFreed_;
  bool serving_ = false;      // serveWaiters is on the stack: giving up may call back in
  foundation::Lifeline lifeline_;  // the hidden views' delays
};

}  // namespace services
