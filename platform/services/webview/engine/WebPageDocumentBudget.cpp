#include "platform/services/webview/engine/WebPageDocumentBudget.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/webview/engine/WebPageLimits.h"
#include "platform/services/webview/engine/WebPageTree.h"
#include "platform/services/webview/engine/WebPageWords.h"
#include "platform/services/webview/engine/WebURL.h"

namespace services {
namespace {

using Limits = WebPageLimits;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }
bool isCombinator(char c) { return c == '>' || c == '+' || c == '~'; }
bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return isSpace(c); });
}

std::string nameOf(const xmlNode* node) { return asciiLowerCased(reinterpret_cast<const char*>(node->name)); }

std::string attributeOf(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// Elements whose text litehtml keeps whole, not as words to lay out.
bool holdsRawText(const std::string& name) { return name == "style" || name == "script"; }

// What one part of the page costs the layout.
struct LayoutCost {
  std::int64_t bytes = 0;
  double work = 0;
};

// A node of litehtml's (an element, a comment or a processing
// instruction) keeping `markupBytes` of attributes or text in both
// parsers' trees, `declarationBytes` of which litehtml may parse as style;
// an element `depth` elements deep looks its inherited style up each of
// them.
LayoutCost nodeCost(std::int64_t markupBytes, std::int64_t declarationBytes, int depth = 0) {
  return {Limits::kElementBytes + markupBytes * Limits::kMarkupByteCost,
          Limits::kElementWork + static_cast<double>(declarationBytes) * Limits::kDeclarationByteWork +
              depth * Limits::kAncestorWork};
}

// Each word and each space of a text (WebPageWords.h) is a box of litehtml's,
// which looks its inherited style up each of the `depth` elements above it.
LayoutCost pieceCost(int depth) {
  return {Limits::kPieceBytes, Limits::kPieceWork + depth * Limits::kPieceAncestorWork};
}

// One page's layout memory and time, charged part by part in document
// order until the first part that does not fit: that part and all after
// it are refused. The parse and the walk over the parsed page charge the
// page alike through it.
class LayoutAccount {
 public:
  // Charges one node (an element counts with its markup only; its text
  // and children are charged as they come), `pastNesting` for an element
  // built past kMostNesting.
  bool chargeNode(const LayoutCost& cost, bool pastNesting = false) {
    endText();
    if (nodes_ >= Limits::kMostElements || !fits(cost)) return refuse();
    if (pastNesting && pastNesting_ >= Limits::kMostElementsPastNesting) return refuse();
    ++nodes_;
    pastNesting_ += pastNesting ? 1 : 0;
    add(cost);
    return true;
  }

  // Charges the words and spaces of `text` (WebPageWords.h) in order;
  // answers how many of its bytes fit (all of them, or those before the
  // first piece that does not). Text that comes in parts, as the parser
  // reads it, goes on with its last word until endText() or the next node.
  std::size_t chargeText(std::string_view text, int depth) {
    const LayoutCost cost = pieceCost(depth);
    for (const WebPagePiece& piece : WebPageWords::of(text, lineBreaker_)) {
      const bool goesOn = inWord_ && !piece.space && piece.begin == 0;
      if (!goesOn) {
        if (!fits(cost)) {
          refuse();
          return std::min(piece.begin, text.size());
        }
        add(cost);
      }
      inWord_ = !piece.space;
    }
    return text.size();
  }

  void endText() { inWord_ = false; }

  // Charges `work` the parser spends on no part of the page's own.
  bool chargeWork(double work) {
    const LayoutCost cost{0, work};
    if (!fits(cost)) return refuse();
    add(cost);
    return true;
  }

 private:
  bool fits(const LayoutCost& cost) const {
    return !closed_ && bytes_ + cost.bytes <= Limits::kMostLayoutBytes && work_ + cost.work <= Limits::kMostLayoutWork;
  }
  void add(const LayoutCost& cost) {
    bytes_ += cost.bytes;
    work_ += cost.work;
  }
  bool refuse() {
    closed_ = true;
    return false;
  }

  std::int64_t nodes_ = 0;
  std::int64_t pastNesting_ = 0;
  std::int64_t bytes_ = 0;
  double work_ = 0;
  bool inWord_ = false;
  bool closed_ = false;
  uikit::LineBreaker lineBreaker_;
};

// The parser's handlers of nodes and text, charging each as it is read:
// the parser stops at the first part past the limits (with the text that
// fits before it), so the tree never grows past what the layout could
// hold. The walk charges the parsed page alike, with what its style rules
// add, so it cuts no later.
//
// Elements nest as written down to kMostNesting; a deeper one is built,
// with its attributes and text, as the last child of the deepest element
// nested as written (as browsers' parsers keep their trees within a depth),
// so the tree stays within the depth the layout's recursion is measured at
// and the parser's own depth cap is never reached.
struct ParseCount {
  LayoutAccount account;
  bool cut = false;
  int built = 0;    // elements open and nested as written: the next one's depth
  int unbuilt = 0;  // elements open and not built (past the budget), all inside the built ones
  // Elements open past kMostNesting, outermost first: each a child of the
  // deepest element nested as written, the last one taking the text read.
  std::vector<xmlNode*> flattened;
  startElementSAXFunc start = nullptr;
  endElementSAXFunc end = nullptr;
  charactersSAXFunc characters = nullptr;
  cdataBlockSAXFunc rawText = nullptr;
  commentSAXFunc comment = nullptr;
  processingInstructionSAXFunc instruction = nullptr;

  // True when `charged`; else the parser is stopped.
  bool go(void* context, bool charged) {
    if (charged) return true;
    cut = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    return false;
  }
};

ParseCount& countOf(void* context) { return *static_cast<ParseCount*>(static_cast<xmlParserCtxtPtr>(context)->_private); }

std::int64_t lengthOf(const xmlChar* text) { return text ? xmlStrlen(text) : 0; }

// Makes `node` the one the parser adds text and children to, outside the
// parser's own stack of open nodes. The parser's note of the text it last
// added belongs to another node then: it is dropped, so the next text is
// joined to the node's own last text by length, not by that note.
void readInto(xmlParserCtxtPtr parser, xmlNode* node) {
  parser->node = node;
  parser->nodelen = 0;
  parser->nodemem = 0;
}

// Builds an element past kMostNesting as the last child of the deepest
// element nested as written (the parser's innermost open node), and reads
// what follows into it; the parser's stack of open nodes keeps its depth.
void startFlattened(ParseCount& count, void* context, const xmlChar* name, const xmlChar** attributes) {
  const auto parser = static_cast<xmlParserCtxtPtr>(context);
  xmlNode* const deepest = parser->nodeTab[parser->nodeNr - 1];
  readInto(parser, deepest);
  count.start(context, name, attributes);
  // One the parser failed to build reads into the deepest.
  xmlNode* const element = parser->nodeTab[parser->nodeNr - 1] == deepest ? deepest : nodePop(parser);
  count.flattened.push_back(element);
  readInto(parser, element);
}

void endFlattened(ParseCount& count, void* context) {
  const auto parser = static_cast<xmlParserCtxtPtr>(context);
  count.flattened.pop_back();
  readInto(parser, count.flattened.empty() ? parser->nodeTab[parser->nodeNr - 1] : count.flattened.back());
}

// The parser ends each element it starts, the last started first, so an
// element's end is passed on exactly when its start was.
void countingStart(void* context, const xmlChar* name, const xmlChar** attributes) {
  ParseCount& count = countOf(context);
  if (count.unbuilt > 0) {
    ++count.unbuilt;
    return;
  }
  // The element's name counts with its attributes: the parser reads names
  // of any length.
  std::int64_t attributeBytes = 0;
  for (const xmlChar** a = attributes; a && *a; a += 2) attributeBytes += lengthOf(a[0]) + lengthOf(a[1]);
  // Past kMostNesting it is built as a child of the deepest: as deep as that.
  if (!count.go(context,
                count.account.chargeNode(nodeCost(lengthOf(name) + attributeBytes, attributeBytes, count.built),
                                         count.built >= Limits::kMostNesting))) {
    ++count.unbuilt;
    return;
  }
  if (count.built >= Limits::kMostNesting) {
    startFlattened(count, context, name, attributes);
    return;
  }
  ++count.built;
  count.start(context, name, attributes);
}

void countingEnd(void* context, const xmlChar* name) {
  ParseCount& count = countOf(context);
  if (count.unbuilt > 0) {
    --count.unbuilt;
    return;
  }
  count.account.endText();
  if (!count.flattened.empty()) {
    endFlattened(count, context);
    return;
  }
  --count.built;
  count.end(context, name);
}

void countingCharacters(void* context, const xmlChar* text, int length) {
  ParseCount& count = countOf(context);
  const std::size_t fitting =
      count.account.chargeText(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)),
                               count.built + (count.flattened.empty() ? 0 : 1));
  if (fitting > 0) count.characters(context, text, static_cast<int>(fitting));
  count.go(context, fitting == static_cast<std::size_t>(length));
}

