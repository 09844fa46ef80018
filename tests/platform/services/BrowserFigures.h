#pragma once
// What headless Chromium measured of a folder of pages
// (scripts/measure-web-pages writes it to <folder>/browser-figures.tsv):
// each page's address, its height, its marked blocks' boxes and its links
// with their addresses and places. The figures of a page laid out by
// another engine, written in the same lines, read the same way.

#include <fstream>
#include <istream>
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
  std::string value;  // a link's address
};

struct BrowserFigures {
  std::string address;  // the page's path, query and fragment
  double height = 0;
  std::vector<Named> marks;
  std::vector<Named> links;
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

// Adds to `page` the figure of `fields` from `first` on: its kind, then
// what the script's header says that kind holds.
inline void addFigure(BrowserFigures& page, const std::vector<std::string>& fields, std::size_t first) {
  if (fields.size() < first + 2) return;
  const std::string& kind = fields[first];
  if (kind == "address") page.address = fields[first + 1];
  if (kind == "height") page.height = std::stod(fields[first + 1]);
  if (kind == "mark") page.marks.push_back({fields[first + 1], boxAt(fields, first + 2), {}});
  if (kind == "link") page.links.push_back({fields[first + 1], boxAt(fields, first + 3), fields.at(first + 2)});
}

// The figures of one page, a line each without the page's name.
inline BrowserFigures figuresOf(std::istream& lines) {
  BrowserFigures page;
  for (std::string line; std::getline(lines, line);) addFigure(page, fieldsOf(line), 0);
  return page;
}

// The figures scripts/measure-web-pages wrote into `folder`, by page.
inline std::map<std::string, BrowserFigures> readBrowserFigures(const std::string& folder) {
  std::map<std::string, BrowserFigures> pages;
  std::ifstream file(folder + "/browser-figures.tsv");
  for (std::string line; std::getline(file, line);) {
    const std::vector<std::string> fields = fieldsOf(line);
    if (!fields.empty()) addFigure(pages[fields[0]], fields, 1);
  }
  return pages;
}

}  // namespace services
