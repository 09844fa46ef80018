#include "platform/services/webview/WebPageBudget.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "platform/services/webview/WebPageLimits.h"
#include "platform/services/webview/WebPageTree.h"
#include "platform/services/webview/WebURL.h"

namespace services {
namespace {

using Limits = WebPageLimits;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }
bool isCombinator(char c) { return c == '>' || c == '+' || c == '~'; }

std::string nameOf(const xmlNode* node) { return asciiLowerCased(reinterpret_cast<const char*>(node->name)); }

std::string attributeOf(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// Elements whose text litehtml keeps whole, not as words to lay out.
bool holdsRawText(const std::string& name) { return name == "style" || name == "script"; }

// Each word and each space of a text is a box of litehtml's.
std::int64_t piecesIn(std::string_view text) {
  std::int64_t pieces = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isSpace(text[i]) || i == 0 || isSpace(text[i - 1])) ++pieces;
  }
  return pieces;
}

// The parser's handlers of elements and text, counting what the layout
// would spend on them at least: the parse stops once that is past its
// limits (the walk charges the rest, and cuts no later).
struct ParseCount {
  std::int64_t elements = 0;
  std::int64_t bytes = 0;
  double work = 0;
  bool cut = false;
  startElementSAXFunc start = nullptr;
  charactersSAXFunc characters = nullptr;

  // False (and the parser stopped) once past the limits.
  bool charge(void* context, std::int64_t moreBytes, double moreWork) {
    bytes += moreBytes;
    work += moreWork;
    if (bytes <= Limits::kMostLayoutBytes && work <= Limits::kMostLayoutWork && elements <= Limits::kMostElements) {
      return true;
    }
    cut = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    return false;
  }
};

ParseCount& countOf(void* context) { return *static_cast<ParseCount*>(static_cast<xmlParserCtxtPtr>(context)->_private); }

void countingStart(void* context, const xmlChar* name, const xmlChar** attributes) {
  ParseCount& count = countOf(context);
  ++count.elements;
  if (count.charge(context, Limits::kElementBytes, Limits::kElementWork)) count.start(context, name, attributes);
}

void countingCharacters(void* context, const xmlChar* text, int length) {
  ParseCount& count = countOf(context);
  const std::int64_t pieces =
      piecesIn(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
  if (count.charge(context, pieces * Limits::kPieceBytes, static_cast<double>(pieces) * Limits::kPieceWork)) {
    count.characters(context, text, length);
  }
}

// One selector of a style rule, as litehtml matches it: from its last
// compound step (the key: "#id", ".class", a tag name or "" for any
// element) leftwards; each descendant or "~" step may try every ancestor
// (or earlier sibling) in turn, so an element at reach r costs up to
// C(r + wide, wide) steps.
struct Selector {
  std::string key;
  int wide = 0;
  bool siblings = false;
  std::int64_t declarationBytes = 0;
};

// The key of one compound step: its id, else its first class, else its tag.
std::string keyOf(std::string_view compound) {
  int depth = 0;
  std::string tag;
  std::string firstClass;
  for (std::size_t i = 0; i < compound.size(); ++i) {
    const char c = compound[i];
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (depth > 0 || (c != '#' && c != '.')) continue;
    std::size_t end = i + 1;
    while (end < compound.size() && compound[end] != '#' && compound[end] != '.' && compound[end] != ':' &&
           compound[end] != '[') {
      ++end;
    }
    const std::string name(compound.substr(i, end - i));
    if (c == '#') return name;
    if (firstClass.empty()) firstClass = name;
  }
  if (!firstClass.empty()) return firstClass;
  for (const char c : compound) {
    if (c == '#' || c == '.' || c == ':' || c == '[' || c == '*') break;
    tag += c;
  }
  return asciiLowerCased(tag);
}

// The selector's steps; false when it has more than the most.
bool readSelector(std::string_view text, Selector& selector) {
  int steps = 0;
  std::size_t i = 0;
  std::string_view last;
  while (i < text.size()) {
    bool space = false;
    char combinator = 0;
    for (; i < text.size() && (isSpace(text[i]) || isCombinator(text[i])); ++i) {
      if (isSpace(text[i])) space = true;
      else combinator = text[i];
    }
    if (i >= text.size()) break;
    if (steps > 0 && (combinator == '~' || (combinator == 0 && space))) ++selector.wide;
    if (combinator == '~') selector.siblings = true;
    const std::size_t start = i;
    int depth = 0;
    for (; i < text.size() && (depth > 0 || !(isSpace(text[i]) || isCombinator(text[i]))); ++i) {
      if (text[i] == '(' || text[i] == '[') ++depth;
      if ((text[i] == ')' || text[i] == ']') && depth > 0) --depth;
    }
    last = text.substr(start, i - start);
    if (++steps > Limits::kMostSelectorSteps) return false;
  }
  selector.key = keyOf(last);
  return steps > 0;
}

// The selectors of a group, split at its top-level commas.
std::vector<std::string_view> selectorsOf(std::string_view group) {
  std::vector<std::string_view> selectors;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= group.size(); ++i) {
    if (i < group.size() && (group[i] == '(' || group[i] == '[')) ++depth;
    if (i < group.size() && (group[i] == ')' || group[i] == ']') && depth > 0) --depth;
    if (i == group.size() || (group[i] == ',' && depth == 0)) {
      selectors.push_back(group.substr(start, i - start));
      start = i + 1;
    }
  }
  return selectors;
}