// The parser looks an end tag up among the open elements, innermost first,
// and reports a mismatch when the tag does not close the innermost: each
// report is charged the open elements the look-up may have passed, so stray
// end tags after a deep nest cannot hold the parser for the square of the
// page's length.
void countingError(void* context, xmlErrorPtr error) {
  if (!error || error->code != XML_ERR_TAG_NAME_MISMATCH) return;
  ParseCount& count = countOf(context);
  const int open = static_cast<xmlParserCtxtPtr>(context)->nameNr;
  count.go(context, count.account.chargeWork(open * Limits::kOpenElementWork));
}

// The text of a script or style element, which the parser reads whole.
void countingRawText(void* context, const xmlChar* text, int length) {
  ParseCount& count = countOf(context);
  if (count.unbuilt == 0) count.rawText(context, text, length);
}

void countingComment(void* context, const xmlChar* text) {
  ParseCount& count = countOf(context);
  if (count.go(context, count.account.chargeNode(nodeCost(lengthOf(text), 0)))) count.comment(context, text);
}

void countingInstruction(void* context, const xmlChar* target, const xmlChar* data) {
  ParseCount& count = countOf(context);
  if (count.go(context, count.account.chargeNode(nodeCost(lengthOf(target) + lengthOf(data), 0)))) {
    count.instruction(context, target, data);
  }
}

