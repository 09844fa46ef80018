/*
 * Builds the warm-up page's markup and the two pictures it names, all in memory. page() writes
 * each picture's address as kURL plus a file name and picture() compares against the same joined
 * text, so a name must change in its constant for the two to keep matching. Both pictures encode
 * one gradient, made afresh at each call.
 */
#include "platform/services/webview/engine/WebPageWarmUp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UIImage.h"

namespace services {
namespace {

constexpr const char* kPNGName = "warm.png";
constexpr const char* kJPEGName = "warm.jpg";
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 48;
constexpr double kJPEGQuality = 0.8;
constexpr int kParagraphs = 12;

// A picture of colour gradients: it compresses as a photograph's does, a little.
uikit::UIImage gradient() {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kPictureWidth) * kPictureHeight * 4);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      // Rows follow one another at four bytes a pixel: x = 1, y = 1 starts at byte (64 + 1) * 4 =
      // 260.
      std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * kPictureWidth + x) * 4];
      pixel[0] = static_cast<std::uint8_t>(x * 255 / kPictureWidth);
      pixel[1] = static_cast<std::uint8_t>(y * 255 / kPictureHeight);
      // The largest sum is 63 + 47, which gives 220; a sum above 127 would wrap round in the byte.
      pixel[2] = static_cast<std::uint8_t>((x + y) * 2);
      pixel[3] = 0xff;
    }
  }
  return uikit::UIImage(kPictureWidth, kPictureHeight, std::move(rgba));
}

}  // namespace

std::string WebPageWarmUp::page() {
  std::string html =
      "<html><head><title>warm-up</title><style>body { font: 15px sans-serif; margin: 8px }"
      " h2 { color: #c33; font-weight: bold } p { line-height: 1.4 } a { color: #36c; text-decoration: underline }"
      " td { padding: 2px; border: 1px solid #ccc } .note { font-style: italic; background: #eee }</style></head>"
      "<body><h2>Warm-up</h2><img src='" +
      std::string(kURL) + kPNGName + "'><img src='" + kURL + kJPEGName +
      "'><script>var stops = [];"
      "for (var i = 0; i < 20; i++) stops.push('<li>stop ' + i + '</li>');"
      "var data = JSON.parse(JSON.stringify({count: stops.length, title: 'the road'}));"
      "document.write('<ul>' + stops.join('') + '</ul><p>' + data.title.toUpperCase() + ' ' + data.count + '</p>');"
      "</script>";
  for (int i = 0; i < kParagraphs; ++i) {
    // The links run from stop0#more to stop11#more, and the Chinese words take the text beyond
    // Latin letters.
    html += "<p>Markets at dawn, trains across the mountains, <b>the food</b> of every town on the way; 旅行直播 "
            "<a href='stop" +
            std::to_string(i) + "#more'>stop " + std::to_string(i) + "</a></p>";
  }
  return html +
         "<table><tr><td>one</td><td>two</td></tr><tr><td class='note'>three</td><td>four</td></tr></table>"
         "<a name='more'></a></body></html>";
}

foundation::Data WebPageWarmUp::picture(const std::string& url) {
  if (url == std::string(kURL) + kPNGName) return uikit::UIImagePNGRepresentation(gradient());
  if (url == std::string(kURL) + kJPEGName) return uikit::UIImageJPEGRepresentation(gradient(), kJPEGQuality);
  // Addresses are matched whole, so one with a query added gets empty data.
  return {};
}

}  // namespace services