// The index of the brace closing the block opened at `open`, or npos.
std::size_t closingBrace(std::string_view css, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < css.size(); ++i) {
    if (css[i] == '{') ++depth;
    if (css[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

std::string withoutComments(const std::string& css) {
  std::string text;
  for (std::size_t i = 0; i < css.size();) {
    if (css.compare(i, 2, "/*") == 0) {
      const std::size_t end = css.find("*/", i + 2);
      i = end == std::string::npos ? css.size() : end + 2;
      continue;
    }
    text += css[i++];
  }
  return text;
}

// The page's style rules: those within the limits are kept, with what
// matching them may cost each element.
class StyleRules {
 public:
  // The sheet with the rules past the limits left out.
  std::string admit(const std::string& sheet) { return admitBlock(withoutComments(sheet), 0); }

  // The steps litehtml may try to style `element` at `reach` (its depth,
  // and the earlier siblings along its path for "~" steps), and the memory
  // its matched rules may take.
  void costOf(xmlNode* element, int depth, int reach, double& work, std::int64_t& bytes) const {
    work += static_cast<double>(count_);
    const auto charge = [&](const std::string& key) {
      const auto [from, to] = byKey_.equal_range(key);
      for (auto it = from; it != to; ++it) {
        const Selector& s = it->second;
        double ways = 1;
        const int r = s.siblings ? reach : depth;
        for (int i = 1; i <= s.wide; ++i) ways = ways * (r + i) / i;
        work += ways + static_cast<double>(s.declarationBytes) * Limits::kDeclarationByteWork;
        bytes += Limits::kMatchedRuleBytes + s.declarationBytes * Limits::kMarkupByteCost;
      }
    };
    charge("");
    charge(nameOf(element));
    if (const std::string id = attributeOf(element, "id"); !id.empty()) charge(std::string(1, '#').append(id));
    const std::string classes = attributeOf(element, "class");
    for (std::size_t i = 0; i < classes.size();) {
      while (i < classes.size() && isSpace(classes[i])) ++i;
      std::size_t end = i;
      while (end < classes.size() && !isSpace(classes[end])) ++end;
      if (end > i) charge(std::string(1, '.').append(classes, i, end - i));
      i = end;
    }
  }

 private:
  std::string admitBlock(std::string_view css, int nesting) {
    std::string kept;
    std::size_t pos = 0;
    while (pos < css.size()) {
      const std::size_t open = css.find('{', pos);
      const std::size_t close = open == std::string_view::npos ? open : closingBrace(css, open);
      if (close == std::string_view::npos) break;
      std::string_view prelude = css.substr(pos, open - pos);
      // Statements before the rule (@import, @charset) stay as they are.
      if (const std::size_t semicolon = prelude.rfind(';'); semicolon != std::string_view::npos) {
        kept += prelude.substr(0, semicolon + 1);
        prelude = prelude.substr(semicolon + 1);
      }
      const std::string_view body = css.substr(open + 1, close - open - 1);
      const std::size_t first = prelude.find_first_not_of(" \n\t\r\f");
      if (first != std::string_view::npos && prelude[first] == '@') {
        if (nesting < Limits::kMostAtRuleNesting) {
          kept += std::string(prelude) + "{" + admitBlock(body, nesting + 1) + "}";
        }
      } else if (admitRule(prelude, static_cast<std::int64_t>(body.size()))) {
        kept += std::string(prelude) + "{" + std::string(body) + "}";
      }
      pos = close + 1;
    }
    return kept;
  }

  bool admitRule(std::string_view group, std::int64_t declarationBytes) {
    if (rules_ >= Limits::kMostStyleRules) return false;
    std::vector<Selector> selectors;
    for (const std::string_view text : selectorsOf(group)) {
      Selector selector;
      selector.declarationBytes = declarationBytes;
      if (!readSelector(text, selector)) return false;
      selectors.push_back(std::move(selector));
    }
    ++rules_;
    count_ += static_cast<std::int64_t>(selectors.size());
    for (Selector& selector : selectors) byKey_.emplace(selector.key, std::move(selector));
    return true;
  }

  int rules_ = 0;
  std::int64_t count_ = 0;
  std::multimap<std::string, Selector> byKey_;
};

void setTextOf(xmlNode* element, const std::string& text) {
  xmlNodeSetContent(element, nullptr);
  xmlAddChild(element, xmlNewDocText(element->doc, BAD_CAST text.c_str()));
}

// Removes `node`'s next siblings and those of every node above it.
void cutAfter(xmlNode* node) {
  for (xmlNode* n = node; n; n = n->parent) {
    while (n->next) {
      xmlNode* gone = n->next;
      xmlUnlinkNode(gone);
      xmlFreeNode(gone);
    }
  }
}

// The walk over the page in document order, charging what each part costs.
class Walk {
 public:
  explicit Walk(StyleRules& rules) : rules_(rules) {}

  // False once a part was cut (with all after it).
  bool visitChildren(xmlNode* parent, int depth, int reach) {
    int siblings = 0;
    for (xmlNode* node = parent->children; node;) {
      xmlNode* const next = node->next;
      if (node->type == XML_ELEMENT_NODE && depth > Limits::kMostNesting) node = flattened(node);
      if (node->type == XML_ELEMENT_NODE) {
        const std::string name = nameOf(node);
        if (!charge(node, depth, reach + siblings)) {
          cut(node);
          return false;
        }
        if (!holdsRawText(name) && !visitChildren(node, depth + 1, reach + siblings)) return false;
        ++siblings;
      } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (!chargeText(node)) {
          cutAfter(node);
          return false;
        }
      }
      node = next;
    }
    return true;
  }

 private:
  // The element in its place as its text.
  static xmlNode* flattened(xmlNode* element) {
    xmlNode* text = xmlNewDocText(element->doc, BAD_CAST contentOf(element).c_str());
    xmlReplaceNode(element, text);
    xmlFreeNode(element);
    return text;
  }

  static void cut(xmlNode* node) {
    cutAfter(node);
    xmlUnlinkNode(node);
    xmlFreeNode(node);
  }

  bool charge(xmlNode* element, int depth, int reach) {
    std::int64_t attributeBytes = 0;
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
      attributeBytes += static_cast<std::int64_t>(contentOf(reinterpret_cast<xmlNode*>(attribute)).size()) +
                        xmlStrlen(attribute->name);
    }
    std::int64_t bytes = Limits::kElementBytes + attributeBytes * Limits::kMarkupByteCost;
    double work = Limits::kElementWork + static_cast<double>(attributeBytes) * Limits::kDeclarationByteWork;
    rules_.costOf(element, depth, reach, work, bytes);
    if (bytes_ + bytes > Limits::kMostLayoutBytes || work_ + work > Limits::kMostLayoutWork ||
        elements_ >= Limits::kMostElements) {
      return false;
    }
    bytes_ += bytes;
    work_ += work;
    ++elements_;
    return true;
  }

  // Each word and each space is a box of litehtml's; the text is cut at
  // the first that does not fit.
  bool chargeText(xmlNode* node) {
    if (!node->content || (node->parent && holdsRawText(nameOf(node->parent)))) return true;
    const std::string_view text(reinterpret_cast<const char*>(node->content));
    for (std::size_t i = 0; i < text.size();) {
      if (bytes_ + Limits::kPieceBytes > Limits::kMostLayoutBytes ||
          work_ + Limits::kPieceWork > Limits::kMostLayoutWork) {
        xmlNodeSetContent(node, BAD_CAST std::string(text.substr(0, i)).c_str());
        return false;
      }
      bytes_ += Limits::kPieceBytes;
      work_ += Limits::kPieceWork;
      if (isSpace(text[i])) {
        ++i;
        continue;
      }
      while (i < text.size() && !isSpace(text[i])) ++i;
    }
    return true;
  }

  StyleRules& rules_;
  std::int64_t elements_ = 0;
  std::int64_t bytes_ = 0;
  double work_ = 0;
};

}  // namespace

