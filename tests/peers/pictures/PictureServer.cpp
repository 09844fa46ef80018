/*
 * Generates a small set of pictures, keeps them by name in one map and answers GET requests from
 * it, with faults that a test can switch on for each name. The constructor fills the map, the
 * setters change single entries, and handle reads an entry for each request; mutex_ guards the map
 * between test code and the server's handler. A name must have been added before its faults can be
 * set, and a change reaches the requests looked up after it. The GIF and the EXIF segment are put
 * together byte by byte, while the PNG and JPEG data comes from the UIKit encoders.
 */
#include "tests/peers/pictures/PictureServer.h"

#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/uikit/UIImage.h"

namespace peers {

namespace {

constexpr const char* kBadBytes = "these bytes are no picture at all";

// Copies by iterator range, so zero bytes inside the encoded picture are kept.
std::string asText(const foundation::Data& data) { return std::string(data.begin(), data.end()); }

// Builds an opaque picture by asking colourAt for the 0xRRGGBB colour of each pixel. The callback
// is a plain function pointer, so the lambdas passed in cannot capture; they get the picture's
// size as arguments instead.
uikit::UIImage makeImage(int width, int height, uint32_t (*colourAt)(int x, int y, int width, int height)) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * uikit::UIImage::kChannels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = colourAt(x, y, width, height);
      uint8_t* pixel = &rgba[(static_cast<size_t>(y) * width + x) * uikit::UIImage::kChannels];
      pixel[0] = static_cast<uint8_t>(rgb >> 16);
      pixel[1] = static_cast<uint8_t>(rgb >> 8);
      pixel[2] = static_cast<uint8_t>(rgb);
      pixel[3] = 255;
    }
  }
  return uikit::UIImage(width, height, std::move(rgba));
}

// GIF and the little-endian TIFF block both store the low byte first: 640 is 0x0280 and becomes 80
// 02. Bits above the lowest 16 are dropped.
void put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

// LZW codes of a frame that uses palette entry `index` everywhere, with a
// clear code before every two pixels so the code size stays at 3 bits.
std::string lzwSolid(int pixels, unsigned index) {
  // A palette of four takes codes 0 to 3, so the clear code is 4 and the end code 5. Two pixels
  // after a clear add at most one table entry, so a decoder never reaches the point where it would
  // read 4-bit codes.
  constexpr unsigned kClear = 4, kEnd = 5, kBits = 3;
  std::string bytes;
  uint32_t buffer = 0;
  unsigned filled = 0;
  // Packs codes from the lowest bit up, as GIF requires. Two pixels of entry 1 give the codes 4,
  // 1, 1, 5, which pack into the bytes 4C 0A.
  auto emit = [&](unsigned code) {
    buffer |= code << filled;
    filled += kBits;
    while (filled >= 8) {
      bytes.push_back(static_cast<char>(buffer & 0xff));
      buffer >>= 8;
      filled -= 8;
    }
  };
  for (int i = 0; i < pixels; ++i) {
    if (i % 2 == 0) emit(kClear);
    emit(index);
  }
  emit(kEnd);
  // Up to seven bits may be left after the end code; they go out in a last byte whose upper bits
  // are zero.
  if (filled > 0) bytes.push_back(static_cast<char>(buffer & 0xff));
  return bytes;
}

}  // namespace

