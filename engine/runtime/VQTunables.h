#pragma once
// VQTunables: every time-out, delay and limit the engine waits on, in one
// place, with the values of the design as defaults. The engine reads the
// process-wide current set when it starts a wait; tests install a set with
// shortened values. Each layer keeps its own group of fields below.
//
// Thread safety: current() and set() may be called from any thread; current()
// returns a copy, so a set installed later affects only later reads.

#include <cstdint>
#include <string>

namespace velquo {

struct VQTunables {
  // --- runtime base: log ---
  // Bytes after which the current log file is moved aside.
  int64_t logRotateBytes = 0x1fffff;
  // Rotated log files kept beside the current one.
  int logKeptFiles = 3;
  // Lines kept in memory while the log directory is not yet known.
  int logPendingLinesMax = 1000;

  // --- session: login, connect, receive, ping ---
  int64_t loginWaitMs = 42000;
  int64_t connectTimeoutMs = 40000;
  int64_t receiveStepUs = 1000000;
  int64_t pingIntervalMs = 180000;
  // Logged in but the connection has not completed its login this long after
  // the connect: the receive loop gives up on it and reconnects.
  int64_t connectAnswerWatchMs = 42000;

  // --- session: reconnect delays (base + random(spread)) ---
  int64_t reconnectShortBaseMs = 5000;
  int64_t reconnectShortSpreadMs = 5000;
  int64_t reconnectMediumBaseMs = 5000;
  int64_t reconnectMediumSpreadMs = 10000;
  int64_t reconnectLongBaseMs = 15000;
  int64_t reconnectLongSpreadMs = 15000;

  // --- HTTP ---
  // Token request and server-list document.
  int64_t httpShortTimeoutMs = 20000;
  // Every other request.
  int64_t httpTimeoutMs = 40000;
  // A PEM file of extra certificate authorities trusted for HTTPS beside the
  // system's (empty: the system's only). Lets a private deployment, or a
  // test peer with its own certificate, be verified rather than trusted blind.
  std::string httpExtraCaFile;

  // --- chat manager: sending ---
  // A send task waits this long for a connection before it counts an attempt.
  int64_t sendConnectionWaitMs = 20000;
  // ...and this long for the server's acknowledgement of the sent message.
  int64_t sendAckWaitMs = 30000;
  // Attempts of one send task, the first included.
  int sendAttempts = 3;

  // --- rooms, groups and contacts ---
  // Longest wait for the answer to one group or chat-room request.
  int64_t mucWaitMs = 40000;
  // Longest wait for the answer to one roster request.
  int64_t rosterWaitMs = 40000;

  // --- protocol: frames ---
  // Largest frame body, and largest inflated payload, accepted from the peer;
  // a larger one is a parse error, so outside input never makes the parser
  // allocate more than this.
  int64_t maxFrameBytes = 16 * 1024 * 1024;

  // --- protocol: connection and client ---
  // Send time-out of a socket: a write the peer does not take in time fails
  // the connection instead of blocking its senders.
  int64_t socketSendTimeoutMs = 5000;
  // While a queue is being read, a notice asks for its first page again at
  // most once per this interval.
  int64_t syncQueueThrottleMs = 20000;

  static VQTunables current();
  static void set(const VQTunables& tunables);
  // Back to the defaults above.
  static void reset();
};

}  // namespace velquo