// Visits the parts of `text` between `separator`s outside brackets, in
// order, while `visit` answers true.
template <class Visit>
void forEachPart(std::string_view text, char separator, Visit visit) {
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && (text[i] == '(' || text[i] == '[')) ++depth;
    if (i < text.size() && (text[i] == ')' || text[i] == ']') && depth > 0) --depth;
    if (i == text.size() || (text[i] == separator && depth == 0)) {
      if (!visit(text.substr(start, i - start))) return;
      start = i + 1;
    }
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

  // Adds to `cost` the steps litehtml may try to style `element` at
  // `reach` (its depth, and the earlier siblings along its path for "~"
  // steps), and the memory its matched rules may take.
  void addCostOf(xmlNode* element, int depth, int reach, LayoutCost& cost) const {
    cost.work += static_cast<double>(selectors_);
    const auto charge = [&](const std::string& key) {
      const auto [from, to] = byKey_.equal_range(key);
      for (auto it = from; it != to; ++it) {
        const Selector& s = it->second;
        double ways = 1;
        const int r = s.siblings ? reach : depth;
        for (int i = 1; i <= s.wide; ++i) ways = ways * (r + i) / i;
        cost.work += ways + static_cast<double>(s.declarationBytes) * Limits::kDeclarationByteWork;
        cost.bytes += Limits::kMatchedRuleBytes + s.declarationBytes * Limits::kMarkupByteCost;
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
      } else if (admitRule(prelude, body)) {
        kept += std::string(prelude) + "{" + std::string(body) + "}";
      }
      pos = close + 1;
    }
    return kept;
  }

  // A rule is kept while the rules, selectors and declarations kept so far
  // and its own stay within their limits; each is counted only up to
  // where it passes them, however many a rule holds.
  bool admitRule(std::string_view group, std::string_view body) {
    if (rules_ >= Limits::kMostStyleRules) return false;
    int declarations = 0;
    forEachPart(body, ';', [&](std::string_view declaration) {
      if (!isBlank(declaration)) ++declarations;
      return declarations_ + declarations <= Limits::kMostDeclarations;
    });
    if (declarations_ + declarations > Limits::kMostDeclarations) return false;
    std::vector<Selector> selectors;
    bool readable = true;
    forEachPart(group, ',', [&](std::string_view text) {
      Selector selector;
      selector.declarationBytes = static_cast<std::int64_t>(body.size());
      readable =
          selectors_ + static_cast<int>(selectors.size()) < Limits::kMostSelectors && readSelector(text, selector);
      if (readable) selectors.push_back(std::move(selector));
      return readable;
    });
    if (!readable) return false;
    ++rules_;
    declarations_ += declarations;
    selectors_ += static_cast<int>(selectors.size());
    for (Selector& selector : selectors) byKey_.emplace(selector.key, std::move(selector));
    return true;
  }

  int rules_ = 0;
  int selectors_ = 0;
  int declarations_ = 0;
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

