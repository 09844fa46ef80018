#include "platform/services/webview/WebPageProcessBudget.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/services/webview/WebPageProcess.h"

namespace services {
namespace {

// Holds `flag` set while in scope: giving a process up calls back into the
// budget (released, withdraw), which must not serve the waiters meanwhile.
class Serving {
 public:
  explicit Serving(bool& flag) : flag_(flag), was_(std::exchange(flag, true)) {}
  ~Serving() { flag_ = was_; }
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

WebPageProcessBudget& WebPageProcessBudget::shared() {
  static WebPageProcessBudget budget;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { budget.reset(); });
  return budget;
}

void WebPageProcessBudget::reset() {
  entries_.clear();
  waiters_.clear();
  hidden_.clear();
  serving_ = false;
  ++resets_;
}

WebPageProcessBudget::Process WebPageProcessBudget::admit(const std::shared_ptr<Member>& member) {
  forgetGone();
  withdraw(*member);
  if (!full()) {
    const Process process = count(member);
    endWhenStillHidden(member);
    return process;
  }
  // Views in windows that wait keep their turn: one admitted after them
  // may only take its own page shown's place.
  const bool othersWait = firstWaiterInWindow() != waiters_.end();
  waiters_.push_back({member, member.get()});
  {
    const Serving serving(serving_);
    if (!othersWait) {
      makeRoom(waiters_.back());
    } else if (Entry* own = ownPageShown(*member)) {
      waiters_.back().heirOf = own->process;
      giveUp(own->process);
    }
  }
  serveWaiters();
  return 0;
}

void WebPageProcessBudget::withdraw(const Member& member) {
  const auto waiter = waiterOf(member);
  if (waiter == waiters_.end()) return;
  const Process granted = waiter->granted;
  waiters_.erase(waiter);
  // A place granted and not delivered yet goes to the next that waits.
  if (granted != 0) released(granted);
}

std::deque<WebPageProcessBudget::Waiter>::iterator WebPageProcessBudget::waiterOf(const Member& member) {
  return std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& waiter) { return waiter.key == &member; });
}

std::deque<WebPageProcessBudget::Waiter>::iterator WebPageProcessBudget::waiterGranted(Process process) {
  return std::find_if(waiters_.begin(), waiters_.end(),
                      [&](const Waiter& waiter) { return waiter.granted == process; });
}

void WebPageProcessBudget::takeBackGrant(const Member& member) {
  const auto waiter = waiterOf(member);
  if (waiter == waiters_.end()) return;
  // A place claimed on its way out is unclaimed again.
  waiter->heirOf = 0;
  if (waiter->granted == 0) return;
  const Process granted = std::exchange(waiter->granted, 0);
  std::erase_if(entries_, [&](const Entry& entry) { return entry.process == granted; });
}

WebPageProcessBudget::Process WebPageProcessBudget::count(const std::shared_ptr<Member>& member) {
  const Process process = ++processes_;
  entries_.push_back({process, member, member.get(), true, false, ++events_});
  return process;
}

WebPageProcessBudget::Process WebPageProcessBudget::admitAhead(const std::shared_ptr<Member>& keeper) {
  forgetGone();
  if (full() || waiting() > 0) return 0;
  const Process process = ++processes_;
  entries_.push_back({process, keeper, keeper.get(), false, true, ++events_});
  return process;
}

void WebPageProcessBudget::adopt(Process process, const std::shared_ptr<Member>& member) {
  Entry* entry = find(process);
  if (!entry) return;
  *entry = {process, member, member.get(), true, false, ++events_};
  endWhenStillHidden(member);
}

void WebPageProcessBudget::showing(Process process) {
  if (Entry* entry = find(process)) {
    entry->holdsLoad = false;
    entry->usedAt = ++events_;
  }
}

void WebPageProcessBudget::ending(Process process) {
  Entry* entry = find(process);
  if (!entry || entry->going) return;
  markGoing(*entry);
  serveWaiters();
}

