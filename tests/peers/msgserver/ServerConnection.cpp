/*
 * Runs one client socket with a reader thread that polls, receives, cuts the bytes into frames and
 * reports them through onFrame_. Once start() has run, the reader alone closes the socket until it
 * is joined: close(), reset() and stop() just post a value in request_, which the loop picks up at
 * its next turn. Writers on other threads share the socket under mutex_, which shutdownSocket also
 * takes. When the loop ends, onClosed_ is called as its last step.
 */
#include "tests/peers/msgserver/ServerConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "engine/protocol/Compression.h"
#include "engine/protocol/generated/msync.pb.h"

namespace msgserver {
namespace {

// Needs at least four bytes, which drainFrames checks first. Going through unsigned char keeps
// bytes above 0x7f from being sign-extended.
uint32_t readLength(const std::string& buffer) {
  const auto* b = reinterpret_cast<const unsigned char*>(buffer.data());
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

}  // namespace

std::string frameBytes(const velquo::pb::MSync& frame) {
  const std::string body = frame.SerializeAsString();
  const auto length = static_cast<uint32_t>(body.size());
  std::string bytes;
  bytes.reserve(body.size() + 4);
  // Most significant byte first: a body of 258 bytes gets the prefix 00 00 01 02, which readLength
  // turns back into 258.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((length >> shift) & 0xff));
  return bytes + body;
}

ServerConnection::ServerConnection(int socket, FrameCallback onFrame, ClosedCallback onClosed,
                                   uint64_t serial)
    : onFrame_(std::move(onFrame)), onClosed_(std::move(onClosed)), socket_(socket), serial_(serial) {
  // 2000 ms becomes 2 s and 0 us. A send that runs into this limit without writing returns -1,
  // which sendRaw reports as false.
  timeval timeout{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
  ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

ServerConnection::~ServerConnection() {
  stop();
  // Still open here if the reader never ran. After stop() has joined the reader, nothing else
  // closes it.
  if (socket_ >= 0) ::close(socket_);
}

void ServerConnection::start() { reader_ = std::thread([this] { readLoop(); }); }

void ServerConnection::stop() {
  int expected = kNone;
  // The first request wins: a stop() that follows reset() does not replace it, so the client still
  // gets its RST.
  request_.compare_exchange_strong(expected, kStop);
  if (reader_.joinable()) reader_.join();
}

void ServerConnection::close() {
  int expected = kNone;
  request_.compare_exchange_strong(expected, kClose);
}

void ServerConnection::reset() {
  int expected = kNone;
  request_.compare_exchange_strong(expected, kReset);
}

void ServerConnection::setUser(const std::string& user) {
  std::lock_guard lock(mutex_);
  user_ = user;
}

std::string ServerConnection::user() const {
  std::lock_guard lock(mutex_);
  return user_;
}

bool ServerConnection::sendFrame(velquo::pb::MSync frame, uint32_t compression) {
  // Cleared so that a payload that goes out uncompressed, because it is empty or compress()
  // declined, is not marked as compressed.
  frame.clear_compress_algorimth();
  if (compression != 0 && !frame.payload().empty()) {
    const velquo::protocol::CompressionZlib zlib(kMaxFrameBytes);
    std::string packed;
    if (zlib.compress(frame.payload(), packed)) {
      frame.set_payload(packed);
      frame.set_compress_algorimth(compression);
    }
  }
  return sendRaw(frameBytes(frame));
}

bool ServerConnection::sendRaw(const std::string& bytes) {
  // Held for the whole frame, so frames from two threads cannot mix on the wire and the reader
  // cannot close the descriptor in mid-write.
  std::lock_guard lock(mutex_);
  if (socket_ < 0 || closed_.load()) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the client has gone from would raise SIGPIPE
    // and by default end the process.
    const ssize_t n = ::send(socket_, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

bool ServerConnection::closedInOrderByClient() const { return clientFinished_.load(); }

bool ServerConnection::pendingError() const {
  std::lock_guard lock(mutex_);
  int error = 0;
  socklen_t length = sizeof(error);
  ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length);
  return error != 0;
}

void ServerConnection::shutdownSocket(bool reset) {
  std::lock_guard lock(mutex_);
  if (socket_ < 0) return;
  if (reset) {
    // Linger 0 makes close send RST instead of FIN.
    linger hard{1, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
  }
  ::close(socket_);
  // Marks the socket as gone for writers and the destructor, so the descriptor number, which the
  // system may hand out again, is not used or closed twice.
  socket_ = -1;
  closed_.store(true);
}

void ServerConnection::readLoop() {
  std::string buffer;
  char chunk[16384];
  bool open = true;
  while (open) {
    const int request = request_.load();
    if (request != kNone) {
      shutdownSocket(request == kReset);
      break;
    }
    // Read without the lock, since this thread is the one that changes socket_ while the loop
    // runs.
    pollfd pfd{socket_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, kReaderPollMs);
    // A timeout leads back to the request check, so a quiet connection still notices close() or
    // stop() within about kReaderPollMs.
    if (ready <= 0) continue;
    const ssize_t n = ::recv(socket_, chunk, sizeof(chunk), 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // Must come before shutdownSocket, as the error can be read only while the socket is open,
      // and before onClosed_, which can then ask closedInOrderByClient().
      if (n == 0) clientFinished_.store(!pendingError());
      shutdownSocket(false);
      break;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    open = drainFrames(buffer);
    if (!open) shutdownSocket(false);
  }
  closed_.store(true);
  // Runs on the reader thread, so the callback must not call stop(), which would join the thread
  // to itself.
  if (onClosed_) onClosed_(*this);
}

bool ServerConnection::drainFrames(std::string& buffer) {
  while (buffer.size() >= 4) {
    const uint32_t length = readLength(buffer);
    const uint32_t limit = maxFrameBytes_.load();
    // Checked before the body has arrived, so a huge length does not make the buffer grow. With
    // the default limit, 01 00 00 00 (16777216) passes and 01 00 00 01 is refused.
    if (length > limit) {
      onFrame_(*this, velquo::pb::MSync(), false, false);
      return false;
    }
    // The body is not complete yet; the bytes stay in the buffer for the next receive. The size_t
    // sum cannot wrap at 32 bits.
    if (buffer.size() < size_t{length} + 4) return true;
    velquo::pb::MSync frame;
    // A zero-length frame has no command and so counts as invalid.
    bool valid = frame.ParseFromArray(buffer.data() + 4, static_cast<int>(length)) && frame.has_command();
    const bool compressed = valid && frame.compress_algorimth() >= 1;
    if (compressed) {
      const velquo::protocol::CompressionZlib zlib(limit);
      std::string inflated;
      valid = zlib.decompress(frame.payload(), inflated);
      frame.set_payload(inflated);
    }
    buffer.erase(0, size_t{length} + 4);
    onFrame_(*this, frame, compressed, valid);
    if (!valid) return false;
    // The callback may have asked for a close or reset. Returning true lets readLoop carry out
    // that request, where false would always close with FIN.
    if (request_.load() != kNone) return true;
  }
  return true;
}

}  // namespace msgserver
