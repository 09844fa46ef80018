#pragma once
// What headless Chromium measured of a folder of pages
// (scripts/measure-web-pages writes it to <folder>/browser-figures.tsv):
// each page's height, its marked blocks' boxes, its links and what it
// draws; the page tests hold the engine to it.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"

namespace services {

struct Box {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  uikit::CGPoint centre() const { return {left + width / 2, top + height / 2}; }
};

struct Named {
  std::string name;  // an element's id, or a link's text
  Box box;
  std::string value;  // a marker's text, a fixed element's colour, a picture's source
};

struct BrowserFigures {
  double height = 0;
  std::vector<Named> marks;
  std::vector<std::string> links;
  std::vector<Named> blockLinks;
  std::vector<Named> markers;
  std::vector<Named> fixed;
  std::vector<Named> pictures;
};

inline std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
  return fields;
}

inline Box boxAt(const std::vector<std::string>& fields, std::size_t first) {
  return {std::stod(fields.at(first)), std::stod(fields.at(first + 1)), std::stod(fields.at(first + 2)),
          std::stod(fields.at(first + 3))};
}

// The figures scripts/measure-web-pages wrote into `folder`, by page.
inline std::map<std::string, BrowserFigures> readBrowserFigures(const std::string& folder) {
  std::map<std::string, BrowserFigures> pages;
  std::ifstream file(folder + "/browser-figures.tsv");
  for (std::string line; std::getline(file, line);) {
    const std::vector<std::string> f = fieldsOf(line);
    if (f.size() < 3) continue;
    BrowserFigures& page = pages[f[0]];
    const std::string& kind = f[1];
    if (kind == "height") page.height = std::stod(f[2]);
    if (kind == "mark") page.marks.push_back({f[2], boxAt(f, 3), {}});
    if (kind == "link") page.links.push_back(f[2]);
    if (kind == "block-link") page.blockLinks.push_back({f[2], boxAt(f, 3), {}});
    // A marker's box holds the font size it is drawn at as its height.
    if (kind == "marker") page.markers.push_back({f[2], {0, 0, 0, std::stod(f.at(4))}, f.at(3)});
    if (kind == "fixed") page.fixed.push_back({f[2], boxAt(f, 3), f.at(7)});
    if (kind == "picture") page.pictures.push_back({f[2], {}, f.at(3)});
  }
  return pages;
}

}  // namespace services