void WebPageProcessBudget::released(Process process) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.process == process; });
  serveWaiters();
  if (!full() && waiting() == 0 && placeFreed_) placeFreed_();
}

void WebPageProcessBudget::countUntilGone(WebPageProcess& channel, Process process) {
  const std::uint64_t resets = resets_;
  channel.whenGone([this, process, resets] {
    if (resets == resets_) released(process);
  });
}

void WebPageProcessBudget::markGoing(Entry& entry) {
  entry.going = true;
  entry.member.reset();
  entry.key = nullptr;
  entry.ahead = false;
}

void WebPageProcessBudget::hidden(const std::shared_ptr<Member>& member) {
  forgetGone();
  hidden_[member.get()] = {member, ++events_};
  // A grant on its way to it goes to the next view in a window that waits,
  // or back to the budget; it keeps its place in the line for when it is
  // back.
  takeBackGrant(*member);
  serveWaiters();
  if (firstWaiterInWindow() != waiters_.end()) {
    giveUpAllOf(*member);
    return;
  }
  endWhenStillHidden(member);
}

void WebPageProcessBudget::shown(const Member& member) {
  hidden_.erase(&member);
  for (Entry& entry : entries_) {
    if (entry.key == &member) entry.usedAt = ++events_;
  }
  serveWaiters();
}

int WebPageProcessBudget::liveProcesses() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const Entry& entry) { return entry.going || !entry.member.expired(); }));
}

int WebPageProcessBudget::waiting() const {
  return static_cast<int>(
      std::count_if(waiters_.begin(), waiters_.end(), [](const Waiter& waiter) { return !waiter.member.expired(); }));
}

int WebPageProcessBudget::goingProcesses() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.going; }));
}

WebPageProcessBudget::Entry* WebPageProcessBudget::find(Process process) {
  const auto entry =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.process == process; });
  return entry == entries_.end() ? nullptr : &*entry;
}

void WebPageProcessBudget::forgetGone() {
  // A member that went let its processes go first (they count until gone):
  // what is left of it are places granted and not delivered.
  std::erase_if(entries_, [](const Entry& entry) { return !entry.going && entry.member.expired(); });
  std::erase_if(waiters_, [](const Waiter& waiter) { return waiter.member.expired(); });
  std::erase_if(hidden_, [](const auto& hidden) { return hidden.second.member.expired(); });
}

bool WebPageProcessBudget::makeRoom(Waiter& waiter) {
  if (const Process going = unclaimedGoing()) {
    waiter.heirOf = going;
    return true;
  }
  Process process = nextToGiveUp();
  if (process == 0) {
    if (const Entry* own = ownPageShown(*waiter.key)) process = own->process;
  }
  if (process == 0) return false;
  // Claimed before it is given up: giving up may call back and move the line.
  waiter.heirOf = process;
  giveUp(process);
  return true;
}

WebPageProcessBudget::Entry* WebPageProcessBudget::ownPageShown(const Member& member) {
  const auto own = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.key == &member && !e.going && !e.holdsLoad && !e.member.expired();
  });
  return own == entries_.end() ? nullptr : &*own;
}

WebPageProcessBudget::Process WebPageProcessBudget::unclaimedGoing() const {
  for (const Entry& entry : entries_) {
    if (entry.going && std::none_of(waiters_.begin(), waiters_.end(),
                                    [&](const Waiter& waiter) { return waiter.heirOf == entry.process; })) {
      return entry.process;
    }
  }
  return 0;
}

WebPageProcessBudget::Process WebPageProcessBudget::nextToGiveUp() const {
  const auto ahead = std::find_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.ahead && !e.going && !e.member.expired(); });
  if (ahead != entries_.end()) return ahead->process;
  const Entry* next = nullptr;
  std::pair<std::uint64_t, bool> nextRank;
  for (const Entry& entry : entries_) {
    const auto hidden = hidden_.find(entry.key);
    if (hidden == hidden_.end() || entry.going || entry.member.expired()) continue;
    // Hidden longest first; of one view, its page shown before its load.
    const std::pair<std::uint64_t, bool> rank{hidden->second.since, entry.holdsLoad};
    if (!next || rank < nextRank) {
      next = &entry;
      nextRank = rank;
    }
  }
  return next ? next->process : 0;
}

