#include "platform/services/webview/engine/WebPageLineOrder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/BidiLevels.h"

namespace services {
namespace {

// What a picture or an inline block is to the bidirectional algorithm: a neutral.
constexpr char32_t kObject = U'\uFFFC';
// A line break ends a paragraph of the bidirectional algorithm.
constexpr char32_t kParagraphSeparator = U'\u2029';
// The marks that keep an inline element's text apart from the text around it.
constexpr char32_t kLeftToRightIsolate = U'\u2066';
constexpr char32_t kRightToLeftIsolate = U'\u2067';
constexpr char32_t kPopDirectionalIsolate = U'\u2069';
// The marks that override the direction of an inline element's letters.
constexpr char32_t kLeftToRightOverride = U'\u202D';
constexpr char32_t kRightToLeftOverride = U'\u202E';
constexpr char32_t kPopDirectionalFormatting = U'\u202C';

char32_t overrideOf(bool rightToLeft) { return rightToLeft ? kRightToLeftOverride : kLeftToRightOverride; }

// One box of a paragraph, as litehtml laid it out: a word, a space or an
// object, with its code points.
struct Item {
  litehtml::element::ptr element;
  std::string text;                // a word's letters; empty for a space or an object
  std::vector<std::size_t> bytes;  // where each of a word's code points starts, and its end
  std::size_t first = 0;           // its first code point in the paragraph
  std::size_t count = 0;
  bool afterBreak = false;  // a line break comes before it

  // Its place in its line: its box and what stands at its sides (margins,
  // and the padding and borders of the inline elements it starts or ends).
  int leftExtra() const { return element->content_margins_left() + element->get_inline_shift_left(); }
  int rightExtra() const { return element->content_margins_right() + element->get_inline_shift_right(); }
  int slotLeft() const { return element->get_position().x - leftExtra(); }
  int slotRight() const { return element->get_position().right() + rightExtra(); }
};

// Code points [from, to) of one item, which show in one direction.
struct Segment {
  std::size_t item = 0;
  std::size_t from = 0;
  std::size_t to = 0;
  uint8_t level = 0;
};

// A block's inline content up to a block or the block's end, its lines as
// litehtml broke them. The marks open where a line break or a block ends
// a paragraph (an inline element's isolate and override, a block's
// override) open the next one again, as their elements still hold it.
// Each mark the algorithm takes raises the level by one at least, so past
// uikit::kMostBidiDepth marks every further one overflows and changes no
// level: those are counted, not written, and a line break opens at most
// that many again however deep the page nests.
class Paragraph {
 public:
  Paragraph(bool rightToLeft, bool overrides) : rightToLeft_(rightToLeft) {
    if (overrides) open(overrideOf(rightToLeft));
  }

  // A word or a space that litehtml placed.
  void addText(const litehtml::element::ptr& element) {
    if (element->skip()) return;
    Item item;
    item.element = element;
    litehtml::tstring text;
    element->get_text(text);
    const std::string valid = foundation::UTF8::sanitized(text);
    const std::vector<char32_t> points = foundation::UTF8::codePoints(valid, &item.bytes);
    item.bytes.push_back(valid.size());
    if (!element->is_white_space()) item.text = valid;
    add(std::move(item), points);
  }
  void addObject(const litehtml::element::ptr& element) {
    if (element->skip()) return;
    Item item;
    item.element = element;
    add(std::move(item), {kObject});
  }
  // A mark that opens an isolate or an override, and the one that closes the last opened.
  void open(char32_t mark) {
    if (open_.size() >= uikit::kMostBidiDepth) {
      ++overflowing_;
      return;
    }
    points_.push_back(mark);
    open_.push_back(mark);
  }
  void shut(char32_t mark) {
    if (overflowing_ > 0) {
      --overflowing_;
      return;
    }
    points_.push_back(mark);
    if (!open_.empty()) open_.pop_back();
  }
  void addLineBreak() {
    points_.push_back(kParagraphSeparator);
    points_.insert(points_.end(), open_.begin(), open_.end());
    afterBreak_ = true;
  }

  // Orders each line's boxes; adds the words of lines that run right to
  // left somewhere to `words`, and starts over empty.
  void close(WebPageContainer& container, WebPageOrderedWords& words) {
    if (!items_.empty()) {
      const uikit::BidiParagraph bidi = uikit::bidiParagraph(
          points_, rightToLeft_ ? uikit::BidiDirection::RightToLeft : uikit::BidiDirection::LeftToRight);
      std::size_t start = 0;
      LineBottom bottom;
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > start && startsLine(i, bottom)) {
          orderLine(start, i, bidi.levels, container, words);
          start = i;
          bottom = {};
        }
        bottom.add(items_[i].element->get_position());
      }
      orderLine(start, items_.size(), bidi.levels, container, words);
    }
    points_ = open_;
    items_.clear();
    afterBreak_ = false;
  }

