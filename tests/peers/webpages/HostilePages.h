#pragma once
// Pages built to make a web view's layout and drawing spend time or memory
// without end: deep nesting of tables and elements, style rules of many
// descendant steps over them, thousands of floats and elements, megabytes
// of short words. The web view's tests load each one through the local
// server; its benchmark times them.
//
// Thread safety: pure functions.

#include <string>
#include <vector>

namespace peers {

struct HostilePage {
  std::string name;
  std::string html;
};

// The pages that cost layout time (each small).
std::vector<HostilePage> slowLayoutPages();
// A page of `bytes` bytes of short words, the most memory per byte.
std::string shortWordsPage(std::size_t bytes);
// Pages whose markup or scripts go past what real pages hold: nesting,
// selectors, spans, sizes, written floods, and each nest below (each
// small).
std::vector<HostilePage> markupPages();

// The nests among them, one page for each depth: about the depth browsers'
// parsers nest to (256 elements deep with <html> and <body>), and far past
// it.
inline constexpr const char* kNestElements[] = {"span", "bdo", "bdi", "b", "div"};
inline constexpr int kNestDepths[] = {255, 256, 1000, 20000};
// A paragraph "top", then for each of kNestElements a nest of `depth` of
// it around "abc def" and a paragraph holding a link "after <element>".
std::string nestsPage(int depth);
// Pages that held the app's main thread for seconds and grew it by
// gigabytes while every limit held, before pages ran in a process of their
// own (each up to a few megabytes).
std::vector<HostilePage> pageProcessPages();

}  // namespace peers