// server_ gets a handler that captures this, so the object must stay where it was built. The
// pictures are encoded here, before start() can be called, so the first request already finds
// them.
PictureServer::PictureServer()
    : server_({LocalHttpServer::Method::Get},
              [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); }) {
  addPicture("red.png",
             asText(uikit::UIImagePNGRepresentation(makeImage(64, 48, [](int, int, int, int) { return 0xff0000u; }))),
             "image/png");
  // Red rises and blue falls from left to right: column 0 is 0x0040ff and column 119 is 0xff4000.
  // Dividing by w - 1 lets the last column reach the full 255.
  addPicture("photo.jpg", asText(uikit::UIImageJPEGRepresentation(makeImage(120, 80, [](int x, int, int w, int) {
               const auto level = static_cast<uint32_t>(255 * x / (w - 1));
               return (level << 16) | (0x40u << 8) | (255 - level);
             }), 0.9)),
             "image/jpeg");
  // Bands of 40 rows alternate between one flat colour and a colour computed from the position.
  // The varied bands compress badly, which keeps the file large enough to arrive in pieces.
  addPicture("big.png", asText(uikit::UIImagePNGRepresentation(makeImage(640, 1136, [](int x, int y, int, int) {
               return ((y / 40) % 2 == 0) ? 0x3366ccu : static_cast<uint32_t>((x * 7919 + y * 104729) & 0xffffff);
             }))),
             "image/png");
  addPicture("rotated.jpg",
             withExifOrientation(asText(uikit::UIImageJPEGRepresentation(makeImage(60, 40, [](int, int y, int, int) {
                                   return y < 20 ? 0xff0000u : 0x0000ffu;
                                 }), 0.95)),
                                 6),
             "image/jpeg");
  addPicture("anim.gif", solidGif(16, 16, {0xff0000u, 0x0000ffu}, 10), "image/gif");
}

// Stops the server first, because its handler uses the map and the mutex that are about to be
// destroyed.
PictureServer::~PictureServer() { stop(); }

// Adding a name again replaces its bytes and type but keeps its faults and its request count.
// Replies already being sent hold their own pointer to the old bytes and finish with them.
void PictureServer::addPicture(const std::string& name, std::string bytes, std::string contentType) {
  std::lock_guard lock(mutex_);
  Picture& picture = pictures_[name];
  picture.bytes = std::make_shared<const std::string>(std::move(bytes));
  picture.contentType = std::move(contentType);
}

// Throws std::out_of_range for a name that was never added, as the setters below do.
const std::string& PictureServer::bytesOf(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return *pictures_.at(name).bytes;
}

void PictureServer::setDelayMs(const std::string& name, int delayMs) {
  std::lock_guard lock(mutex_);
  pictures_.at(name).delayMs = delayMs;
}

void PictureServer::setCutShort(const std::string& name, bool cutShort) {
  std::lock_guard lock(mutex_);
  pictures_.at(name).cutShort = cutShort;
}

void PictureServer::setBadBytes(const std::string& name, bool badBytes) {
  std::lock_guard lock(mutex_);
  pictures_.at(name).badBytes = badBytes;
}

void PictureServer::setTrickleIntervalMs(const std::string& name, int intervalMs) {
  std::lock_guard lock(mutex_);
  pictures_.at(name).trickleIntervalMs = intervalMs;
}

// An unknown name gives 0 instead of throwing. Requests answered with 404 are not counted, since
// they have no entry to count in.
int PictureServer::requestCount(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = pictures_.find(name);
  return it == pictures_.end() ? 0 : it->second.requests;
}

void PictureServer::handle(const httplib::Request& request, httplib::Response& response) {
  PeerReply reply;
  std::string contentType = "text/plain";
  std::shared_ptr<const std::string> whole;  // a picture sent as it is, at once
  {
    // The lock covers only the lookup and the copying of settings. Sending happens after it is
    // released, so a delayed or trickled answer does not block other requests or the setters.
    std::lock_guard lock(mutex_);
    auto it = pictures_.find(request.path.substr(1));
    if (it == pictures_.end()) {
      reply.status = 404;
    } else {
      Picture& picture = it->second;
      ++picture.requests;
      contentType = picture.contentType;
      // Without any fault the reply only shares the stored bytes. With one, the body is copied
      // into the reply, and faults can combine: the 33 bad bytes cut short stop after 16.
      if (picture.delayMs == 0 && picture.trickleIntervalMs == 0 && !picture.cutShort && !picture.badBytes) {
        whole = picture.bytes;
      } else {
        reply.body = picture.badBytes ? std::string(kBadBytes) : *picture.bytes;
        reply.delayMs = picture.delayMs;
        reply.trickleIntervalMs = picture.trickleIntervalMs;
        if (picture.cutShort) reply.cutAfterBytes = static_cast<long>(reply.body.size() / 2);
      }
    }
  }
  // One request per connection: a client's idle connection cannot hold up stop().
  response.set_header("Connection", "close");
  if (!whole) {
    server_.send(request, reply, contentType, response);
    return;
  }
  // The lambda holds the shared pointer by value, so the bytes outlive the handler and any
  // replacement in the map. httplib may ask for the body in several pieces, and the length is
  // limited to what remains after the offset.
  response.set_content_provider(whole->size(), contentType,
                                [whole](size_t offset, size_t length, httplib::DataSink& sink) {
                                  return sink.write(whole->data() + offset, std::min(length, whole->size() - offset));
                                });
}

