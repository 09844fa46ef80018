#pragma once
// WebPageMarkup: one page's markup, parsed with libxml2's HTML parser: its
// title, its inline scripts in document order (scripts with a "src" or of a
// type other than JavaScript are left out), and the page as HTML text with
// what each script wrote into the document (document.write) right after
// that script, as a browser's parser reads it: the page's text with the
// written markup spliced in is parsed again as a whole (so written markup
// nests no deeper than the parser lets any page nest). Scripts in written
// markup do not run. A style sheet or style attribute whose brackets nest
// deeper than a few levels is left out of the text (no real page needs
// them, and they cost the layout time and stack). The parse and the page
// given out stay within WebPageLimits.
//
// WebDocumentWriter is the page's `document` object for its scripts: it
// keeps what they write while it lives (the page's load), up to
// WebPageLimits::kMostWrittenBytes in all; later writes are dropped, and
// the page is cut.
//
// Thread safety: one thread at a time.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/webview/engine/JSContext.h"

namespace services {

class WebPageMarkup {
 public:
  WebPageMarkup(const std::string& body, const std::string& url);
  ~WebPageMarkup();
  WebPageMarkup(const WebPageMarkup&) = delete;
  WebPageMarkup& operator=(const WebPageMarkup&) = delete;

  // The text of the page's first <title>.
  const std::string& title() const { return title_; }
  const std::vector<std::string>& scripts() const { return scripts_; }
  // Puts `html`, written by script `index` while it ran, right after it.
  void insertAfterScript(std::size_t index, const std::string& html);
  // The page as UTF-8 HTML text, with what its scripts wrote, held within
  // the layout's limits (WebPageDocumentBudget).
  std::string html();
  // Whether a part of the page was cut to hold it within the limits.
  bool cut() const { return cut_; }

 private:
  struct Document;
  bool cut_ = false;  // set by the parse that makes document_
  std::unique_ptr<Document> document_;
  std::string title_;
  std::vector<std::string> scripts_;
  std::vector<void*> scriptNodes_;         // xmlNode, owned by the document
  std::map<std::string, std::string> written_;  // by the mark left after its script
};

class WebDocumentWriter {
 public:
  WebDocumentWriter();
  // Sets the global `document` of `context` to this writer's object; the
  // object may outlive the writer (writes to it are then dropped).
  void installIn(JSContext& context);
  // What was written since the last call.
  std::string take();
  // Whether a write was dropped past the page's share.
  bool cut() const;

 private:
  struct Written;
  std::shared_ptr<Written> written_;
};

}  // namespace services
