#include "platform/services/webview/engine/WebPageSocketLink.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace services {
namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

}  // namespace

WebPageSocketLink::WebPageSocketLink(int socket) : socket_(socket), inbox_(*this, WebPageInbox::Answers::Awaited) {
  std::thread([this] { read(); }).detach();
}

bool WebPageSocketLink::handleNext() { return inbox_.handleNext(true) == WebPageInbox::Step::Handled; }

void WebPageSocketLink::send(WebPageFrame frame) {
  const std::string bytes = frameBytes(frame);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(0);  // the app has gone
    sent += static_cast<std::size_t>(n);
  }
}

void WebPageSocketLink::read() {
  WebPageFrameReader reader(WebPageWireLimits::kMostFrameToPageBytes);
  char buffer[kReadChunkBytes];
  while (true) {
    const ssize_t got = recv(socket_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) std::_Exit(0);  // the app has gone: nothing is left to do
    reader.add(buffer, static_cast<std::size_t>(got));
    while (std::optional<WebPageFrame> frame = reader.next()) {
      if (!inbox_.add(std::move(*frame))) std::_Exit(kUnreadableStatus);
    }
    if (reader.broken()) std::_Exit(kUnreadableStatus);
  }
}

}  // namespace services
