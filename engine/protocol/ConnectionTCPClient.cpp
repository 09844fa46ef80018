/*
 * Opens the client socket and reads from it one step at a time, reporting results through the data
 * handler. connect resolves the host and tries its addresses in turn until one accepts; recv then
 * waits, reads once and delivers the bytes. Both use the shared socket under the receive lock but
 * call the handler only after releasing it, so the handler may send or clean up. Until connect has
 * succeeded, recv returns the not-connected reason.
 */
#include "engine/protocol/ConnectionTCPClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/protocol/LogSink.h"
#include "engine/runtime/VQTunables.h"

namespace velquo::protocol {
namespace {

// Negated disconnect reasons, so they can't be mistaken for a descriptor; connect flips the sign
// before reporting, so -6 becomes reason 6.
constexpr int kRefused = -4;
constexpr int kHostNotFound = -5;
constexpr int kTimedOut = -6;

// Waits for `events` on the socket; microseconds < 0 waits without limit.
// The poll result: above 0 ready, 0 timed out, below 0 failed (errno set).
int waitFor(int fd, short events, int64_t microseconds) {
  pollfd pfd{fd, events, 0};
  // Rounds up to whole milliseconds: 1 microsecond waits 1 ms instead of becoming a poll that
  // returns at once.
  const int timeoutMs = microseconds < 0 ? -1 : static_cast<int>((microseconds + 999) / 1000);
  int n;
  do {
    n = ::poll(&pfd, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

ConnectionTCPClient::ConnectionTCPClient() = default;

std::unique_ptr<ConnectionBase> ConnectionTCPClient::newInstance() const {
  auto connection = std::make_unique<ConnectionTCPClient>();
  connection->setDataHandler(dataHandler());
  // The host is left empty, so one must be set before connecting, or connect reports host not
  // found.
  connection->setServer("", port());
  return connection;
}

int ConnectionTCPClient::connect(int timeoutSeconds) {
  int result = 0;
  {
    MutexGuard receiveGuard(receiveLock_);
    MutexGuard sendGuard(sendLock_);
    if (dataHandler() == nullptr) return kReasonNotConnected;
    if (socket_ < 0) {
      setState(kStateConnecting);
      if (timeoutSeconds == -1) {
        timeoutSeconds = static_cast<int>(VQTunables::current().connectTimeoutMs / 1000);
      }
      socket_ = port() == -1 ? connectHostOnly(timeoutSeconds)
                             : connectSocket(host(), port(), timeoutSeconds);
      result = socket_;
      // Every failure code collapses to -1, the mark for no socket; result keeps the code for the
      // report below.
      if (socket_ < 0) socket_ = -1;
    } else {
      if (state() == kStateConnecting || state() == kStateConnected) return 0;
      setState(kStateConnecting);
      result = socket_;
    }
  }
  if (result < 0) {
    switch (result) {
      case kTimedOut: log(kLogError, "connect(): connect timeout"); break;
      case kHostNotFound: log(kLogError, "connect(): host not found"); break;
      case kRefused: log(kLogError, "connect(): connection refused"); break;
      default: log(kLogError, "connect(): Unkown error condition"); break;
    }
    dataHandler()->handleDisconnect(this, -result);
    return -result;
  }
  // send needs this state and recv also needs the cleared flag, so both are set before the handler
  // hears of the connection.
  setState(kStateConnected);
  cancel_.store(false);
  dataHandler()->handleConnect(this);
  return 0;
}

int ConnectionTCPClient::connectHostOnly(int timeoutSeconds) {
  log(kLogDebug, "connectSocket() ");
  if (host().empty()) return kHostNotFound;
  const int fd = connectSocket(host(), kHostOnlyPort, timeoutSeconds);
  return fd < 0 ? kRefused : fd;
}

int ConnectionTCPClient::connectSocket(const std::string& host, int port, int timeoutSeconds) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (host.empty() ||
      ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
    return kHostNotFound;
  }
  int fd = -1;
  int lastError = 0;
  // Each address gets the full time-out, so three silent addresses at 10 seconds each can hold
  // both locks for 30 seconds.
  for (addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
    fd = getSocket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) {
      fd = -1;
      continue;
    }
    if (a->ai_family == AF_INET6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(a->ai_addr);
      if (v6->sin6_port == 0) v6->sin6_port = htons(static_cast<uint16_t>(port));
    }
    log(kLogInfo, "connectSocket(): start to connecting...");
    lastError = connectNonBlocking(fd, a->ai_addr, a->ai_addrlen, timeoutSeconds);
    if (lastError == 0) break;
    log(kLogError, "connectSocket(): " + host + " error: " + std::strerror(lastError));
    closeSocket(fd);
    fd = -1;
  }
  log(kLogInfo, "connectSocket(): connect finished");
  ::freeaddrinfo(addresses);
  // Descriptor 0 is a valid socket.
  if (fd >= 0) return fd;
  // The last connect attempt decides the code: a time-out followed by a refusal gives refused.
  return lastError == ETIMEDOUT ? kTimedOut : kRefused;
}

// The socket is non-blocking during the attempt so the wait can be bounded. Success restores the
// old flags; after a failure the caller closes the descriptor, so they don't matter.
int ConnectionTCPClient::connectNonBlocking(int fd, const sockaddr* address, unsigned addressLength,
                                            int timeoutSeconds) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
  if (::connect(fd, address, addressLength) == 0) {
    ::fcntl(fd, F_SETFL, flags);
    return 0;
  }
  if (errno != EINPROGRESS) return errno;
  // Widened before multiplying, since 3000 seconds is 3000000000 microseconds, too many for a
  // 32-bit int.
  const int64_t waitUs = timeoutSeconds == 0 ? -1 : int64_t{timeoutSeconds} * 1000000;
  const int n = waitFor(fd, POLLIN | POLLOUT, waitUs);
  if (n < 0) return errno;
  if (n == 0) return ETIMEDOUT;
  int pending = 0;
  socklen_t length = sizeof(pending);
  // Readiness only says the attempt has ended; SO_ERROR tells how, with 0 meaning connected.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) < 0) return errno;
  if (pending != 0) return pending;
  ::fcntl(fd, F_SETFL, flags);
  return 0;
}

int ConnectionTCPClient::recv(int timeoutMicroseconds) {
  ssize_t n = 0;
  int error = 0;
  std::string data;
  {
    MutexGuard guard(receiveLock_);
    if (cancel_.load() || socket_ < 0 || state() != kStateConnected) return kReasonNotConnected;
    // A time-out or wake-up ends the step with 0, which lets the receive loop check its stop flag.
    if (waitReadable(timeoutMicroseconds) <= 0) return 0;
    do {
      n = ::recv(socket_, receiveBuffer_.data(), static_cast<size_t>(bufferSize_), 0);
    } while (n < 0 && errno == EINTR);
    // Saved at once, because cleanup and logging can overwrite errno before it is reported.
    error = errno;
    if (n > 0) {
      bytesReceived_ += n;
      receiveBuffer_[static_cast<size_t>(n)] = '\0';
      data.assign(receiveBuffer_.data(), static_cast<size_t>(n));
    }
  }
  if (n > 0) {
    dataHandler()->handleReceivedData(this, data);
    return 0;
  }
  int result = kReasonPeerClosed;
  // A read error closes the socket here; when the peer closes (n is 0), it stays open until
  // cleanup is called.
  if (n < 0) {
    cleanup();
    log(kLogError, "recv(): " + errnoText("recv() failed.", error));
    result = kReasonSocketError;
  }
  dataHandler()->handleDisconnect(this, result);
  return result;
}

}  // namespace velquo::protocol
