#pragma once
// WebPageProcessBudget: the one budget of page processes that every web view
// of the app shares, as a browser bounds its renderers. A page process holds
// tens of megabytes; a screen the person cannot see needs none. It counts
// processes, not views: a view holds one for the page it shows and, while
// it loads the next, one for the load; each is counted from its start to the
// moment it ends, however it ends.
//   - At most kMostLiveProcesses page processes live at once: a view about
//     to start one past the limit first makes a view give one up. The
//     one to go is one whose page can be shown again: a process of the view
//     hidden longest (out of a window), else the process of a page shown
//     used least recently (a load, or being shown), then the page shown of
//     the view making room (the load it starts takes its place); only when
//     none is left, a load a person waits for on screen, the oldest first.
//   - A process started ahead for no view yet (the spare the next load
//     takes, WebPageSpareProcess) counts too, and is the first given up;
//     it is started only where there is room, and makes none.
//   - A view hidden for kHiddenProcessSeconds of the shared Clock gives its
//     processes up; one shown again before keeps them.
// A view that gave a process up shows its page again when it is shown (the
// web view reloads it: UIWebView). Giving a process up only kills it: the
// process is reaped on a thread of its own, never by the main thread.
//
// Members are web views, held weakly: a member that goes is forgotten, its
// processes with it.
//
// Thread safety: main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace services {

class WebPageProcessBudget {
 public:
  // Page processes live at once, for every web view of the app together.
  static constexpr int kMostLiveProcesses = 6;
  // How long a view out of a window keeps its page processes: a screen the
  // person went back from briefly, or covered with an alert's screen, comes
  // back without a reload.
  static constexpr double kHiddenProcessSeconds = 10;

  // A page process, as the budget knows it (0: none).
  using Process = std::uint64_t;

  // What the budget asks of a web view.
  class Member {
   public:
    virtual ~Member() = default;
    // Ends the member's page process `process` at once, quietly: the member
    // shows its page again when it is shown. The member tells released()
    // itself.
    virtual void giveUpPageProcess(Process process) = 0;
  };

  // The app's budget.
  static WebPageProcessBudget& shared();

  // `member` is starting a page process for a load: makes room for it first
  // (ends the processes past the limit) and answers it, counted as used now.
  Process admit(const std::shared_ptr<Member>& member);
  // `keeper` is starting a page process ahead, for no view yet: answers it,
  // or 0 when the budget is full (a process ahead makes no room).
  Process admitAhead(const std::shared_ptr<Member>& keeper);
  // The process started ahead `process` now serves `member`'s load,
  // counted as used now.
  void adopt(Process process, const std::shared_ptr<Member>& member);
  // `process` now holds the page its member shows (its load was shown),
  // counted as used now.
  void showing(Process process);
  // `process` ended (by itself, ended by the app, or given up).
  void released(Process process);
  // `member` left its window: its processes end kHiddenProcessSeconds later
  // unless it is shown again before.
  void hidden(const std::shared_ptr<Member>& member);
  // `member` entered a window again.
  void shown(const Member& member);

  // The page processes alive now, by the budget's count.
  int liveProcesses() const;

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
  };

  Entry* find(Process process);
  // `member`'s process `process` counts from now.
  void count(Process process, const std::shared_ptr<Member>& member);
  // Drops the entries of members that went.
  void forgetGone();
  // The process to give up first to make room for `admitting`; null when none.
  const Entry* nextToGiveUp(const Member& admitting) const;
  // Orders the candidates: the smaller goes first.
  std::pair<int, std::uint64_t> rank(const Entry& entry, const Member& admitting) const;
  void giveUp(Process process);
  void endWhenStillHidden(const std::shared_ptr<Member>& member);

  std::vector<Entry> entries_;
  // A member out of its window, and when it left it, in the order of the
  // budget's events.
  struct Hidden {
    std::weak_ptr<Member> member;
    std::uint64_t since = 0;
  };

  std::map<const Member*, Hidden> hidden_;
  Process processes_ = 0;
  std::uint64_t events_ = 0;  // orders the uses and hidings
  std::uint64_t resets_ = 0;  // a hidden delay set before a reset is dropped
};

}  // namespace services
