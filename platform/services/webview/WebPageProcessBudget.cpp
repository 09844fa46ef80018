#include "platform/services/webview/WebPageProcessBudget.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SingleInstances.h"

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
  {
    const Serving serving(serving_);
    // Views in windows that wait keep their turn: one admitted after them
    // may only take its own page shown's place.
    const bool othersWait = firstWaiterInWindow() != waiters_.end();
    while (full() && !othersWait && makeRoom(*member)) {
    }
    if (full() && othersWait) {
      const auto own = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.key == member.get() && !e.holdsLoad; });
      if (own != entries_.end()) giveUp(own->process);
    }
  }
  if (full()) {
    waiters_.push_back({member, member.get()});
    serveWaiters();
    return 0;
  }
  const Process process = count(member);
  // A load that reaches its process while its view is hidden ends as the
  // view's others do.
  if (isHidden(*member)) endWhenStillHidden(member);
  return process;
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

void WebPageProcessBudget::takeBackGrant(const Member& member) {
  const auto waiter = waiterOf(member);
  if (waiter == waiters_.end() || waiter->granted == 0) return;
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
  // A load that reaches its process while its view is hidden ends as the
  // view's others do.
  if (isHidden(*member)) endWhenStillHidden(member);
}

void WebPageProcessBudget::showing(Process process) {
  if (Entry* entry = find(process)) {
    entry->holdsLoad = false;
    entry->usedAt = ++events_;
  }
}

void WebPageProcessBudget::released(Process process) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.process == process; });
  serveWaiters();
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
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return !entry.member.expired(); }));
}

int WebPageProcessBudget::waiting() const {
  return static_cast<int>(
      std::count_if(waiters_.begin(), waiters_.end(), [](const Waiter& waiter) { return !waiter.member.expired(); }));
}

WebPageProcessBudget::Entry* WebPageProcessBudget::find(Process process) {
  const auto entry =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.process == process; });
  return entry == entries_.end() ? nullptr : &*entry;
}

void WebPageProcessBudget::forgetGone() {
  std::erase_if(entries_, [](const Entry& entry) { return entry.member.expired(); });
  std::erase_if(waiters_, [](const Waiter& waiter) { return waiter.member.expired(); });
  std::erase_if(hidden_, [](const auto& hidden) { return hidden.second.member.expired(); });
}

bool WebPageProcessBudget::makeRoom(const Member& admitting) {
  Process process = nextToGiveUp();
  if (process == 0) {
    const auto own = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return e.key == &admitting && !e.holdsLoad && !e.member.expired();
    });
    if (own != entries_.end()) process = own->process;
  }
  if (process == 0) return false;
  giveUp(process);
  return true;
}

WebPageProcessBudget::Process WebPageProcessBudget::nextToGiveUp() const {
  const auto ahead = std::find_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.ahead && !e.member.expired(); });
  if (ahead != entries_.end()) return ahead->process;
  const Entry* next = nullptr;
  std::pair<std::uint64_t, bool> nextRank;
  for (const Entry& entry : entries_) {
    const auto hidden = hidden_.find(entry.key);
    if (hidden == hidden_.end() || entry.member.expired()) continue;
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
    return waiter.granted == 0 && !waiter.member.expired() && !isHidden(*waiter.key);
  });
}

void WebPageProcessBudget::serveWaiters() {
  if (serving_) return;
  const Serving serving(serving_);
  for (auto waiter = firstWaiterInWindow(); waiter != waiters_.end(); waiter = firstWaiterInWindow()) {
    if (full()) {
      if (!makeRoom(*waiter->key)) return;
      continue;  // giving up may have changed the line
    }
    // Granted on a later turn (the member may be in the middle of its own
    // event now), counted from now; the member keeps its place until then.
    const Process process = count(waiter->member.lock());
    waiter->granted = process;
    const std::uint64_t resets = resets_;
    foundation::DispatchQueue::main()->async([this, process, resets] {
      if (resets == resets_) deliver(process);
    });
  }
}

void WebPageProcessBudget::deliver(Process process) {
  const auto waiter =
      std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.granted == process; });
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
  const Entry* entry = find(process);
  if (!entry) return;
  const std::shared_ptr<Member> member = entry->member.lock();
  std::erase_if(entries_, [&](const Entry& e) { return e.process == process; });
  if (member) member->giveUpPageProcess(process);
  serveWaiters();
}

void WebPageProcessBudget::giveUpAllOf(const Member& member) {
  std::vector<Entry> processes;
  std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(processes),
               [&](const Entry& entry) { return entry.key == &member; });
  std::stable_sort(processes.begin(), processes.end(),
                   [](const Entry& a, const Entry& b) { return !a.holdsLoad && b.holdsLoad; });
  for (const Entry& entry : processes) giveUp(entry.process);
}

void WebPageProcessBudget::endWhenStillHidden(const std::shared_ptr<Member>& member) {
  const std::weak_ptr<Member> weak = member;
  const std::uint64_t since = hidden_[member.get()].since;
  const std::uint64_t resets = resets_;
  foundation::DispatchQueue::main()->asyncAfter(kHiddenProcessSeconds, [this, weak, since, resets] {
    const std::shared_ptr<Member> member = weak.lock();
    if (!member || resets != resets_) return;
    const auto hidden = hidden_.find(member.get());
    if (hidden == hidden_.end() || hidden->second.since != since) return;
    giveUpAllOf(*member);
  });
}

}  // namespace services
