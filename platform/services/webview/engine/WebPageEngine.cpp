/*
 * Turns each request frame from the app into work on the one page held and a reply sent through
 * the link. Every handler decodes first and returns false on a malformed frame, before it sends or
 * changes anything; otherwise it sends one closing reply. A load builds the page by running its
 * scripts against the markup and then laying out the result, and later requests find that page by
 * the id in their header. Loads, arrived pictures and resizes share one path that lays out, draws
 * and replies. Picture requests and script calls to the app may go out before the closing reply.
 */
#include "platform/services/webview/engine/WebPageEngine.h"

#include "platform/services/webview/engine/WebPageLayout.h"
#include "platform/services/webview/engine/WebPageMarkup.h"
#include "platform/services/webview/engine/WebPageWarmUp.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/UIImage.h"

namespace services {
// Members are destroyed in reverse order, so the layout goes before the script context.
struct WebPageEngine::Page {
  std::string title;
  std::string scriptError;
  bool cut = false;
  std::unique_ptr<JSContext> context;
  std::unique_ptr<WebPageLayout> layout;
  // The links and anchors the app was last sent; none before the first reply.
  std::optional<WebPageNavigation> sentNavigation;
};

// The link is held by reference and must outlive the engine.
WebPageEngine::WebPageEngine(Link& link) : link_(link) {}

// Defined here because the header only declares Page, and destroying the map's unique_ptr needs
// the complete type.
WebPageEngine::~WebPageEngine() = default;

// Kinds the engine itself sends, such as Done or NeedPicture, fall to the default and are refused
// like a malformed frame.
bool WebPageEngine::handle(const WebPageFrame& frame) {
  switch (frame.kind) {
    case WebPageKind::Load:
      return load(frame);
    case WebPageKind::Picture:
      return picture(frame);
    case WebPageKind::Resize:
      return resize(frame);
    case WebPageKind::Draw:
      return draw(frame);
    case WebPageKind::Evaluate:
      return evaluate(frame);
    case WebPageKind::CallFunction:
      return call(frame);
    case WebPageKind::SetObject:
      return setObject(frame);
    case WebPageKind::WarmUp:
      return warmUp(frame);
    default:
      return false;
  }
}

// Null is an ordinary result, for instance before the first load or for a page already replaced;
// callers still have to reply.
WebPageEngine::Page* WebPageEngine::pageOf(const WebPageHeader& header) {
  const auto found = pages_.find(header.page);
  if (found == pages_.end()) return nullptr;
  return found->second.get();
}

void WebPageEngine::sendDone(const WebPageHeader& header) {
  link_.send(WebPageWriter(WebPageKind::Done).header(header).take());
}

// Decoding comes before the old page is dropped, so a malformed load leaves the current page in
// place.
bool WebPageEngine::load(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageLoad> load = decodeLoad(frame, header);
  if (!load) return false;
  // The page loaded before goes before this one is built: its memory goes
  // before the new page's comes.
  pages_.clear();
  // Copied out of the header because the layout keeps the callback after this call has returned.
  const std::uint32_t id = header.page;
  pages_[id] = build(*load, [this, id](const std::string& url) {
    // A longer address is skipped without a message, so that picture is not asked for and the page
    // is shown without it.
    if (url.size() <= WebPageWireLimits::kMostAddressBytes) {
      link_.send(encodeTextMessage(WebPageKind::NeedPicture, {id, 0}, url));
    }
  });
  sendLaidOut(header, load->viewport, true);
  return true;
}

// Done goes out even when the warm-up stopped early, so the app can't tell the two apart.
bool WebPageEngine::warmUp(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageViewport> viewport = decodeViewportRequest(frame, header);
  if (!viewport) return false;
  warmUpOn(*viewport);
  sendDone(header);
  return true;
}

// The page stays in a local and never enters pages_, so a page already loaded is left alone.
void WebPageEngine::warmUpOn(const WebPageViewport& viewport) {
  const WebPageLoad load{WebPageWarmUp::kURL, WebPageWarmUp::page(), viewport, WebPageWarmUp::kScriptSeconds,
                         WebPageWarmUp::kScriptMemoryBytes};
  // Declared before the page so that it outlives the callback, which appends to it by reference.
  std::vector<std::string> pictures;
  const std::unique_ptr<Page> page =
      build(load, [&pictures](const std::string& url) { pictures.push_back(url); });
  if (link_.requestWaiting()) return;
  WebPageLaidOut laidOut;
  laidOut.contentSize = page->layout->layOut(viewport, true);
  // A new layout may ask for more: those asked so far are decoded.
  const std::vector<std::string> asked = pictures;
  // Loops over the copy because a layout inside the loop may append to `pictures`, which could
  // invalidate the iterators.
  for (const std::string& url : asked) {
    if (link_.requestWaiting()) return;
    const uikit::UIImagePtr image = WebImageManager::decode(WebPageWarmUp::picture(url));
    if (image && page->layout->pictureArrived(url, image)) laidOut.contentSize = page->layout->layOut(viewport, true);
  }
  if (link_.requestWaiting()) return;
  laidOut.title = page->title;
  laidOut.navigation = WebPageNavigation{page->layout->links(), page->layout->anchors()};
  laidOut.tile = page->layout->draw(viewport);
  // Encoded as a reply would be, and dropped: the page is the engine's own.
  (void)encodeLaidOut({}, laidOut);
}

// The order matters: markup is parsed, scripts run and add to it, and only then is the final text
// laid out.
std::unique_ptr<WebPageEngine::Page> WebPageEngine::build(const WebPageLoad& load,
                                                          std::function<void(const std::string& url)> requestPicture) {
  auto page = std::make_unique<Page>();
  JSContextLimits limits;
  limits.timeBudgetSeconds = load.scriptSeconds;
  limits.memoryBudgetBytes = static_cast<std::size_t>(load.scriptMemoryBytes);
  page->context = std::make_unique<JSContext>(limits);
  WebPageMarkup markup(load.body, load.url);
  page->title = cutText(markup.title(), WebPageWireLimits::kMostTitleBytes);
  WebDocumentWriter writer;
  writer.installIn(*page->context);
  const std::vector<std::string>& scripts = markup.scripts();
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const bool ran = page->context->evaluateScript(scripts[i]);
    // Done even for a failed script: what it wrote before failing is kept, placed right after that
    // script and before the next one runs.
    markup.insertAfterScript(i, writer.take());
    // An ordinary script error lets the following scripts run; only a spent budget ends the loop.
    // If the second of three scripts spends it, the second's output is kept and the third never
    // runs.
    if (!ran && page->context->budgetSpent() != JSContext::Budget::None) {
      // The page's scripts stop there; the page stays as far as it came.
      page->scriptError =
          cutText("page script stopped: " + page->context->lastError(), WebPageWireLimits::kMostErrorBytes);
      break;
    }
  }
  const std::string html = markup.html();
  // Read after the loop, since script output can also be cut.
  page->cut = markup.cut() || writer.cut();
  page->layout = std::make_unique<WebPageLayout>(html, load.url, std::move(requestPicture));
  page->cut = page->cut || page->layout->leftOut();
  return page;
}

