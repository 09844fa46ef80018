/*
 * Carries frames between this process and the app over one socket. The GLib main loop wakes the
 * reader, which drains the socket, feeds the bytes to the frame reader and hands each complete
 * frame to `receive_`. Sending runs on the caller's thread and returns once the whole frame is
 * with the kernel. A lost connection or broken framing ends the process from here, so callers get
 * no error to handle.
 */
#include "platform/services/webview/host/WebPageHostLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/services/webview/host/WebPageHostLimits.h"

namespace services {
namespace {

// Ends at once, without destructors or exit handlers. Status 0 marks the app's going as a normal
// end.
[[noreturn]] void endAppGone() { std::_Exit(0); }

}  // namespace

WebPageHostLink::WebPageHostLink(int socket, Receive receive) : socket_(socket), receive_(std::move(receive)) {
  // Reads drain what is there without blocking the loop; writes wait for
  // room (the app reads on its own thread).
  fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
  channel_ = g_io_channel_unix_new(socket_);
  watch_ = g_io_add_watch(channel_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &WebPageHostLink::onReady,
                          this);
}

WebPageHostLink::~WebPageHostLink() {
  // The watch goes first, as its callback holds a raw `this`. The socket itself is not closed
  // here.
  g_source_remove(watch_);
  g_io_channel_unref(channel_);
}

gboolean WebPageHostLink::onReady(GIOChannel*, GIOCondition, gpointer self) {
  // The condition is not looked at: after a hang-up or error, read() itself reports the end.
  static_cast<WebPageHostLink*>(self)->readAvailable();
  return G_SOURCE_CONTINUE;
}

void WebPageHostLink::readAvailable() {
  char buffer[WebPageHostLimits::kReadBytes];
  for (;;) {
    const ssize_t got = read(socket_, buffer, sizeof buffer);
    if (got == 0) endAppGone();
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      endAppGone();
    }
    // One read may bring part of a frame or several, so the reader is asked for frames until it
    // has none.
    if (!reader_.add(buffer, static_cast<std::size_t>(got))) endUnreadable("a frame from the app breaks the framing");
    while (std::optional<WebPageFrame> frame = reader_.next()) receive_(std::move(*frame));
  }
}

void WebPageHostLink::send(const WebPageFrame& frame) {
  const std::string head = frameHead(frame);
  write(head.data(), head.size());
  write(frame.fields.data(), frame.fields.size());
}

void WebPageHostLink::write(const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE. A send may take
    // only part: with 60 of 100 bytes taken, the loop goes on with the other 40.
    const ssize_t sent = ::send(socket_, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollWritable();
      continue;
    }
    if (sent <= 0) endAppGone();
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

void WebPageHostLink::pollWritable() const {
  pollfd room{socket_, POLLOUT, 0};
  // Waits without a time limit and repeats only when a signal interrupts it. Errors wake it too,
  // and the next send() then meets them.
  while (poll(&room, 1, -1) < 0 && errno == EINTR) {
  }
}

void WebPageHostLink::endUnreadable(const char* why) {
  std::fprintf(stderr, "the page host ends: %s\n", why);
  std::_Exit(kUnreadableStatus);
}

}  // namespace services
