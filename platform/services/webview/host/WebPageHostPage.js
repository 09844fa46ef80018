// The host's view of a page: what it lists, lays out, hides while drawing
// and scrolls. Runs in the host's own script world, so the page's scripts
// neither see it nor change the built-ins it uses; evaluated before each
// use, it keeps its state (what a draw hid) on the world's window.
var tlHost = window.tlHost || (function () {
  const kControls = "a[href], button, input:not([type=hidden]), select, textarea, summary, label, [onclick]," +
      " [role=button], [role=link], [role=checkbox], [role=tab]";
  const hidden = [];
  // The kinds of field typed into as text.
  const kTextInputs = new Set(["text", "search", "url", "tel", "email", "password", "number"]);

  // Whether the element stays where the view is: it or a box around it is
  // fixed (a sticky box counts as fixed).
  function fixedIn(element, known) {
    if (!element || element.nodeType !== Node.ELEMENT_NODE) return false;
    if (known.has(element)) return known.get(element);
    const position = getComputedStyle(element).position;
    const fixed = position === "fixed" || position === "sticky" || fixedIn(element.parentElement, known);
    known.set(element, fixed);
    return fixed;
  }

  function words(element) {
    const named = element.getAttribute("aria-label");
    if (named && named.trim()) return named.trim();
    const text = (element.innerText || "").replace(/\s+/g, " ").trim();
    if (text) return text;
    if (element.value) return String(element.value);
    const picture = element.querySelector("img[alt]");
    return element.getAttribute("alt") || (picture && picture.getAttribute("alt")) || element.getAttribute("title") || "";
  }

  // At most `most` characters of `text`: a page's texts are cut here, so
  // what the host holds of a page stays within the wire's limits (the host
  // cuts each to its bytes again).
  function cut(text, most) {
    return text.length > most ? text.slice(0, most) : text;
  }

  function rows(element, fixed, most) {
    const found = [];
    for (const rect of element.getClientRects()) {
      if (found.length >= most) break;
      if (rect.width <= 0 && rect.height <= 0) continue;
      const dx = fixed ? 0 : scrollX;
      const dy = fixed ? 0 : scrollY;
      found.push([rect.left + dx, rect.top + dy, rect.width, rect.height]);
    }
    return found;
  }

  function anchors(most, mostName) {
    const found = [];
    const taken = new Set();
    const add = (name, element) => {
      if (found.length >= most || !name || name.length > mostName || taken.has(name)) return;
      taken.add(name);
      const rect = element.getClientRects()[0] || element.getBoundingClientRect();
      found.push([name, rect.left + scrollX, rect.top + scrollY]);
    };
    for (const element of document.querySelectorAll("[id]")) add(element.id, element);
    for (const element of document.querySelectorAll("a[name]")) add(element.getAttribute("name"), element);
    return found;
  }

  // The boxes fixed in the view that show: the outermost of each nest.
  function fixedBoxes() {
    const known = new Map();
    const boxes = [];
    for (const element of document.body ? document.body.querySelectorAll("*") : []) {
      if (!fixedIn(element, known) || fixedIn(element.parentElement, known)) continue;
      if (element.getClientRects().length > 0 && getComputedStyle(element).visibility === "visible") boxes.push(element);
    }
    return boxes;
  }

  function setStyle(element, property, value) {
    hidden.push([element, property, element.style.getPropertyValue(property),
                 element.style.getPropertyPriority(property)]);
    element.style.setProperty(property, value, "important");
  }

  return {
    // The page as the app reads it, as JSON; each list and text at most
    // its limit (an address past its limit is left whole enough to be
    // refused).
    collect(mostLinks, mostRows, mostAnchors, mostText, mostAddress, mostName) {
      const known = new Map();
      const links = [];
      for (const element of document.querySelectorAll(kControls)) {
        if (links.length >= mostLinks) break;
        const fixed = fixedIn(element, known);
        const boxes = rows(element, fixed, mostRows);
        if (boxes.length === 0) continue;
        const address = element.matches("a[href]") ? cut(element.href, mostAddress + 1) : "";
        links.push([address, cut(words(element), mostText), fixed, boxes]);
      }
      const root = document.documentElement;
      const body = document.body;
      return JSON.stringify({
        title: cut(document.title, mostText),
        width: Math.max(root ? root.scrollWidth : 0, body ? body.scrollWidth : 0),
        height: Math.max(root ? root.scrollHeight : 0, body ? body.scrollHeight : 0),
        fixedLayer: fixedBoxes().length > 0,
        links: links,
        anchors: anchors(mostAnchors, mostName),
      });
    },
    // Shows one layer for a draw: the page without its fixed boxes (0), or
    // only those on nothing (1).
    showLayer(layer) {
      const boxes = fixedBoxes();
      if (layer === 0) {
        for (const box of boxes) setStyle(box, "opacity", "0");
        return;
      }
      for (const element of [document.documentElement, document.body]) {
        if (!element) continue;
        setStyle(element, "visibility", "hidden");
        setStyle(element, "background", "transparent");
      }
      for (const box of boxes) setStyle(box, "visibility", "visible");
    },
    // Undoes what showLayer changed.
    restoreLayer() {
      while (hidden.length > 0) {
        const [element, property, value, priority] = hidden.pop();
        element.style.setProperty(property, value, priority);
      }
    },
    scrollTo(x, y) {
      scrollTo(x, y);
      return JSON.stringify([scrollX, scrollY]);
    },
    // The point of the page (page points) in the view, scrolled to the
    // middle of the view first when it is outside it.
    reach(x, y) {
      if (x < scrollX || y < scrollY || x >= scrollX + innerWidth || y >= scrollY + innerHeight) {
        scrollTo(x - innerWidth / 2, y - innerHeight / 2);
      }
      return JSON.stringify([x - scrollX, y - scrollY]);
    },
    // Whether what has the focus takes typing: a field of a text kind or a
    // text area that may be changed, or an element the page made editable,
    // looked for inside the frames of this page's origin that hold it.
    editing() {
      let element = document.activeElement;
      while (element && (element.localName === "iframe" || element.localName === "frame")) {
        const inner = element.contentDocument;
        if (!inner) return false;
        element = inner.activeElement;
      }
      if (!element) return false;
      if (element.isContentEditable) return true;
      const changeable = !element.disabled && !element.readOnly;
      if (element.localName === "textarea") return changeable;
      return element.localName === "input" && changeable && kTextInputs.has(element.type);
    },
  };
})();
window.tlHost = tlHost;
