#include "tests/peers/webpages/LinkPages.h"

namespace peers {

std::string longPath(std::size_t bytes) {
  constexpr std::size_t kSegment = 50;
  std::string path;
  while (path.size() + kSegment + 1 < bytes) path += "/" + std::string(kSegment - 1, 'd');
  return path + "/page";
}

std::string manyLinksPage(int links, const std::vector<std::string>& above, const std::vector<std::string>& below) {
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

}  // namespace peers
