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
  FloodsPictureAsks,        // at a request, asks for pictures without end
  FloodsBridgeCalls,        // at a request, calls the app's objects without end, 600 KB a call
  AnswersWithTheWrongKind,  // answers a request with a script's value
  AnswersForAnotherPage,    // answers a request naming the next page
  AnswersOutOfOrder,        // answers a request naming the next sequence
  AnswersTwice,             // answers every request twice
  AsksUnasked,              // asks for a picture after its answer
  StopsReading,             // at a request, asks kHostileProgramPictureAsks pictures, answers, then reads no more
  Trickles,                 // answers a byte at a time, a tenth of a second apart
  SendsAnEmptyHead,         // at a request, sends a frame head of four zero bytes (length 0) and nothing more
  HoldsHeldPages,           // never answers the load of an address holding "held", whatever comes after
  SpinsOnceAnswered,        // answers honestly; once it answered a first request (a warm-up too), a thread spins
  DrawsSlowly,              // answers honestly, a draw after kHostileProgramDrawSeconds of processor time
  SpinsWhileDrawing,        // answers honestly, a draw after kHostileProgramDrawHoldSeconds with two threads spinning
  LogsAndSpinsOnceAnswered,  // as SpinsOnceAnswered, writing kHostileProgramLogBytes of lines to its log as it spins
  HoldsItsWarmUp,    // answers honestly, a warm-up after holding it (kHostileProgramPictureHoldSeconds unless told)
  HoldsEachPicture,  // asks kHostileProgramPictureAsks pictures with its load's reply, answers each after holding it
                     // with two threads spinning (kHostileProgramPictureHoldSeconds unless told)
};

// What an address holds for HoldsHeldPages to hold its load.
inline constexpr const char* kHeldPageMark = "held";

inline constexpr int kHostileProgramPictureAsks = 64;
inline constexpr double kHostileProgramDrawSeconds = 0.3;
// Real time, within a draw's time ceiling.
inline constexpr double kHostileProgramDrawHoldSeconds = 0.4;
inline constexpr std::size_t kHostileProgramLogBytes = 256 * 1024;
// Real time, within a picture's time ceiling.
inline constexpr double kHostileProgramPictureHoldSeconds = 0.5;

// The behaviour's name on the program's command line, and back.
std::string hostilePageBehaviourName(HostilePageBehaviour behaviour);
std::optional<HostilePageBehaviour> hostilePageBehaviourNamed(const std::string& name);

// The program behaving so, for UIWebViewSettings::pageProgram; the pictures
// it asks for are `pictureAddress` with a query of a number, and it holds
// what it holds for `holdSeconds` of real time.
services::WebPageProgram hostilePageProgram(HostilePageBehaviour behaviour,
                                            const std::string& pictureAddress = "https://127.0.0.1/picture",
                                            double holdSeconds = kHostileProgramPictureHoldSeconds);

}  // namespace peers
