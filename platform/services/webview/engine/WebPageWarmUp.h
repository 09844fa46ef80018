#pragma once
// WebPageWarmUp: what a page process works through once, before any page
// of a stranger, so that the first page it serves costs what a page in a
// warm process does: a small page of its own (a style sheet, headings,
// paragraphs, links, a table, a script that writes into the document, a
// PNG and a JPEG picture), with the libraries, fonts, shaping caches and
// memory a page first touches. The page is the engine's own, never a
// stranger's; the engine parses it, runs its script, lays it out, decodes
// its pictures into it, lays it out and draws it again, lists its links and
// encodes the reply it would send, then drops it (WebPageEngine, on a
// WarmUp request).
//
// Thread safety: values only.

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace services {

struct WebPageWarmUp {
  // The page's address, which its pictures' addresses start with.
  static constexpr const char* kURL = "http://warm-up.invalid/";
  // What its script may spend: far more than it needs.
  static constexpr double kScriptSeconds = 1;
  static constexpr std::uint64_t kScriptMemoryBytes = 4 * 1024 * 1024;

  // The page's markup.
  static std::string page();
  // The picture at `url`, one the page names: a small PNG or JPEG, made
  // here (empty for any other address).
  static foundation::Data picture(const std::string& url);
};

}  // namespace services
