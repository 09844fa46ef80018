/*
 * Sends queued frames in order, resuming a partly written one where the last write stopped.
 */
#include "platform/services/webview/WebPageOutgoingFrames.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace services {

void WebPageOutgoingFrames::push(WebPageFrame frame) {
  // Made before the move below takes the frame.
  std::string head = frameHead(frame);
  frames_.push_back(Outgoing{std::move(head), std::move(frame)});
}

bool WebPageOutgoingFrames::writeTo(int socket, const std::function<void(const WebPageFrame&)>& delivered) {
  while (!frames_.empty()) {
    Outgoing& next = frames_.front();
    iovec parts[2];
    std::size_t skip = next.sent;
    int count = 0;
    // With a 10-byte head and 14 bytes sent, only the fields from byte 4 go out.
    for (std::string* part : {&next.head, &next.frame.fields}) {
      const std::size_t skipped = std::min(skip, part->size());
      skip -= skipped;
      if (part->size() > skipped) parts[count++] = {part->data() + skipped, part->size() - skipped};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    // A full socket or a signal keeps the frame queued for a later call.
    if (sent < 0) return errno == EAGAIN || errno == EINTR;
    next.sent += static_cast<std::size_t>(sent);
    if (next.sent < next.head.size() + frameSize(next.frame)) return true;
    // Called before the pop, which destroys the frame `next` refers to.
    delivered(next.frame);
    frames_.pop_front();
  }
  return true;
}

}  // namespace services
