#include "engine/protocol/ConnectionTCPBase.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/protocol/LogSink.h"
#include "engine/runtime/VQTunables.h"

namespace velquo::protocol {

ConnectionTCPBase::ConnectionTCPBase() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ConnectionTCPBase::~ConnectionTCPBase() {
  cleanup();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string ConnectionTCPBase::errnoText(const std::string& what, int error) const {
  return what + " errno: " + std::to_string(error) + ": " + std::strerror(error);
}

int ConnectionTCPBase::getSocket(int family, int type, int protocol) {
  const int fd = ::socket(family, type, protocol);
  if (fd < 0) {
    const int error = errno;
    log(kLogError, "getSocket(): " +
                       errnoText("getSocket( " + std::to_string(family) + ", " + std::to_string(type) +
                                     ", " + std::to_string(protocol) + " ) failed.",
                                 error));
    return -4;
  }
  // A write that the peer does not take within the send time-out fails the
  // connection instead of holding the send lock for ever.
  const int64_t sendTimeoutMs = VQTunables::current().socketSendTimeoutMs;
  timeval sendTimeout{};
  sendTimeout.tv_sec = static_cast<time_t>(sendTimeoutMs / 1000);
  sendTimeout.tv_usec = static_cast<suseconds_t>((sendTimeoutMs % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  log(kLogDebug, "getSocket(): " + std::to_string(fd));
  return fd;
}

void ConnectionTCPBase::closeSocket(int fd) {
  log(kLogInfo, "closeSocket() " + std::to_string(fd));
  if (::close(fd) != 0) log(kLogError, errnoText("closeSocket() failed.", errno));
}

bool ConnectionTCPBase::send(const std::string& data) {
  int failedSocket = -1;
  int error = 0;
  {
    MutexGuard guard(sendLock_);
    if (data.empty() || socket_ < 0 || state() != kStateConnected) return false;
    size_t written = 0;
    while (written < data.size()) {
      // MSG_NOSIGNAL: a peer that went away fails the write instead of
      // killing the process with SIGPIPE.
      const ssize_t n = ::send(socket_, data.data() + written, data.size() - written, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        failedSocket = socket_;
        break;
      }
      written += static_cast<size_t>(n);
    }
    bytesSent_ += static_cast<int64_t>(data.size());
  }
  if (failedSocket < 0) return true;
  log(kLogInfo, "ConnectionTCPBase::send m_socket: " + std::to_string(failedSocket));
  cleanup();
  log(kLogError, "send(): " + errnoText("send() failed.", error));
  if (dataHandler() != nullptr) dataHandler()->handleDisconnect(this, kReasonSocketError);
  return false;
}

int ConnectionTCPBase::receive() {
  {
    MutexGuard guard(receiveLock_);
    if (socket_ < 0) return kReasonNotConnected;
  }
  const int64_t stepUs = VQTunables::current().receiveStepUs;
  while (!cancel_.load()) {
    const int result = recv(static_cast<int>(stepUs));
    if (result != 0) return result;
  }
  return kReasonNotConnected;
}

void ConnectionTCPBase::disconnect() {
  // The flag goes up before the lock is taken: a receive loop that polls
  // under the lock step after step sees it at its next step, instead of
  // winning the lock back every time and starving this call. The wake-up
  // ends the step in progress now rather than at its time-out.
  cancel_.store(true);
  wakeReceive();
  // Taking the lock waits for a read in progress, so none runs after return.
  MutexGuard guard(receiveLock_);
}

void ConnectionTCPBase::wakeReceive() {
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  // A full counter already holds a wake-up; nothing is lost when this fails.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

int ConnectionTCPBase::waitReadable(int64_t microseconds) {
  std::array<pollfd, 2> fds{pollfd{socket_, POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0}};
  const nfds_t count = wakeFd_ >= 0 ? 2 : 1;
  const int timeoutMs = microseconds < 0 ? -1 : static_cast<int>((microseconds + 999) / 1000);
  int n;
  do {
    n = ::poll(fds.data(), count, timeoutMs);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return n;
  if (count == 2 && (fds[1].revents & POLLIN) != 0) {
    uint64_t wakeUps = 0;
    [[maybe_unused]] const ssize_t drained = ::read(wakeFd_, &wakeUps, sizeof wakeUps);
  }
  return (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0 ? 1 : 0;
}

void ConnectionTCPBase::cleanup() {
  MutexGuard receiveGuard(receiveLock_);
  MutexGuard sendGuard(sendLock_);
  log(kLogInfo, "cleanup() " + std::to_string(socket_));
  if (socket_ >= 0) {
    closeSocket(socket_);
    socket_ = -1;
  }
  setState(kStateDisconnected);
  cancel_.store(true);
  bytesReceived_ = 0;
  bytesSent_ = 0;
}

void ConnectionTCPBase::getStatistics(int64_t& received, int64_t& sent) {
  MutexGuard receiveGuard(receiveLock_);
  MutexGuard sendGuard(sendLock_);
  received = bytesReceived_;
  sent = bytesSent_;
}

}  // namespace velquo::protocol
