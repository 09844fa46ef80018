/*
 * Builds pages out of links, as strings with nothing fetched or stored. The long path and the
 * many-links page work together: the page's links are relative, so served under that path each one
 * resolves to an address about as long.
 */
#include "tests/peers/webpages/LinkPages.h"

namespace peers {
namespace {

// An activity page puts a heading over every this many paragraphs.
constexpr int kParagraphsASection = 25;

}  // namespace

// Adds 50-byte segments, then "/page", so the length is only near `bytes`: 200 gives 155, and it
// can end 3 over. A relative link replaces "page" and keeps the long part.
std::string longPath(std::size_t bytes) {
  constexpr std::size_t kSegment = 50;
  std::string path;
  while (path.size() + kSegment + 1 < bytes) path += "/" + std::string(kSegment - 1, 'd');
  return path + "/page";
}

std::string manyLinksPage(int links, const std::vector<std::string>& above, const std::vector<std::string>& below) {
  // No width or height is given, so a picture's size is unknown until it arrives.
  const auto pictures = [](const std::vector<std::string>& urls) {
    std::string html;
    for (const std::string& url : urls) html += "<img style='display:block' src='" + url + "'>";
    return html;
  };
  std::string page = "<html><body>" + pictures(above);
  for (int i = 0; i < links; ++i) {
    const std::string number = std::to_string(i);
    page += "<a href='l" + number + "'>" + number + "</a> ";
  }
  return page + pictures(below) + "</body></html>";
}

std::string activityPage(int paragraphs, const std::string& path) {
  std::string html =
      "<html><head><title>activity</title><style>body { font: 15px sans-serif; margin: 8px }"
      " h2 { color: #c33 } p { line-height: 1.4 } a { color: #36c }</style></head><body>";
  for (int i = 0; i < paragraphs; ++i) {
    // Paragraph 0 opens Section 1 and paragraph 25 opens Section 2.
    if (i % kParagraphsASection == 0) html += "<h2>Section " + std::to_string(i / kParagraphsASection + 1) + "</h2>";
    html +=
        "<p>Travellers broadcast from the road: markets at dawn, trains across the mountains, the food of "
        "every town on the way. Follow a host to hear when the next live starts and send a heart when you like "
        "what you see. <a href='" +
        path + "?p=" + std::to_string(i) + "'>More about stop " + std::to_string(i) + "</a></p>";
  }
  return html + "</body></html>";
}

}  // namespace peers
