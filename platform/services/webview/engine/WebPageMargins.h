#pragma once
// WebPageMargins: elements whose vertical margins collapse as CSS 2.1 says
// where litehtml leaves a case out. litehtml collapses a block's top
// margin with its first child's by the margin the child has when it is
// placed, before the child is laid out, so a margin the child takes from
// its own first child (a paragraph inside plain divs) was added once for
// every enclosing block; and an empty block kept both its margins. Here a
// block's top margin, as litehtml reads it when it places the block, is
// already collapsed with those of the chain of first in-flow children
// that adjoin it, and an empty block's margins collapse into one; the
// rest (siblings, a last child's bottom margin with its parent's) litehtml
// collapses from what its layout found.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <memory>

namespace services {

// The element litehtml builds for `tag`, with its margins collapsing as
// above; null for the tags litehtml builds elements of its own kinds for
// whose margins never adjoin a block's (cells, rows, tables, pictures,
// breaks, anchors) or that are never laid out.
std::shared_ptr<litehtml::element> marginCollapsingElement(const litehtml::tchar_t* tag,
                                                           const std::shared_ptr<litehtml::document>& document);

}  // namespace services