 private:
  void add(Item item, const std::vector<char32_t>& points) {
    if (points.empty()) return;
    item.first = points_.size();
    item.count = points.size();
    item.afterBreak = afterBreak_;
    afterBreak_ = false;
    points_.insert(points_.end(), points.begin(), points.end());
    items_.push_back(std::move(item));
  }

  // The lowest bottom of a line's boxes so far (of those with a height).
  struct LineBottom {
    bool any = false;
    int y = 0;
    void add(const litehtml::position& box) {
      if (box.height <= 0) return;
      y = any ? std::max(y, box.bottom()) : box.bottom();
      any = true;
    }
  };

  // Whether item `i` starts a line: it follows a line break, lies left of
  // the box before it, or below the line so far.
  bool startsLine(std::size_t i, const LineBottom& bottom) const {
    const Item& item = items_[i];
    const litehtml::position& box = item.element->get_position();
    return item.afterBreak || item.slotLeft() < items_[i - 1].slotRight() ||
           (bottom.any && box.height > 0 && box.y >= bottom.y);
  }

  // The segments of the items [start, stop), in logical order.
  std::vector<Segment> segmentsOf(std::size_t start, std::size_t stop, const std::vector<uint8_t>& levels) const {
    std::vector<Segment> segments;
    for (std::size_t i = start; i < stop; ++i) {
      const Item& item = items_[i];
      for (std::size_t from = 0; from < item.count;) {
        const uint8_t level = levels[item.first + from];
        std::size_t to = from + 1;
        while (to < item.count && levels[item.first + to] == level) ++to;
        segments.push_back({i, from, to, level});
        from = to;
      }
    }
    return segments;
  }

  // Each segment's width in its line, and where its drawing starts within
  // it; `letters` the width of its letters alone (none for controls).
  struct Room {
    double width = 0;
    double inset = 0;
    double letters = 0;
  };
  std::vector<Room> roomsOf(const std::vector<Segment>& segments, WebPageContainer& container) const {
    std::vector<Room> rooms(segments.size());
    for (std::size_t s = 0; s < segments.size();) {
      const Item& item = items_[segments[s].item];
      std::size_t end = s;
      while (end < segments.size() && segments[end].item == segments[s].item) ++end;
      // A word's runs share its width as they measure.
      std::vector<double> measured;
      double sum = 0;
      for (std::size_t k = s; k < end; ++k) {
        const std::string run = end - s == 1 ? item.text : runText(item, segments[k]);
        measured.push_back(end - s == 1 ? 1 : container.text_width(run.c_str(), item.element->get_font()));
        sum += measured.back();
      }
      for (std::size_t k = s; k < end; ++k) {
        const double share = sum > 0 ? measured[k - s] / sum : 1.0 / static_cast<double>(end - s);
        rooms[k].letters = rooms[k].width = share * item.element->get_position().width;
      }
      rooms[s].width += item.leftExtra();
      rooms[s].inset = item.leftExtra();
      rooms[end - 1].width += item.rightExtra();
      s = end;
    }
    return rooms;
  }

  static std::string runText(const Item& item, const Segment& segment) {
    return item.text.substr(item.bytes[segment.from], item.bytes[segment.to] - item.bytes[segment.from]);
  }

  void orderLine(std::size_t start, std::size_t stop, const std::vector<uint8_t>& levels, WebPageContainer& container,
                 WebPageOrderedWords& words) {
    const std::vector<Segment> segments = segmentsOf(start, stop, levels);
    std::vector<uint8_t> segmentLevels;
    for (const Segment& segment : segments) segmentLevels.push_back(segment.level);
    if (std::none_of(segmentLevels.begin(), segmentLevels.end(), [](uint8_t level) { return level & 1; })) {
      keepLeftToRight(start, stop, words);
      return;
    }
    const std::vector<Room> rooms = roomsOf(segments, container);
    std::vector<double> drawnAt(segments.size());
    double x = items_[start].slotLeft();
    for (const std::size_t s : uikit::bidiVisualOrder(segmentLevels)) {
      drawnAt[s] = x + rooms[s].inset;
      x += rooms[s].width;
    }
    for (std::size_t s = 0; s < segments.size();) {
      std::size_t end = s;
      while (end < segments.size() && segments[end].item == segments[s].item) ++end;
      place(items_[segments[s].item], segments, rooms, drawnAt, s, end, words);
      s = end;
    }
  }

  // Moves an item's box where the leftmost of its segments with letters
  // shows (a control has no width, and may show where another word does),
  // and tells how a word is drawn.
  static void place(const Item& item, const std::vector<Segment>& segments, const std::vector<Room>& rooms,
                    const std::vector<double>& drawnAt, std::size_t s, std::size_t end, WebPageOrderedWords& words) {
    std::size_t box = s;
    for (std::size_t k = s + 1; k < end; ++k) {
      const bool lettered = rooms[k].letters > 0;
      if (lettered != (rooms[box].letters > 0) ? lettered : drawnAt[k] < drawnAt[box]) box = k;
    }
    item.element->get_position().x = static_cast<int>(std::lround(drawnAt[box]));
    if (item.text.empty()) return;
    WebPageOrderedWord word{item.text, {}};
    for (std::size_t k = s; k < end; ++k) {
      word.runs.push_back({item.bytes[segments[k].from], item.bytes[segments[k].to],
                           drawnAt[k] - item.element->get_position().x, (segments[k].level & 1) != 0});
    }
    record(item, std::move(word), words);
  }

