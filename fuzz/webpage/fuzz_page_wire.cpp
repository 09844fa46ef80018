// Bytes a page process writes to the app: the stream is cut into frames
// under the app's frame limit, and every frame goes through each decoder
// the app reads a page's replies and calls with (the page laid out, a part
// drawn, a script's value, a picture asked for, a bridge call, a failed
// load, a navigation asked, an address committed, the page's cookies, a
// tap's Done saying whether the focus takes typing). A broken
// page process may send anything; reading it must never crash, overflow or
// allocate past the frame. The corpus holds well-formed frames and a part
// whose sides multiply past 64 signed bits.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/services/webview/wire/WebPageWire.h"

namespace {

void decodeEveryWay(const services::WebPageFrame& frame) {
  using services::WebPageWireLimits;
  services::WebPageHeader header;
  if (auto page = services::decodeLaidOut(frame, header)) {
    const auto& tile = page->tile;
    if (tile.rgba.size() != static_cast<std::size_t>(tile.pixelWidth) * tile.pixelHeight * 4) std::abort();
  }
  if (auto tile = services::decodeDrawn(frame, header)) {
    if (tile->rgba.size() != static_cast<std::size_t>(tile->pixelWidth) * tile->pixelHeight * 4) std::abort();
  }
  (void)services::decodeTextMessage(frame, header, WebPageWireLimits::kMostAddressBytes);
  (void)services::decodeTextMessage(frame, header, WebPageWireLimits::kMostJSONBytes);
  (void)services::decodeBridgeCall(frame);
  (void)services::decodeNavigate(frame);
  (void)services::decodeCommitted(frame);
  (void)services::decodeCookies(frame);
  (void)services::decodeTapDone(frame, header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  services::WebPageFrameReader reader(services::WebPageWireLimits::kMostFrameFromPageBytes);
  if (!reader.add(reinterpret_cast<const char*>(data), size)) return 0;
  while (std::optional<services::WebPageFrame> frame = reader.next()) decodeEveryWay(*frame);
  return 0;
}