xmlDocPtr WebPageBudget::parse(const std::string& text, const char* url, const char* encoding, int options,
                               bool& cut) {
  // As htmlReadMemory, with the counting handlers.
  xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (!parser) return nullptr;
  xmlSAX2InitHtmlDefaultSAXHandler(parser->sax);
  ParseCount count;
  count.start = parser->sax->startElement;
  count.characters = parser->sax->characters;
  parser->sax->startElement = countingStart;
  parser->sax->characters = countingCharacters;
  parser->_private = &count;
  htmlCtxtUseOptions(parser, options);
  if (encoding) {
    if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding)) xmlSwitchToEncoding(parser, handler);
  }
  if (url && parser->input && !parser->input->filename) {
    parser->input->filename = reinterpret_cast<char*>(xmlStrdup(BAD_CAST url));
  }
  htmlParseDocument(parser);
  xmlDocPtr document = parser->myDoc;
  parser->myDoc = nullptr;
  xmlFreeParserCtxt(parser);
  cut = count.cut;
  return document;
}

bool WebPageBudget::bound(xmlDocPtr document) {
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) return false;
  StyleRules rules;
  forEachElement(root, [&rules](xmlNode* node) {
    if (nameOf(node) != "style") return true;
    setTextOf(node, rules.admit(contentOf(node)));
    return false;
  });
  Walk walk(rules);
  return !walk.visitChildren(reinterpret_cast<xmlNode*>(document), 0, 0);
}

}  // namespace services
