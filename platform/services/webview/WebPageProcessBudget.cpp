#include "platform/services/webview/WebPageProcessBudget.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SingleInstances.h"

namespace services {
namespace {

// The order processes are given up in: one started ahead, a hidden view's,
// a page shown, the page shown of the view making room (its load will take
// its place), a load.
enum Order { kAhead = 0, kHiddenView = 1, kPageShown = 2, kOwnPageShown = 3, kLoad = 4 };

}  // namespace

WebPageProcessBudget& WebPageProcessBudget::shared() {
  static WebPageProcessBudget budget;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { budget.reset(); });
  return budget;
}

void WebPageProcessBudget::reset() {
  entries_.clear();
  hidden_.clear();
  ++resets_;
}

WebPageProcessBudget::Process WebPageProcessBudget::admit(const std::shared_ptr<Member>& member) {
  forgetGone();
  while (liveProcesses() >= kMostLiveProcesses) {
    const Entry* next = nextToGiveUp(*member);
    if (!next) break;
    giveUp(next->process);  // may add or drop entries: no entry is held across it
  }
  const Process process = ++processes_;
  entries_.push_back({process, member, member.get(), true, false, 0});
  count(process, member);
  return process;
}

WebPageProcessBudget::Process WebPageProcessBudget::admitAhead(const std::shared_ptr<Member>& keeper) {
  forgetGone();
  if (liveProcesses() >= kMostLiveProcesses) return 0;
  const Process process = ++processes_;
  entries_.push_back({process, keeper, keeper.get(), false, true, ++events_});
  return process;
}

void WebPageProcessBudget::adopt(Process process, const std::shared_ptr<Member>& member) {
  Entry* entry = find(process);
  if (!entry) return;
  *entry = {process, member, member.get(), true, false, 0};
  count(process, member);
}

void WebPageProcessBudget::count(Process process, const std::shared_ptr<Member>& member) {
  find(process)->usedAt = ++events_;
  // A load that reaches its process while its view is hidden ends as the
  // view's others do.
  if (hidden_.contains(member.get())) endWhenStillHidden(member);
}

void WebPageProcessBudget::showing(Process process) {
  if (Entry* entry = find(process)) {
    entry->holdsLoad = false;
    entry->usedAt = ++events_;
  }
}

void WebPageProcessBudget::released(Process process) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.process == process; });
}

void WebPageProcessBudget::hidden(const std::shared_ptr<Member>& member) {
  forgetGone();
  hidden_[member.get()] = {member, ++events_};
  endWhenStillHidden(member);
}

void WebPageProcessBudget::shown(const Member& member) {
  hidden_.erase(&member);
  for (Entry& entry : entries_) {
    if (entry.key == &member) entry.usedAt = ++events_;
  }
}

int WebPageProcessBudget::liveProcesses() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return !entry.member.expired(); }));
}

WebPageProcessBudget::Entry* WebPageProcessBudget::find(Process process) {
  const auto entry =
      std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.process == process; });
  return entry == entries_.end() ? nullptr : &*entry;
}

void WebPageProcessBudget::forgetGone() {
  std::erase_if(entries_, [](const Entry& entry) { return entry.member.expired(); });
  std::erase_if(hidden_, [](const auto& hidden) { return hidden.second.member.expired(); });
}

std::pair<int, std::uint64_t> WebPageProcessBudget::rank(const Entry& entry, const Member& admitting) const {
  if (entry.ahead) return {kAhead, entry.usedAt};
  if (const auto hidden = hidden_.find(entry.key); hidden != hidden_.end()) return {kHiddenView, hidden->second.since};
  if (entry.holdsLoad) return {kLoad, entry.usedAt};
  return {entry.key == &admitting ? kOwnPageShown : kPageShown, entry.usedAt};
}

const WebPageProcessBudget::Entry* WebPageProcessBudget::nextToGiveUp(const Member& admitting) const {
  const Entry* next = nullptr;
  for (const Entry& entry : entries_) {
    // A view's load is never given up for its own next one.
    if ((entry.key == &admitting && entry.holdsLoad) || entry.member.expired()) continue;
    if (!next || rank(entry, admitting) < rank(*next, admitting)) next = &entry;
  }
  return next;
}

void WebPageProcessBudget::giveUp(Process process) {
  const Entry* entry = find(process);
  if (!entry) return;
  const std::shared_ptr<Member> member = entry->member.lock();
  released(process);
  if (member) member->giveUpPageProcess(process);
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
    // The page shown first, so that a load under way is what the view
    // shows again when back.
    std::vector<Process> processes;
    for (const Entry& entry : entries_) {
      if (entry.key == member.get()) processes.push_back(entry.process);
    }
    std::stable_sort(processes.begin(), processes.end(),
                     [&](Process a, Process b) { return !find(a)->holdsLoad && find(b)->holdsLoad; });
    for (const Process process : processes) giveUp(process);
  });
}

}  // namespace services
