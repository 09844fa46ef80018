#include "platform/services/webview/WebPageProcessBudget.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SingleInstances.h"

namespace services {

WebPageProcessBudget& WebPageProcessBudget::shared() {
  static WebPageProcessBudget budget;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { budget.reset(); });
  return budget;
}

void WebPageProcessBudget::reset() {
  entries_.clear();
  ++resets_;
}

void WebPageProcessBudget::admit(const std::shared_ptr<Member>& member) {
  forgetGone();
  while (liveProcesses() >= kMostLiveProcesses) {
    Entry* next = nextToGiveUp(*member);
    if (!next) break;
    giveUp(*next);  // may add entries: no entry is held across it
  }
  Entry& entry = entryOf(member);
  entry.live = true;
  entry.usedAt = ++events_;
  if (entry.hiddenSince) endWhenStillHidden(entry);
}

void WebPageProcessBudget::released(const Member& member) {
  if (Entry* entry = find(member)) entry->live = false;
}

void WebPageProcessBudget::used(const Member& member) {
  if (Entry* entry = find(member)) entry->usedAt = ++events_;
}

void WebPageProcessBudget::hidden(const std::shared_ptr<Member>& member) {
  forgetGone();
  Entry& entry = entryOf(member);
  entry.hiddenSince = ++events_;
  if (entry.live) endWhenStillHidden(entry);
}

void WebPageProcessBudget::shown(const Member& member) {
  if (Entry* entry = find(member)) {
    entry->hiddenSince.reset();
    entry->usedAt = ++events_;
  }
}

int WebPageProcessBudget::liveProcesses() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const Entry& entry) { return entry.live && !entry.member.expired(); }));
}

WebPageProcessBudget::Entry& WebPageProcessBudget::entryOf(const std::shared_ptr<Member>& member) {
  if (Entry* entry = find(*member)) return *entry;
  Entry& entry = entries_.emplace_back();
  entry.member = member;
  entry.key = member.get();
  return entry;
}

WebPageProcessBudget::Entry* WebPageProcessBudget::find(const Member& member) {
  const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.key == &member && !e.member.expired(); });
  return entry == entries_.end() ? nullptr : &*entry;
}

void WebPageProcessBudget::forgetGone() {
  std::erase_if(entries_, [](const Entry& entry) { return entry.member.expired(); });
}

WebPageProcessBudget::Entry* WebPageProcessBudget::nextToGiveUp(const Member& keep) {
  Entry* next = nullptr;
  for (Entry& entry : entries_) {
    if (!entry.live || entry.key == &keep || entry.member.expired()) continue;
    if (!next) {
      next = &entry;
      continue;
    }
    // A hidden view goes before every shown one, the one hidden longest first;
    // among shown views the one used least recently.
    const bool before = entry.hiddenSince ? !next->hiddenSince || *entry.hiddenSince < *next->hiddenSince
                                          : !next->hiddenSince && entry.usedAt < next->usedAt;
    if (before) next = &entry;
  }
  return next;
}

void WebPageProcessBudget::giveUp(Entry& entry) {
  entry.live = false;
  if (const std::shared_ptr<Member> member = entry.member.lock()) member->giveUpPageProcess();
}

void WebPageProcessBudget::endWhenStillHidden(const Entry& entry) {
  const std::weak_ptr<Member> weak = entry.member;
  const std::uint64_t since = *entry.hiddenSince;
  const std::uint64_t resets = resets_;
  foundation::DispatchQueue::main()->asyncAfter(kHiddenProcessSeconds, [this, weak, since, resets] {
    const std::shared_ptr<Member> member = weak.lock();
    if (!member || resets != resets_) return;
    Entry* entry = find(*member);
    if (entry && entry->live && entry->hiddenSince == since) giveUp(*entry);
  });
}

}  // namespace services
