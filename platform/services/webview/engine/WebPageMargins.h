#pragma once
// WebPageMargins: elements whose vertical margins collapse as CSS 2.1
// section 8.3.1 says where litehtml leaves a case out. litehtml collapses a
// block's margins with its neighbours' by the margins they have when it
// places the block, and only where no padding or border lies next to the
// margin (so a card's bottom padding kept its margin apart from the next
// card's), never through an empty block, never a negative one, and always
// with its children (a box that starts a formatting context of its own, or
// has a fixed height, let its children's margins out). Here each element
// finds, before litehtml places it, where CSS puts its border box: its top
// margin collapsed with the chain of first in-flow children that adjoin it,
// and with the margins before it (the previous block's bottom margin,
// padding or not, the margins of the empty blocks between, negative ones
// summed as CSS sums them, clearance past the floats it clears), and hands
// litehtml the top margin that puts it there. After its own layout it
// gives back what litehtml collapsed that CSS keeps apart (a new
// formatting context's children, a fixed height's last child) and
// collapses its bottom margin through trailing empty blocks and a last
// child's padding.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <memory>

namespace services {

// The element litehtml builds for `tag`, with its margins collapsing as
// above; null for the tags litehtml builds elements of its own kinds for
// whose margins never adjoin a block's (cells, rows, tables, pictures,
// breaks) or that are never laid out.
std::shared_ptr<litehtml::element> marginCollapsingElement(const litehtml::tchar_t* tag,
                                                           const std::shared_ptr<litehtml::document>& document);

}  // namespace services
