#pragma once
// A page program gone bad (program/HostilePageProgram.cpp), for the web
// view's tests: started in place of the real one (UIWebViewSettings::
// pageProgram), it speaks the wire and misbehaves in one way, named by its
// first argument, on the requests about pages (a warm-up it answers as an
// honest engine does, unless it holds it).
//
// Thread safety: pure functions.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/services/webview/WebPageProcess.h"

namespace peers {

enum class HostilePageBehaviour {
  Honest,                   // answers with an empty page, a draw with Done, a script with the draws asked so far
  FloodsBridgeCalls,        // at a request, calls the app's objects without end, 600 KB a call
  AnswersWithTheWrongKind,  // answers a request with a script's value
  AnswersForAnotherPage,    // answers a request naming the next page
  AnswersOutOfOrder,        // answers a request naming the next sequence
  AnswersTwice,             // answers every request twice
  AsksUnasked,              // after its answer, asks the app to run a script, a request only the app makes
  Trickles,                 // answers a byte at a time, a tenth of a second apart
  SendsAnEmptyHead,         // at a request, sends a frame head of four zero bytes (length 0) and nothing more
  HoldsHeldPages,           // never answers the load of an address holding "held", whatever comes after
  SpinsOnceAnswered,        // answers honestly; once it answered a first request (a warm-up too), a thread spins
  DrawsSlowly,              // answers honestly, a draw after kHostileProgramDrawSeconds of processor time
  SpinsWhileDrawing,        // answers honestly, a draw after kHostileProgramDrawHoldSeconds with two threads spinning
  LogsAndSpinsOnceAnswered,  // as SpinsOnceAnswered, writing kHostileProgramLogBytes of lines to its log as it spins
  HoldsItsWarmUp,  // answers honestly, a warm-up after holding it (kHostileProgramHoldSeconds unless told)
};

// What an address holds for HoldsHeldPages to hold its load.
inline constexpr const char* kHeldPageMark = "held";

inline constexpr double kHostileProgramDrawSeconds = 0.3;
// Real time, within a draw's time ceiling.
inline constexpr double kHostileProgramDrawHoldSeconds = 0.4;
inline constexpr std::size_t kHostileProgramLogBytes = 256 * 1024;
// Real time, within a warm-up's time ceiling.
inline constexpr double kHostileProgramHoldSeconds = 0.5;

// The behaviour's name on the program's command line, and back.
std::string hostilePageBehaviourName(HostilePageBehaviour behaviour);
std::optional<HostilePageBehaviour> hostilePageBehaviourNamed(const std::string& name);

// The program behaving so, for UIWebViewSettings::pageProgram; it holds
// what it holds for `holdSeconds` of real time.
services::WebPageProgram hostilePageProgram(HostilePageBehaviour behaviour,
                                            double holdSeconds = kHostileProgramHoldSeconds);

}  // namespace peers
