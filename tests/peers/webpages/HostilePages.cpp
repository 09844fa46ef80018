#include "tests/peers/webpages/HostilePages.h"

namespace peers {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string all;
  all.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

}  // namespace

std::vector<HostilePage> slowLayoutPages() {
  constexpr int kTableLevels = 20;
  constexpr int kDeepLevels = 250;
  // Deep, yet within what a page may nest.
  constexpr int kLayoutDepth = 28;
  constexpr int kFloats = 5000;
  constexpr int kElements = 60000;
  constexpr int kDeclarations = 60;
  constexpr int kStyledElements = 10000;  // a few megabytes, within a page's size limit
  constexpr int kRules = 5000;
  return {
      {"nested-tables", repeated("<table><tr><td>", kTableLevels) + "x"},
      {"nested-tables-wide", repeated("<table><tr><td>a</td><td>", kTableLevels) + "x"},
      {"descendant-steps",
       "<style>p div div div div div div div div span { color: red; }</style>" +
           repeated("<div>", kDeepLevels) + "x" + repeated("<span>y</span>", 10)},
      {"descendant-steps-wide",
       "<style>p div div span, div div div span, p div span, p span, b * span { color: red; }</style>" +
           repeated("<div>", kLayoutDepth) + repeated("<span>y</span>", kElements)},
      {"floats", repeated("<div style='float:left;width:7px;height:9px'>x</div>", kFloats)},
      {"floats-of-heights", [] {
         std::string page;
         for (int i = 0; i < kFloats; ++i) {
           page += "<div style='float:" + std::string(i % 2 ? "left" : "right") + ";width:" +
                   std::to_string(3 + i % 11) + "px;height:" + std::to_string(2 + i % 17) + "px'></div>";
         }
         return page;
       }()},
      {"elements", repeated("<i>x</i>", kElements)},
      {"styled-elements", [] {
         std::string style;
         for (int i = 0; i < kDeclarations; ++i) style.append("p").append(std::to_string(i)).append(":1;");
         return repeated("<b style='" + style + "'>x</b>", kStyledElements);
       }()},
      {"many-rules", "<style>" + repeated("* { color: red; margin: 1px; padding: 2px; }\n", kRules) + "</style>" +
                         repeated("<i>x</i>", kElements)},
  };
}

std::string shortWordsPage(std::size_t bytes) {
  std::string page = "<p>";
  while (page.size() + 2 <= bytes) page += "a ";
  return page;
}

}  // namespace peers
