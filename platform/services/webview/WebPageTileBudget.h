#pragma once
// WebPageTileBudget: the memory of the drawn page parts the app holds, the one
// budget of them that every page view of the app shares, as a compositor
// bounds its tile memory (not the app's count of page processes,
// WebPageProcessBudget, nor a page process's memory, WebPageCeilings). A
// view's drawn part is the tiles it keeps (WebPageView::kKeptTiles at
// most), counted together; a tile is a few
// megabytes of pixels (a phone screen at scale 2 holds about four, at
// scale 3 about nine): fifty views each keeping theirs would hold hundreds.
//   - The parts held together stay within mostTileBytes(), counted in
//     screens at the screen's size and scale, so the screens a person goes
//     back through keep their drawings whatever the phone: a view taking a
//     new part first makes the others give theirs back, the one seen least
//     recently first (drawn by the engine, or drawn on screen).
//   - A view that gave its part back asks for it again only when it is
//     looked at (scrolled, drawn on screen or put back in a window), so the
//     views never take parts from each other in turn by themselves.
// Views in a window or in none count alike.
//
// Holders are page views, held weakly: a holder that goes is forgotten, its
// part with it.
//
// Thread safety: main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

class WebPageTileBudget {
 public:
  static constexpr std::size_t kBytesPerPixel = 4;
  // The screens whose drawings all views keep at once, at the screen's size
  // and scale: a stack of page screens a person goes back through.
  static constexpr int kKeptScreens = 8;
  // The largest parts kept at once however small the screen: the part on
  // screen and the one under it, each as large as the engine draws.
  static constexpr std::size_t kLargestPartBytes =
      static_cast<std::size_t>(WebPageWireLimits::kMostTilePixels) * kBytesPerPixel;
  static constexpr int kKeptLargestParts = 2;

  // The bytes of drawn parts all views hold at once: kKeptScreens screens
  // at the main screen's size and scale, and no less than kKeptLargestParts
  // of the largest parts (32 MiB: eight phone screens at scale 2, about 72
  // MB at scale 3).
  static std::size_t mostTileBytes();

  // What the budget asks of a page view.
  class Holder {
   public:
    virtual ~Holder() = default;
    // Drops the holder's drawn part at once. The budget has forgotten it
    // already: the holder tells nothing back.
    virtual void giveBackTile() = 0;
  };

  // The app's budget.
  static WebPageTileBudget& shared();

  // `holder` holds a part of `bytes` now, in place of any it held, seen now;
  // the others give theirs back, least recently seen first, until all fit.
  void hold(const std::shared_ptr<Holder>& holder, std::size_t bytes);
  // `holder`'s part was drawn on screen: it gives way after the others.
  void seen(const Holder& holder);
  // `holder` dropped its part.
  void released(const Holder& holder);

  // The bytes of the parts held now.
  std::size_t heldBytes() const;

  // Back to a new process: no holders.
  void reset();

 private:
  struct Entry {
    std::weak_ptr<Holder> holder;
    const Holder* key = nullptr;
    std::size_t bytes = 0;
    std::uint64_t seenAt = 0;
  };

  Entry* find(const Holder& holder);
  // The part to give back first, other than `keep`'s; null when none.
  Entry* leastRecentlySeen(const Holder& keep);

  std::vector<Entry> entries_;
  std::uint64_t events_ = 0;  // orders the parts' sightings
};

}  // namespace services