  // In a line that shows left to right throughout, litehtml's places stand;
  // a word whose letters alone would show otherwise (Hebrew in a
  // left-to-right override) is drawn left to right as its line shows it.
  void keepLeftToRight(std::size_t start, std::size_t stop, WebPageOrderedWords& words) const {
    for (std::size_t i = start; i < stop; ++i) {
      const Item& item = items_[i];
      if (item.text.empty() || showsLeftToRightAlone(item)) continue;
      record(item, {item.text, {{0, item.text.size(), 0, false}}}, words);
    }
  }
  bool showsLeftToRightAlone(const Item& item) const {
    const auto first = points_.begin() + static_cast<long>(item.first);
    const auto last = first + static_cast<long>(item.count);
    if (std::none_of(first, last, uikit::bidiMayRunRightToLeft)) return true;
    const std::vector<uint8_t> levels = uikit::bidiParagraph({first, last}, uikit::BidiDirection::Natural).levels;
    return std::none_of(levels.begin(), levels.end(), [](uint8_t level) { return level & 1; });
  }

  static void record(const Item& item, WebPageOrderedWord word, WebPageOrderedWords& words) {
    const litehtml::position drawn = item.element->get_placement();
    words[{drawn.x, drawn.y, item.text}] = std::move(word);
  }

  bool rightToLeft_;
  std::vector<char32_t> open_;  // the marks open, in the order they opened
  std::size_t overflowing_ = 0;  // marks opened past the deepest level, not written
  std::vector<char32_t> points_;
  std::vector<Item> items_;
  bool afterBreak_ = false;
};

// Walks the page's blocks, each a paragraph at a time.
class Walk {
 public:
  Walk(const WebPageTextDirection& directions, WebPageContainer& container)
      : directions_(directions), container_(container) {}

  void block(const litehtml::element::ptr& element, bool rightToLeft) {
    Paragraph paragraph(rightToLeft, directions_.overrides(element.get()));
    flow(element, rightToLeft, paragraph);
    paragraph.close(container_, words_);
  }
  WebPageOrderedWords take() { return std::move(words_); }

 private:
  // Adds what `parent` holds to `paragraph`; a block among it ends the
  // paragraph and is walked as its own.
  void flow(const litehtml::element::ptr& parent, bool rightToLeft, Paragraph& paragraph) {
    for (std::size_t i = 0; i < parent->get_children_count(); ++i) {
      const litehtml::element::ptr child = parent->get_child(static_cast<int>(i));
      const litehtml::style_display display = child->get_display();
      if (display == litehtml::display_none) continue;
      const bool childRightToLeft = directions_.rightToLeft(child.get(), rightToLeft);
      if (child->is_break()) {
        paragraph.addLineBreak();
      } else if (display == litehtml::display_inline_text) {
        paragraph.addText(child);
      } else if (!child->in_normal_flow() || child->get_float() != litehtml::float_none) {
        block(child, childRightToLeft);
      } else if (display == litehtml::display_inline && !child->is_replaced()) {
        inlineElement(child, childRightToLeft, paragraph);
      } else if (child->is_inline_box()) {
        paragraph.addObject(child);
        block(child, childRightToLeft);
      } else {
        paragraph.close(container_, words_);
        block(child, childRightToLeft);
      }
    }
  }

  // An inline element's text, kept apart when it names its own direction
  // or overrides it, and overridden in its direction when it overrides.
  void inlineElement(const litehtml::element::ptr& element, bool rightToLeft, Paragraph& paragraph) {
    const bool overrides = directions_.overrides(element.get());
    const bool isolated = overrides || directions_.namesItsOwn(element.get());
    if (isolated) paragraph.open(rightToLeft ? kRightToLeftIsolate : kLeftToRightIsolate);
    if (overrides) paragraph.open(overrideOf(rightToLeft));
    flow(element, rightToLeft, paragraph);
    if (overrides) paragraph.shut(kPopDirectionalFormatting);
    if (isolated) paragraph.shut(kPopDirectionalIsolate);
  }

  const WebPageTextDirection& directions_;
  WebPageContainer& container_;
  WebPageOrderedWords words_;
};

}  // namespace

WebPageOrderedWords WebPageLineOrder::order(const litehtml::element::ptr& root, const WebPageTextDirection& directions,
                                            WebPageContainer& container) {
  Walk walk(directions, container);
  walk.block(root, directions.rightToLeft(root.get(), false));
  return walk.take();
}

}  // namespace services
