// What a page laid out measures, read alike in headless Chromium (by
// scripts/measure-web-pages, whose header says what each line holds) and
// in the WebKit page host (by its reference test, through Evaluate).
//   pageReady(): whether the page's scripts have built what it shows: a
//     page whose body says data-ready="no" is ready once they set another
//     value.
//   pageFigures(reachedOnly): the page's address, its height, each marked
//     block's border box and each shown link's first box, in the page, a
//     line each; with reachedOnly, only the links that a tap at the middle
//     of their first box reaches, tapped one after another.
//   pageLinkAt(x, y): the address of the link a tap at that point of the
//     page reaches ("" for none), the point first scrolled into the
//     viewport as the page host's taps scroll it (to the viewport's middle).
var pageReady, pageFigures, pageLinkAt;
(function () {
  function box(r) {
    return [r.left, r.top + scrollY, r.width, r.height].map(Math.round).join("\t");
  }
  function text(e) { return e.textContent.replace(/\s+/g, " ").trim(); }
  // What a closed <details> holds past its summary is laid out but never
  // shown.
  function inClosedDetails(e) {
    var details = e.closest("details:not([open])");
    return details !== null && !e.closest("details:not([open]) > summary");
  }
  function firstShownBox(a) {
    var boxes = a.getClientRects();
    for (var i = 0; i < boxes.length; i++) if (boxes[i].width > 0 && boxes[i].height > 0) return boxes[i];
    return null;
  }
  // A link's address, without the page's origin when it is on the page's
  // site.
  function address(a) {
    return a.href.indexOf(location.origin + "/") === 0 ? a.href.slice(location.origin.length) : a.href;
  }
  function linkAt(x, y) {
    if (x < scrollX || y < scrollY || x >= scrollX + innerWidth || y >= scrollY + innerHeight) {
      scrollTo(x - innerWidth / 2, y - innerHeight / 2);
    }
    var hit = document.elementFromPoint(x - scrollX, y - scrollY);
    return hit ? hit.closest("a[href]") : null;
  }
  pageReady = function () { return document.body.dataset.ready !== "no"; };
  pageLinkAt = function (x, y) {
    var link = linkAt(x, y);
    return link ? link.href : "";
  };
  pageFigures = function (reachedOnly) {
    var lines = ["address\t" + location.pathname + location.search + location.hash,
                 "height\t" + Math.round(document.documentElement.getBoundingClientRect().height)];
    document.querySelectorAll("[id^=\"m-\"]").forEach(function (e) {
      if (e.getClientRects().length > 0) lines.push("mark\t" + e.id + "\t" + box(e.getBoundingClientRect()));
    });
    var links = [];
    document.querySelectorAll("a[href]").forEach(function (a) {
      var first = firstShownBox(a);
      if (inClosedDetails(a) || !first || getComputedStyle(a).visibility !== "visible") return;
      links.push({a: a, line: "link\t" + text(a) + "\t" + address(a) + "\t" + box(first),
                  x: first.left + scrollX + first.width / 2, y: first.top + scrollY + first.height / 2});
    });
    links.forEach(function (link) {
      if (!reachedOnly || linkAt(link.x, link.y) === link.a) lines.push(link.line);
    });
    return lines.join("\n");
  };
})();
