#pragma once
// WebPageProcessBudget: the one budget of page processes that every web view
// of the app shares, as a browser bounds its renderers. A page process holds
// tens of megabytes; a screen the person cannot see needs none.
//   - At most kMostLiveProcesses page processes live at once: a view about
//     to start one past the limit first makes another give its process up,
//     the view hidden longest (out of a window), or, when no view is hidden,
//     the one used least recently (a load, or being shown).
//   - A view hidden for kHiddenProcessSeconds of the shared Clock gives its
//     process up; one shown again before keeps it.
// A view that gave its process up shows its page again when it is shown
// (the web view reloads it: UIWebView). Giving a process up only kills it:
// the process is reaped on a thread of its own, never by the main thread.
//
// Members are web views, held weakly: a member that goes is forgotten, its
// process with it.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace services {

class WebPageProcessBudget {
 public:
  // Page processes live at once, for every web view of the app together.
  static constexpr int kMostLiveProcesses = 6;
  // How long a view out of a window keeps its page process: a screen the
  // person went back from briefly, or covered with an alert's screen, comes
  // back without a reload.
  static constexpr double kHiddenProcessSeconds = 10;

  // What the budget asks of a web view.
  class Member {
   public:
    virtual ~Member() = default;
    // Ends the member's page process at once, quietly: the member shows its
    // page again when it is shown. The member tells released() itself.
    virtual void giveUpPageProcess() = 0;
  };

  // The app's budget.
  static WebPageProcessBudget& shared();

  // `member` is starting a page process: makes room for it first (ends the
  // processes past the limit) and counts it as used now.
  void admit(const std::shared_ptr<Member>& member);
  // `member`'s page process ended (by itself, ended by the app, or given up).
  void released(const Member& member);
  // `member` was used (a load): the least recently used gives up first.
  void used(const Member& member);
  // `member` left its window: its process ends kHiddenProcessSeconds later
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
    std::weak_ptr<Member> member;
    const Member* key = nullptr;
    bool live = false;
    // When it left its window, in the order of the budget's events; none
    // while shown.
    std::optional<std::uint64_t> hiddenSince;
    std::uint64_t usedAt = 0;
  };

  Entry& entryOf(const std::shared_ptr<Member>& member);
  Entry* find(const Member& member);
  // Drops the entries of members that went.
  void forgetGone();
  // The live member to give up first, other than `keep`; null when none.
  Entry* nextToGiveUp(const Member& keep);
  void giveUp(Entry& entry);
  void endWhenStillHidden(const Entry& entry);

  std::vector<Entry> entries_;
  std::uint64_t events_ = 0;  // orders the members' uses and hidings
  std::uint64_t resets_ = 0;  // a hidden delay set before a reset is dropped
};

}  // namespace services