// Replies with the full state of the page; load, picture and resize all end here.
void WebPageEngine::sendLaidOut(const WebPageHeader& header, const WebPageViewport& viewport, bool force) {
  Page* page = pageOf(header);
  if (!page) return sendDone(header);
  WebPageLaidOut reply;
  reply.title = page->title;
  reply.scriptError = page->scriptError;
  reply.cut = page->cut;
  // Laid out before the links, anchors and tile are taken, so that the whole reply describes this
  // viewport.
  reply.contentSize = page->layout->layOut(viewport, force);
  reply.fixedLayer = page->layout->hasFixedBoxes();
  WebPageNavigation navigation{page->layout->links(), page->layout->anchors()};
  // The app keeps what it was sent last: only a change crosses again.
  const bool changed = navigation != page->sentNavigation;
  if (changed) reply.navigation = std::move(navigation);
  reply.tile = page->layout->draw(viewport);
  link_.send(encodeLaidOut(header, reply));
  // Moved back only after encoding, which still needs it in the reply.
  if (changed) page->sentNavigation = std::move(reply.navigation);
}

// Done means nothing changed on screen: the page is gone, the bytes are empty or don't decode, or
// the layout didn't take the picture.
bool WebPageEngine::picture(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPagePicture> picture = decodePicture(frame, header);
  if (!picture) return false;
  Page* page = pageOf(header);
  if (!page || picture->bytes.empty()) {
    sendDone(header);
    return true;
  }
  const foundation::Data data(picture->bytes.begin(), picture->bytes.end());
  // Decoded as the app's web pictures are (a GIF past its limits is none).
  const uikit::UIImagePtr image = WebImageManager::decode(data);
  if (!image || !page->layout->pictureArrived(picture->url, image)) {
    sendDone(header);
    return true;
  }
  // Forced because the viewport may be the same as before although the new picture can change the
  // layout.
  sendLaidOut(header, picture->viewport, true);
  return true;
}