std::deque<WebPageProcessBudget::Waiter>::iterator WebPageProcessBudget::firstWaiterInWindow() {
  return std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& waiter) {
    return waiter.granted == 0 && waiter.heirOf == 0 && !waiter.member.expired() && !isHidden(*waiter.key);
  });
}

void WebPageProcessBudget::serveWaiters() {
  if (serving_) return;
  const Serving serving(serving_);
  // A place freed goes first to the view that claimed it while its process
  // went, as it would have had that process gone before it asked (a view
  // that left its window since gave its claim up and waits on in its place).
  for (Waiter& waiter : waiters_) {
    if (full()) break;
    if (waiter.heirOf == 0 || find(waiter.heirOf)) continue;
    if (waiter.member.expired()) {
      waiter.heirOf = 0;
    } else {
      grant(waiter);
    }
  }
  for (auto waiter = firstWaiterInWindow(); waiter != waiters_.end(); waiter = firstWaiterInWindow()) {
    if (!full()) {
      grant(*waiter);
    } else if (!makeRoom(*waiter)) {
      return;
    }
    // Giving up may have changed the line.
  }
}

void WebPageProcessBudget::grant(Waiter& waiter) {
  waiter.heirOf = 0;
  // Granted on a later turn (the member may be in the middle of its own
  // event now), counted from now; the member keeps its place until then.
  const std::shared_ptr<Member> member = waiter.member.lock();
  const Process process = count(member);
  endWhenStillHidden(member);
  waiter.granted = process;
  const std::uint64_t resets = resets_;
  foundation::DispatchQueue::main()->async([this, process, resets] {
    if (resets == resets_) deliver(process);
  });
}

void WebPageProcessBudget::deliver(Process process) {
  const auto waiter = waiterGranted(process);
  // Taken back or withdrawn meanwhile: the place went on already.
  if (waiter == waiters_.end()) return;
  const std::shared_ptr<Member> member = waiter->member.lock();
  waiters_.erase(waiter);
  if (member) {
    member->pageProcessGranted(process);
  } else {
    released(process);
  }
}

void WebPageProcessBudget::giveUp(Process process) {
  Entry* entry = find(process);
  if (!entry || entry->going) return;
  // A place granted to a hidden view and not delivered yet holds no
  // process: it is the budget's again at once, and the view waits on.
  const auto granted = waiterGranted(process);
  if (granted != waiters_.end()) {
    takeBackGrant(*granted->key);
    serveWaiters();
    return;
  }
  const std::shared_ptr<Member> member = entry->member.lock();
  markGoing(*entry);
  if (member) member->giveUpPageProcess(process);
  serveWaiters();
}

void WebPageProcessBudget::giveUpAllOf(const Member& member) {
  std::vector<Entry> processes;
  std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(processes),
               [&](const Entry& entry) { return entry.key == &member && !entry.going; });
  std::stable_sort(processes.begin(), processes.end(),
                   [](const Entry& a, const Entry& b) { return !a.holdsLoad && b.holdsLoad; });
  for (const Entry& entry : processes) giveUp(entry.process);
}

void WebPageProcessBudget::endWhenStillHidden(const std::shared_ptr<Member>& member) {
  const auto hiddenNow = hidden_.find(member.get());
  if (hiddenNow == hidden_.end()) return;
  const std::weak_ptr<Member> weak = member;
  const std::uint64_t since = hiddenNow->second.since;
  const std::uint64_t resets = resets_;
  lifeline_.after(this, kHiddenProcessSeconds, [this, weak, since, resets] {
    const std::shared_ptr<Member> member = weak.lock();
    if (!member || resets != resets_) return;
    const auto hidden = hidden_.find(member.get());
    if (hidden == hidden_.end() || hidden->second.since != since) return;
    giveUpAllOf(*member);
  });
}

}  // namespace services
