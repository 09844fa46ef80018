#pragma once
// A plain TCP connection: reads, writes, stop and clean-up. The client side
// connect lives in ConnectionTCPClient.
//
// Thread safety: recv/receive run on one reading thread, send on any thread;
// wakeReceive and disconnect may be called from any thread and cut a read
// step short. The receive lock serialises reads, connect, disconnect and
// cleanup; the send lock serialises writes, connect and cleanup; where both
// are taken the receive lock comes first. No lock is held while the data
// handler runs.

#include <array>

#include "engine/protocol/ConnectionBase.h"
#include "engine/protocol/Mutex.h"

namespace velquo::protocol {

// Bytes asked for per read.
inline constexpr int kReceiveBufferSize = 8192;

class ConnectionTCPBase : public ConnectionBase {
 public:
  ConnectionTCPBase();
  ~ConnectionTCPBase() override;

  bool send(const std::string& data) override;
  int receive() override;
  void disconnect() override;
  void wakeReceive() override;
  void cleanup() override;
  void getStatistics(int64_t& received, int64_t& sent) override;

 protected:
  // Creates a stream socket with the send time-out, address reuse and no
  // SIGPIPE; -4 on failure.
  int getSocket(int family, int type, int protocol);
  void closeSocket(int socket);
  std::string errnoText(const std::string& what, int error) const;
  // Waits up to `microseconds` (< 0: no limit) for the socket to become
  // readable or for a wake-up: above 0 readable, 0 timed out or woken, below
  // 0 failed (errno set). A wake-up is used up by the wait that sees it.
  int waitReadable(int64_t microseconds);

  Mutex sendLock_;
  Mutex receiveLock_;
  std::array<char, kReceiveBufferSize + 1> receiveBuffer_{};
  int socket_ = -1;
  int64_t bytesReceived_ = 0;
  int64_t bytesSent_ = 0;
  int bufferSize_ = kReceiveBufferSize;
  std::atomic<bool> cancel_{true};
  // Event counter a read step polls beside the socket; written by
  // wakeReceive. -1 when it could not be made (steps then run their time).
  int wakeFd_ = -1;
};

}  // namespace velquo::protocol
