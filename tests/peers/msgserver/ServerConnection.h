#pragma once
// One client connection of the local messaging server: a reader thread that
// cuts the byte stream into length-prefixed MSync frames (inflating zlib
// payloads), and a writer that frames and compresses outgoing ones.
//
// Thread safety: sendFrame/sendRaw/close/reset may be called from any thread;
// the frame callback runs on the connection's reader thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velquo::pb {
class MSync;
}  // namespace velquo::pb

namespace msgserver {

// Frames longer than this, or whose payload inflates past it, are taken as
// a broken peer's and end the connection (unless the server sets another).
inline constexpr uint32_t kMaxFrameBytes = 16 * 1024 * 1024;
// How often the reader looks at its stop and fault requests, in ms.
inline constexpr int kReaderPollMs = 20;
// A client that takes no bytes for this long fails the write, so one stuck
// client never blocks the server's other threads.
inline constexpr int kSendTimeoutMs = 2000;

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
 public:
  // Called per frame with the payload already inflated; `compressed` tells
  // whether it arrived zlib-compressed. A frame that does not decode is
  // reported with `valid` false and ends the connection.
  using FrameCallback = std::function<void(ServerConnection&, const velquo::pb::MSync& frame,
                                           bool compressed, bool valid)>;
  using ClosedCallback = std::function<void(ServerConnection&)>;

  // `serial` tells the server's connections apart in what it received.
  ServerConnection(int socket, FrameCallback onFrame, ClosedCallback onClosed, uint64_t serial = 0);
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;
  ~ServerConnection();

  void start();
  // Ends the reader and joins it; not from the reader thread itself.
  void stop();

  // Frames and writes; with a compression type (1 zlib) the payload is
  // compressed when that does not enlarge it. False once closed.
  bool sendFrame(velquo::pb::MSync frame, uint32_t compression);
  bool sendRaw(const std::string& bytes);

  // Close with FIN, or reset with RST; done by the reader thread.
  void close();
  void reset();
  bool closed() const { return closed_.load(); }
  // True once the client ended the connection in order (FIN) with nothing
  // of it left unread: a client that closes with unread bytes resets it.
  bool closedInOrderByClient() const;

  void setCompression(uint32_t type) { compression_.store(type); }
  // The longest frame taken from now on (kMaxFrameBytes until set).
  void setMaxFrameBytes(uint32_t bytes) { maxFrameBytes_.store(bytes); }
  uint32_t compression() const { return compression_.load(); }

  void setUser(const std::string& user);
  std::string user() const;
  uint64_t serial() const { return serial_; }

 private:
  enum Request { kNone = 0, kClose = 1, kReset = 2, kStop = 3 };

  void readLoop();
  // Handles every complete frame in the buffer; false to end the connection.
  bool drainFrames(std::string& buffer);
  void shutdownSocket(bool reset);
  // A reset that arrived after the client's FIN (bytes it never read).
  bool pendingError() const;

  FrameCallback onFrame_;
  ClosedCallback onClosed_;
  std::thread reader_;
  mutable std::mutex mutex_;  // socket for writers, user
  int socket_;
  const uint64_t serial_;
  std::atomic<uint32_t> maxFrameBytes_{kMaxFrameBytes};
  std::string user_;
  std::atomic<uint32_t> compression_{0};
  std::atomic<int> request_{kNone};
  std::atomic<bool> closed_{false};
  std::atomic<bool> clientFinished_{false};
};

// Frame bytes: 4-byte big-endian length + the serialised MSync.
std::string frameBytes(const velquo::pb::MSync& frame);

}  // namespace msgserver
