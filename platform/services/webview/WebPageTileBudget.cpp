/*
 * Keeps a list of who holds drawn parts and how many bytes each, and evicts by least recent use.
 * Taking a part stamps its entry from a shared counter, as does a sighting, and the lowest stamp
 * gives way first. Only taking a part evicts; sightings and releases just update the list.
 */
#include "platform/services/webview/WebPageTileBudget.h"

#include <algorithm>

#include "platform/foundation/SingleInstances.h"
#include "platform/uikit/UIScreen.h"

namespace services {

WebPageTileBudget& WebPageTileBudget::shared() {
  static WebPageTileBudget budget;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { budget.reset(); });
  return budget;
}

void WebPageTileBudget::reset() { entries_.clear(); }

// A 360 by 640 point screen at scale 3 has 2,073,600 pixels, so eight screens at 4 bytes come to
// 66,355,200 bytes.
std::size_t WebPageTileBudget::mostTileBytes() {
  const uikit::UIScreen& screen = uikit::UIScreen::mainScreen();
  const uikit::CGSize points = screen.bounds().size;
  const double pixels = points.width * points.height * screen.scale() * screen.scale();
  const auto screens = static_cast<std::size_t>(kKeptScreens * pixels * kBytesPerPixel);
  return std::max(screens, kKeptLargestParts * kLargestPartBytes);
}

void WebPageTileBudget::hold(const std::shared_ptr<Holder>& holder, std::size_t bytes) {
  std::erase_if(entries_, [](const Entry& entry) { return entry.holder.expired(); });
  Entry* entry = find(*holder);
  if (!entry) entry = &entries_.emplace_back(Entry{holder, holder.get()});
  // Replaces the earlier count rather than adding to it, so a holder passes the total of its
  // parts.
  entry->bytes = bytes;
  entry->seenAt = ++events_;
  const std::size_t most = mostTileBytes();
  while (heldBytes() > most) {
    Entry* oldest = leastRecentlySeen(*holder);
    // Only the caller's part is left: it stays even when it alone exceeds the limit.
    if (!oldest) break;
    // Forgotten before it is told: the holder may hold or drop parts meanwhile.
    const std::shared_ptr<Holder> giving = oldest->holder.lock();
    // The erase leaves `oldest` dangling, so the loop searches afresh each turn.
    entries_.erase(entries_.begin() + (oldest - entries_.data()));
    if (giving) giving->giveBackTile();
  }
}

void WebPageTileBudget::seen(const Holder& holder) {
  if (Entry* entry = find(holder)) entry->seenAt = ++events_;
}

void WebPageTileBudget::released(const Holder& holder) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.key == &holder; });
}

std::size_t WebPageTileBudget::heldBytes() const {
  std::size_t bytes = 0;
  for (const Entry& entry : entries_) {
    if (!entry.holder.expired()) bytes += entry.bytes;
  }
  return bytes;
}

// An expired entry never matches, since a new holder may reuse its address.
WebPageTileBudget::Entry* WebPageTileBudget::find(const Holder& holder) {
  const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.key == &holder && !e.holder.expired(); });
  return entry == entries_.end() ? nullptr : &*entry;
}

WebPageTileBudget::Entry* WebPageTileBudget::leastRecentlySeen(const Holder& keep) {
  Entry* oldest = nullptr;
  for (Entry& entry : entries_) {
    if (entry.key == &keep || entry.holder.expired()) continue;
    if (!oldest || entry.seenAt < oldest->seenAt) oldest = &entry;
  }
  return oldest;
}

}  // namespace services
