#pragma once
// WebPageTextDirection: which way a page's text runs, resolved once before
// the page is laid out, as a browser resolves it. An element's direction is
// its own CSS direction, else its dir attribute (rtl, ltr, or auto: that of
// the first strong letter of its text, left to right when it has none; a
// <bdi> without one is auto), else its parent's; the page's root runs left
// to right. A <bdo> overrides the direction of every letter it holds with
// its own (HTML's isolate-override). litehtml aligns
// lines by sides alone, so text-align: start and end, and no text-align at
// all (which is start), become the side they name in each element's
// direction: the lines of a right-to-left paragraph start at the right.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace services {

class WebPageTextDirection {
 public:
  WebPageTextDirection() = default;
  // Resolves the directions under `root` and aligns its elements by them.
  explicit WebPageTextDirection(const litehtml::element::ptr& root);

  // Whether `element`'s text runs right to left, its parent's running so when `inherited`.
  bool rightToLeft(const litehtml::element* element, bool inherited) const;
  // Whether `element` names its own direction (an inline one then keeps
  // its text apart from the text around it).
  bool namesItsOwn(const litehtml::element* element) const { return own_.count(element) != 0; }
  // Whether every letter `element` holds shows in its direction, whatever its own.
  bool overrides(const litehtml::element* element) const { return overriding_.count(element) != 0; }
  // Whether any element's own direction is right to left.
  bool anyRightToLeft() const;

 private:
  void resolve(const litehtml::element::ptr& element, bool inherited, const std::string& inheritedAlign,
               const std::string& inheritedRead);

  std::unordered_map<const litehtml::element*, bool> own_;  // right to left, of the elements that name theirs
  std::unordered_set<const litehtml::element*> overriding_;
};

}  // namespace services
