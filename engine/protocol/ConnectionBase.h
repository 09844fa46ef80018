#pragma once
// The transport under the protocol client: a byte pipe to the chat server
// that knows nothing of frames. It delivers whatever arrives to its data
// handler and writes whatever it is given.
//
// Thread safety: see ConnectionTCPBase; the base only holds the settings,
// which are set before connect.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace velquo::protocol {

class ConnectionBase;
class LogSink;

// Why a connection ended; passed to handleDisconnect and on to the
// connection listeners of the protocol client.
inline constexpr int kReasonSocketError = 1;
inline constexpr int kReasonPeerClosed = 3;
inline constexpr int kReasonRefused = 4;
inline constexpr int kReasonHostNotFound = 5;
inline constexpr int kReasonConnectTimeout = 6;
inline constexpr int kReasonLoginRefused = 11;
inline constexpr int kReasonUserRemoved = 12;
inline constexpr int kReasonOtherDevice = 13;
inline constexpr int kReasonOwnDisconnect = 14;
inline constexpr int kReasonNotConnected = 15;

// Connection states.
inline constexpr int kStateDisconnected = 0;
inline constexpr int kStateConnecting = 1;
inline constexpr int kStateConnected = 2;

// The connection's callbacks; implemented by the protocol client. No
// connection lock is held while these run, so they may send, disconnect and
// clean up.
class ConnectionDataHandler {
 public:
  virtual ~ConnectionDataHandler() = default;
  virtual void handleReceivedData(ConnectionBase* connection, const std::string& data) = 0;
  virtual void handleConnect(ConnectionBase* connection) = 0;
  virtual void handleDisconnect(ConnectionBase* connection, int reason) = 0;
};

class ConnectionBase {
 public:
  // The connection factory: kind 0 makes a TCP client connection to port
  // 5222 with an empty host; any other kind gives null.
  static std::unique_ptr<ConnectionBase> create(int kind);

  ConnectionBase() = default;
  ConnectionBase(const ConnectionBase&) = delete;
  ConnectionBase& operator=(const ConnectionBase&) = delete;
  virtual ~ConnectionBase() = default;

  // 0 on success or while already connecting/connected; 15 without a data
  // handler; else the disconnect reason 4, 5 or 6 (the handler was told).
  virtual int connect(int timeoutSeconds) = 0;
  // One read step: 0 (data delivered or nothing in time), 15 (not
  // connected or stopped), 1 (read error) or 3 (closed by the peer).
  virtual int recv(int timeoutMicroseconds) = 0;
  // True when every byte was written.
  virtual bool send(const std::string& data) = 0;
  // Blocking read loop until stopped; see the implementation.
  virtual int receive() = 0;
  // Stops reading; the socket stays open until cleanup. A read step waiting
  // on another thread is woken, so the call does not wait out its time-out.
  virtual void disconnect() = 0;
  // Ends the read step in progress (or the next one) at once, as if its time
  // ran out, so work queued behind the reading thread runs without waiting
  // out the step. Any thread.
  virtual void wakeReceive() = 0;
  virtual void cleanup() {}
  virtual void getStatistics(int64_t& received, int64_t& sent) = 0;
  // An unconnected connection of the same kind, data handler and port.
  virtual std::unique_ptr<ConnectionBase> newInstance() const = 0;

  void setDataHandler(ConnectionDataHandler* handler) { dataHandler_ = handler; }
  ConnectionDataHandler* dataHandler() const { return dataHandler_; }
  void setLogSink(const LogSink* sink) { logSink_ = sink; }
  const LogSink* logSink() const { return logSink_; }

  int state() const { return state_.load(); }

  void setServer(const std::string& host, int port) {
    host_ = host;
    port_ = port;
  }
  const std::string& host() const { return host_; }
  int port() const { return port_; }

 protected:
  void setState(int state) { state_.store(state); }
  void log(int level, const std::string& text) const;

 private:
  ConnectionDataHandler* dataHandler_ = nullptr;
  const LogSink* logSink_ = nullptr;
  std::atomic<int> state_{kStateDisconnected};
  std::string host_;
  int port_ = -1;
};

}  // namespace velquo::protocol