// The markup bytes of a comment or processing instruction: its text and
// its target.
std::int64_t markupBytesOf(const xmlNode* node) {
  return lengthOf(node->content) + (node->type == XML_PI_NODE ? lengthOf(node->name) : 0);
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
      if (node->type == XML_ELEMENT_NODE) {
        if (!account_.chargeNode(costOf(node, depth, reach + siblings), depth >= Limits::kMostNesting)) {
          cut(node);
          return false;
        }
        if (!holdsRawText(nameOf(node)) && !visitChildren(node, depth + 1, reach + siblings)) return false;
        ++siblings;
      } else if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE) {
        if (!account_.chargeNode(nodeCost(markupBytesOf(node), 0))) {
          cut(node);
          return false;
        }
      } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (!chargeText(node, depth)) {
          cutAfter(node);
          return false;
        }
      }
      node = next;
    }
    return true;
  }

 private:
  static void cut(xmlNode* node) {
    cutAfter(node);
    xmlUnlinkNode(node);
    xmlFreeNode(node);
  }

  LayoutCost costOf(xmlNode* element, int depth, int reach) const {
    std::int64_t attributeBytes = 0;
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
      attributeBytes += static_cast<std::int64_t>(contentOf(reinterpret_cast<xmlNode*>(attribute)).size()) +
                        lengthOf(attribute->name);
    }
    LayoutCost cost = nodeCost(lengthOf(element->name) + attributeBytes, attributeBytes, depth);
    rules_.addCostOf(element, depth, reach, cost);
    return cost;
  }

  // The text, `depth` elements deep, is cut before its first piece that
  // does not fit.
  bool chargeText(xmlNode* node, int depth) {
    if (!node->content || (node->parent && holdsRawText(nameOf(node->parent)))) return true;
    const std::string_view text(reinterpret_cast<const char*>(node->content));
    account_.endText();
    const std::size_t fitting = account_.chargeText(text, depth);
    if (fitting == text.size()) return true;
    xmlNodeSetContent(node, BAD_CAST std::string(text.substr(0, fitting)).c_str());
    return false;
  }

  StyleRules& rules_;
  LayoutAccount account_;
};

}  // namespace

xmlDocPtr WebPageDocumentBudget::parse(const std::string& text, const char* url, const char* encoding, int options,
                                       bool& cut) {
  // As htmlReadMemory, with the counting handlers.
  xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (!parser) return nullptr;
  xmlSAX2InitHtmlDefaultSAXHandler(parser->sax);
  ParseCount count;
  xmlSAXHandler& sax = *parser->sax;
  count.start = std::exchange(sax.startElement, countingStart);
  count.end = std::exchange(sax.endElement, countingEnd);
  count.characters = std::exchange(sax.characters, countingCharacters);
  count.rawText = std::exchange(sax.cdataBlock, countingRawText);
  count.comment = std::exchange(sax.comment, countingComment);
  count.instruction = std::exchange(sax.processingInstruction, countingInstruction);
  // The parser reports its errors to the structured handler of a handler
  // marked as SAX2's.
  sax.serror = countingError;
  sax.initialized = XML_SAX2_MAGIC;
  parser->_private = &count;
  htmlCtxtUseOptions(parser, options);
  // The parser's own cap on the depth of its open nodes (256, <html> and
  // <body> among them) would stop the page short of kMostNesting and of
  // the elements past it; the handlers keep the tree within kMostNesting, and the
  // page's names and text within its budget, which is what the cap guards.
  parser->options |= XML_PARSE_HUGE;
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

bool WebPageDocumentBudget::bound(xmlDocPtr document) {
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
