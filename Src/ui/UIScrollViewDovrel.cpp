/*
 * Changes a single number of a scroll view's size or offset by reading the whole pair, editing a
 * copy and writing the pair back. The setters and the "Add" functions differ only in the small
 * lambda they hand to the two helpers.
 */
#include "Src/ui/UIScrollViewDovrel.h"

namespace dovrel {
namespace {

// The size is a copy, so an edit reaches the view only through the final write; the untouched
// component goes back as it was read.
template <class Edit>
void editSize(uikit::UIScrollView& view, Edit change) {
  uikit::CGSize size = view.contentSize();
  change(size);
  view.setContentSize(size);
}

// No limit is applied here: an offset of 10 moved by -30 is handed to the view as -20.
template <class Edit>
void editOffset(uikit::UIScrollView& view, Edit change) {
  uikit::CGPoint offset = view.contentOffset();
  change(offset);
  view.setContentOffset(offset, false);
}

}  // namespace

CGFloat contentHeight(const uikit::UIScrollView& v) { return v.contentSize().height; }
void setContentHeight(uikit::UIScrollView& v, CGFloat h) { editSize(v, [&](uikit::CGSize& s) { s.height = h; }); }
void contentHeightAdd(uikit::UIScrollView& v, CGFloat d) { editSize(v, [&](uikit::CGSize& s) { s.height += d; }); }
CGFloat contentWidth(const uikit::UIScrollView& v) { return v.contentSize().width; }
void setContentWidth(uikit::UIScrollView& v, CGFloat w) { editSize(v, [&](uikit::CGSize& s) { s.width = w; }); }
void contentWidthAdd(uikit::UIScrollView& v, CGFloat d) { editSize(v, [&](uikit::CGSize& s) { s.width += d; }); }
CGFloat contentOffsetLeft(const uikit::UIScrollView& v) { return v.contentOffset().x; }
void setContentOffsetLeft(uikit::UIScrollView& v, CGFloat x) { editOffset(v, [&](uikit::CGPoint& p) { p.x = x; }); }
void contentOffsetLeftAdd(uikit::UIScrollView& v, CGFloat d) { editOffset(v, [&](uikit::CGPoint& p) { p.x += d; }); }
CGFloat contentOffsetTop(const uikit::UIScrollView& v) { return v.contentOffset().y; }
void setContentOffsetTop(uikit::UIScrollView& v, CGFloat y) { editOffset(v, [&](uikit::CGPoint& p) { p.y = y; }); }
void contentOffsetTopAdd(uikit::UIScrollView& v, CGFloat d) { editOffset(v, [&](uikit::CGPoint& p) { p.y += d; }); }

}  // namespace dovrel
