#include "platform/services/webview/engine/WebPageMarkup.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <utility>

#include "platform/foundation/Text.h"
#include "platform/services/webview/engine/WebPageDocumentBudget.h"
#include "platform/services/webview/engine/WebPageLimits.h"
#include "platform/services/webview/engine/WebPageTree.h"
#include "platform/services/webview/engine/WebURL.h"

namespace services {
namespace {

constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

// Bytes of the random mark that holds a script's place until the page is
// written out: a page cannot forge a mark it cannot guess.
constexpr std::size_t kMarkBytes = 16;

bool isScriptType(const xmlChar* type) {
  if (!type) return true;
  const std::string text = asciiLowerCased(reinterpret_cast<const char*>(type));
  return text.empty() || text.find("javascript") != std::string::npos;
}

// Whether the brackets of a style sheet or style attribute nest past
// their limit.
bool nestsTooDeep(const xmlChar* style) {
  int depth = 0;
  for (const xmlChar* c = style; c && *c; ++c) {
    if (*c == '(' || *c == '[') {
      if (++depth > WebPageLimits::kMostStyleNesting) return true;
    } else if ((*c == ')' || *c == ']') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Leaves out the document's styles that nest too deep.
void leaveOutDeepStyles(xmlDocPtr document) {
  forEachElement(xmlDocGetRootElement(document), [](xmlNode* node) {
    if (xmlChar* style = xmlGetProp(node, BAD_CAST "style")) {
      if (nestsTooDeep(style)) xmlUnsetProp(node, BAD_CAST "style");
      xmlFree(style);
    }
    if (asciiLowerCased(reinterpret_cast<const char*>(node->name)) == "style") {
      if (nestsTooDeep(BAD_CAST contentOf(node).c_str())) xmlNodeSetContent(node, nullptr);
      return false;
    }
    return true;
  });
}

// The document as UTF-8 HTML text.
std::string textOf(xmlDocPtr document) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_AS_HTML | XML_SAVE_NO_DECL);
  std::string text;
  if (save) {
    xmlSaveDoc(save, document);
    xmlSaveClose(save);
    text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  }
  xmlBufferFree(buffer);
  return text;
}

std::string randomMark() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string mark = "written-";
  for (const std::uint8_t byte : foundation::SecureRandom::bytes(kMarkBytes)) {
    mark += kHex[byte >> 4];
    mark += kHex[byte & 0xF];
  }
  return mark;
}

}  // namespace

struct WebPageMarkup::Document {
  explicit Document(xmlDocPtr d) : doc(d) {}
  ~Document() {
    if (doc) xmlFreeDoc(doc);
  }
  xmlDocPtr doc;
};

WebPageMarkup::WebPageMarkup(const std::string& body, const std::string& url)
    : document_(
          std::make_unique<Document>(WebPageDocumentBudget::parse(body, url.c_str(), nullptr, kParseOptions, cut_))) {
  if (!document_->doc) return;
  // The title and the inline scripts, in document order.
  forEachElement(xmlDocGetRootElement(document_->doc), [this](xmlNode* node) {
    const std::string name = asciiLowerCased(reinterpret_cast<const char*>(node->name));
    if (name == "title" && title_.empty()) title_ = contentOf(node);
    if (name == "script" && !xmlHasProp(node, BAD_CAST "src")) {
      xmlChar* type = xmlGetProp(node, BAD_CAST "type");
      if (isScriptType(type)) {
        scripts_.push_back(contentOf(node));
        scriptNodes_.push_back(node);
      }
      xmlFree(type);
    }
    return true;
  });
}

WebPageMarkup::~WebPageMarkup() = default;

void WebPageMarkup::insertAfterScript(std::size_t index, const std::string& html) {
  if (html.empty() || index >= scriptNodes_.size()) return;
  // The script's place is held by a comment with a random mark, replaced by
  // the written markup once the page is written out as text.
  const std::string mark = randomMark();
  xmlNode* comment = xmlNewDocComment(document_->doc, BAD_CAST mark.c_str());
  xmlAddNextSibling(static_cast<xmlNode*>(scriptNodes_[index]), comment);
  written_[mark] = html;
}

std::string WebPageMarkup::html() {
  if (!document_->doc) return {};
  leaveOutDeepStyles(document_->doc);
  if (written_.empty()) {
    cut_ = WebPageDocumentBudget::bound(document_->doc) || cut_;
    return textOf(document_->doc);
  }
  std::string text = textOf(document_->doc);
  for (const auto& [mark, html] : written_) {
    const std::string comment = "<!--" + mark + "-->";
    if (const std::size_t at = text.find(comment); at != std::string::npos) text.replace(at, comment.size(), html);
  }
  // The page is read again with what was written, by the same parser, so
  // written markup nests no deeper than the parser lets any page nest.
  bool rereadCut = false;
  const Document reread(WebPageDocumentBudget::parse(text, nullptr, "UTF-8", kParseOptions, rereadCut));
  if (!reread.doc) return {};
  leaveOutDeepStyles(reread.doc);
  cut_ = WebPageDocumentBudget::bound(reread.doc) || rereadCut || cut_;
  return textOf(reread.doc);
}

struct WebDocumentWriter::Written {
  std::string pending;
  std::size_t total = 0;
  bool open = true;

  void write(const std::vector<foundation::Value>& arguments, bool newLine) {
    if (!open) return;
    std::string text;
    for (const foundation::Value& argument : arguments) text += argument.isString() ? argument.stringValue() : "";
    if (newLine) text += '\n';
    if (total + text.size() > WebPageLimits::kMostWrittenBytes) {
      open = false;  // the page wrote past its share: what came before stays
      return;
    }
    total += text.size();
    pending += text;
  }
};

WebDocumentWriter::WebDocumentWriter() : written_(std::make_shared<Written>()) {}

void WebDocumentWriter::installIn(JSContext& context) {
  const std::weak_ptr<Written> weak = written_;
  const auto writer = [weak](bool newLine) {
    return [weak, newLine](const std::vector<foundation::Value>& arguments) {
      if (const auto written = weak.lock()) written->write(arguments, newLine);
      return foundation::Value();
    };
  };
  context.setObject("document", {{"write", writer(false)}, {"writeln", writer(true)}});
}

std::string WebDocumentWriter::take() { return std::exchange(written_->pending, {}); }

bool WebDocumentWriter::cut() const { return !written_->open; }

}  // namespace services
