#pragma once
// WebPageLineOrder: puts the words of each laid-out line in the order the
// bidirectional algorithm shows them (BidiLevels.h, as the toolkit's text
// orders a line). litehtml lays words out left to right as they come; after
// it, each paragraph (a block's inline content between its blocks and line
// breaks) takes its embedding levels in its block's direction
// (WebPageTextDirection), an inline element that names its own direction
// kept apart from the text around it (a <bdo> with its letters overridden
// too), and each line's words, spaces and pictures move to their places by
// those levels. Every box keeps its width and its line, so links, and what
// a tap finds, stay where the words are drawn.
//
// A word whose letters show at more than one level (Latin and Hebrew with
// no space between, a mark or an override before its letters) is drawn as
// runs, each where its line puts it, its box where the leftmost run with
// letters shows: a control has no width, so the word after it may stand
// where the control does. Every character of a run shows in the run's
// direction, as the algorithm shows it: an override's run reversed letter
// by letter, in each line it breaks into. The words of lines that run right
// to left anywhere are handed to the container, which draws each run in its
// direction (brackets mirrored, letters joined); lines all left to right
// stay as litehtml laid them out, and of them only the words whose letters
// alone would run otherwise (Hebrew in a left-to-right override) are handed
// over, drawn left to right.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include "platform/services/webview/engine/WebPageContainer.h"
#include "platform/services/webview/engine/WebPageTextDirection.h"

namespace services {

class WebPageLineOrder {
 public:
  // Orders the lines under `root`, just laid out; answers how their words are drawn.
  static WebPageOrderedWords order(const litehtml::element::ptr& root, const WebPageTextDirection& directions,
                                   WebPageContainer& container);
};

}  // namespace services
