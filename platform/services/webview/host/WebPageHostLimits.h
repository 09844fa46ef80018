#pragma once
// WebPageHostLimits: the WebKit page host's own numbers, in one place. What
// a frame may hold either way is WebPageWireLimits (wire/WebPageWire.h).
//
// Thread safety: constants.

#include <cstddef>

namespace services {

struct WebPageHostLimits {
  // A navigation the page asks for waits this long for the app's Decision,
  // then is ignored.
  static constexpr unsigned kDecisionSeconds = 10;
  // Navigations held for the app's Decision at once; past it one is
  // ignored without asking.
  static constexpr std::size_t kMostHeldDecisions = 64;
  // Bridge calls waiting for the app's answer at once (each holds a page's
  // script, so a few at most); past it a call answers undefined.
  static constexpr std::size_t kMostHeldBridgeCalls = 16;
  // Bytes of a page's own alert, confirm or prompt text written to the log.
  static constexpr std::size_t kMostLoggedDialogBytes = 256;
  // Changes of the cookies within this long are told to the app together.
  static constexpr unsigned kCookieQuietMilliseconds = 200;
  // A side or place on a page, in points, past which the page's script
  // world is not believed.
  static constexpr double kMostPoints = 1e9;
  // The window's side before the first page names its viewport, in pixels.
  static constexpr int kFirstSide = 320;
  // A load's handshake ahead with its server (WebPageHostTrust) gives up
  // after this long, and the load goes ahead without it.
  static constexpr unsigned kTrustAheadSeconds = 5;
  // What one read takes from the socket.
  static constexpr std::size_t kReadBytes = 64 * 1024;
  // A drawn cell's pixels, and the frame that carries them, are allocated
  // anew for each cell. Allocations up to kHeapBlockBytes (past the most a
  // cell holds) come from the heap, and up to kKeptFreeBytes (a few cells)
  // of it stay mapped once freed, so each cell reuses pages already faulted
  // in: faulting a cell's pages in anew cost more processor time than
  // converting its pixels.
  static constexpr std::size_t kHeapBlockBytes = 24 * 1024 * 1024;
  static constexpr std::size_t kKeptFreeBytes = 96 * 1024 * 1024;
};

// What starts the prompt of a bridge call: the app object's name and the
// member's follow on lines of their own.
inline constexpr const char* kBridgeMarker = "tl-bridge-call";

// The script world of the host's own scripts: the page's scripts cannot
// reach or change what it sees (its built-ins are its own).
inline constexpr const char* kHostScriptWorld = "tl-host";

}  // namespace services