bool WebPageEngine::resize(const WebPageFrame& frame) {
  return onViewport(frame, [this](const WebPageHeader& header, const WebPageViewport& viewport, Page&) {
    sendLaidOut(header, viewport, false);
  });
}

// Draws from the layout as it stands, without laying out again, so a new width has to come through
// a resize first.
bool WebPageEngine::draw(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageDraw> draw = decodeDraw(frame, header);
  if (!draw) return false;
  if (Page* page = pageOf(header)) {
    link_.send(encodeDrawn(header, page->layout->draw(draw->viewport, draw->layer)));
  } else {
    sendDone(header);
  }
  return true;
}

// The callback must send the reply itself, as nothing is sent after it. Inside this body the
// parameter hides the method `handle`.
bool WebPageEngine::onViewport(const WebPageFrame& frame,
                               const std::function<void(const WebPageHeader&, const WebPageViewport&, Page&)>& handle) {
  WebPageHeader header;
  const std::optional<WebPageViewport> viewport = decodeViewportRequest(frame, header);
  if (!viewport) return false;
  if (Page* page = pageOf(header)) {
    handle(header, *viewport, *page);
  } else {
    sendDone(header);
  }
  return true;
}

bool WebPageEngine::evaluate(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<std::string> script = decodeTextMessage(frame, header, WebPageWireLimits::kMostScriptBytes);
  if (!script) return false;
  std::string text;
  if (Page* page = pageOf(header)) text = wireJSON(page->context->evaluate(*script));
  // JSON cut short would not parse, so an overlong value is dropped whole and reads like no value.
  if (text.size() > WebPageWireLimits::kMostJSONBytes) text.clear();
  link_.send(encodeTextMessage(WebPageKind::Evaluated, header, text));
  return true;
}

// The function's result is not sent back; Done comes whether or not the page was found.
bool WebPageEngine::call(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageCall> call = decodeCall(frame, header);
  if (!call) return false;
  if (Page* page = pageOf(header)) {
    std::vector<foundation::Value> arguments;
    for (const std::string& argument : call->arguments) arguments.push_back(wireValue(argument));
    page->context->callFunction(call->name, arguments);
  }
  sendDone(header);
  return true;
}

bool WebPageEngine::setObject(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageObject> object = decodeObject(frame, header);
  if (!object) return false;
  if (Page* page = pageOf(header)) {
    std::map<std::string, JSContext::Function> functions;
    // Each function keeps its own copies of the names, since the decoded object is gone when a
    // script calls it later.
    for (const std::string& member : object->members) {
      // The page owns its context, which holds these functions.
      functions[member] = [this, context = page->context.get(), page = header.page, name = object->name,
                           member](const std::vector<foundation::Value>& arguments) {
        // The arguments travel as one JSON array, and the counter runs on across pages, so calls
        // from successive pages get different numbers.
        WebPageBridgeCall call{page, nextCall_++, name, member, wireJSON(foundation::Value(arguments))};
        // An empty array is still valid JSON, so the app gets the call, but without its arguments.
        if (call.arguments.size() > WebPageWireLimits::kMostJSONBytes) call.arguments = "[]";
        // The script is held here until the app answers, and the decoded answer becomes the call's
        // return value.
        return wireValue(context->waitOnApp([&] { return link_.ask(call); }));
      };
    }
    page->context->setObject(object->name, functions);
  }
  sendDone(header);
  return true;
}

}  // namespace services