// Writes the header, a palette of four colours, then a control block and an image for each frame.
// Sizes are stored in 16 bits, so neither side may exceed 65535.
std::string PictureServer::solidGif(int width, int height, const std::vector<unsigned>& rgbFrames,
                                    int delayCentiseconds) {
  // A four-entry palette: frame i uses entry i % 4.
  std::string gif = "GIF89a";
  put16(gif, static_cast<unsigned>(width));
  put16(gif, static_cast<unsigned>(height));
  // The flag byte F1 announces a global palette of 2^(1+1) = 4 entries; background index and
  // aspect ratio are zero. The explicit length is needed because the literal contains zero bytes.
  gif += std::string("\xF1\x00\x00", 3);
  for (size_t i = 0; i < 4; ++i) {
    // Unused palette entries are black, because the header promises four entries whatever the
    // number of frames.
    const unsigned rgb = i < rgbFrames.size() ? rgbFrames[i] : 0;
    gif.push_back(static_cast<char>(rgb >> 16));
    gif.push_back(static_cast<char>(rgb >> 8));
    gif.push_back(static_cast<char>(rgb));
  }
  for (size_t frame = 0; frame < rgbFrames.size(); ++frame) {
    // The graphic control block comes before its image and carries the delay in hundredths of a
    // second, so 10 means 0.1 s.
    gif += std::string("\x21\xF9\x04\x00", 4);
    put16(gif, static_cast<unsigned>(delayCentiseconds));
    gif += std::string("\x00\x00", 2);
    gif.push_back('\x2C');
    put16(gif, 0);
    put16(gif, 0);
    put16(gif, static_cast<unsigned>(width));
    put16(gif, static_cast<unsigned>(height));
    gif.push_back('\x00');
    gif.push_back('\x02');  // LZW minimum code size
    const std::string codes = lzwSolid(width * height, static_cast<unsigned>(frame % 4));
    // GIF data travels in blocks led by a length byte, so none may hold more than 255 bytes: 600
    // bytes go out as 255, 255 and 90. The zero byte after the loop ends the frame's data.
    for (size_t at = 0; at < codes.size(); at += 255) {
      const std::string block = codes.substr(at, 255);
      gif.push_back(static_cast<char>(block.size()));
      gif += block;
    }
    gif.push_back('\x00');
  }
  gif.push_back('\x3B');
  return gif;
}

std::string PictureServer::withExifOrientation(const std::string& jpeg, int orientation) {
  // APP1 "Exif", a little-endian TIFF header and one IFD entry: tag 0x0112
  // (orientation), type SHORT, count 1.
  std::string tiff = std::string("II\x2A\x00\x08\x00\x00\x00", 8);
  tiff += std::string("\x01\x00", 2);
  tiff += std::string("\x12\x01\x03\x00\x01\x00\x00\x00", 8);
  // The SHORT sits in the first two bytes of the entry's four-byte value field; the next two only
  // fill it up. The four zeros after that say that no further directory follows.
  put16(tiff, static_cast<unsigned>(orientation));
  tiff += std::string("\x00\x00", 2);
  tiff += std::string("\x00\x00\x00\x00", 4);
  const std::string payload = std::string("Exif\x00\x00", 6) + tiff;
  std::string segment = "\xFF\xE1";
  // JPEG counts the two length bytes themselves and stores the high byte first, unlike the TIFF
  // data inside: a payload of 32 bytes gives 34, written 00 22.
  const unsigned length = static_cast<unsigned>(payload.size() + 2);
  segment.push_back(static_cast<char>(length >> 8));
  segment.push_back(static_cast<char>(length & 0xff));
  segment += payload;
  // The first two bytes are the start-of-image marker, which must stay in front; the input is
  // expected to begin with it.
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace peers
