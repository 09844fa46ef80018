#pragma once
// Pages whose links cost the web view the most: thousands of links under
// an address thousands of characters long, so that each link's resolved
// address is as long, with pictures above them that push them down as
// each one comes. The web view's tests load one through the local server;
// its benchmark times it.
//
// Thread safety: pure functions.

#include <cstddef>
#include <string>
#include <vector>

namespace peers {

// A path of `bytes` characters under which relative links resolve long.
std::string longPath(std::size_t bytes);
// A page of `links` relative links ("l0", "l1", ...), each titled with its
// number, between pictures, each on a line of its own at its own size: each
// one `above` that comes moves every link, one `below` none.
std::string manyLinksPage(int links, const std::vector<std::string>& above, const std::vector<std::string>& below = {});
// An activity page as the app shows them: a title, a style sheet and
// `paragraphs` paragraphs of about 400 bytes, each with a link to
// `path`?p=<its number>, under a heading every 25.
std::string activityPage(int paragraphs, const std::string& path);

}  // namespace peers
