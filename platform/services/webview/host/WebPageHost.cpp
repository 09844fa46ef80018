/*
 * Queues the app's requests and hands each to the part that does the work, answering when that
 * part calls back. receive() queues, next() starts the front request, and reply() sends the answer
 * and calls next() again, so a handler that accepts a request must lead to exactly one reply, or
 * the queue stops. loading_ and warmingUp_ carry a load from its start to its end, which arrives
 * through the loader's callback.
 */
#include "platform/services/webview/host/WebPageHost.h"

#include <utility>

namespace services {
namespace {

using L = WebPageWireLimits;

constexpr const char* kTooLarge = "the viewport is larger than a drawn part may be";

// The script that calls the page's function `call.name` with its JSON
// arguments (an empty one is undefined), if the page has that function.
std::string callScript(const WebPageCall& call) {
  std::string arguments;
  for (const std::string& argument : call.arguments) {
    // An argument adds at least "undefined", so the list is empty only before the first one.
    if (!arguments.empty()) arguments += ", ";
    // The JSON goes in as a quoted string for the page to parse, not as source. Arguments of 1 and
    // an empty text give JSON.parse of the quoted 1, then undefined.
    arguments += argument.empty() ? "undefined" : "JSON.parse(" + WebPageHostScript::quoted(argument) + ")";
  }
  // The enclosing function keeps f out of the page's globals.
  return "(function () { const f = window[" + WebPageHostScript::quoted(call.name) +
         "]; if (typeof f === 'function') f(" + arguments + "); })()";
}

// A request of its header alone (a warm-up).
bool headerOnly(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  return reader.header(header) && reader.finished();
}

}  // namespace

// Members are built in the order the header declares them, so view_ and scripts_ exist before the
// parts that take them. link_ is built first and its callback reaches members built later, so no
// frame may be delivered before the constructor ends.
WebPageHost::WebPageHost(int socket)
    : link_(socket, [this](WebPageFrame frame) { receive(std::move(frame)); }),
      scripts_(view_.view()),
      navigation_(view_.view(),
                  [this](WebPageNavigate navigate) {
                    // Filled in as the message goes out, so it names the page of the last load at
                    // that moment.
                    navigate.page = page_;
                    link_.send(encodeNavigate(navigate));
                  }),
      loader_(view_.view(), view_.context(), navigation_,
              {[this](std::string url) {
                 link_.send(encodeCommitted({page_, cutText(url, L::kMostAddressBytes)}));
               },
               [this](std::optional<std::string> error) { loadEnded(std::move(error)); }}),
      cookies_(view_.context(), [this](std::vector<std::string> cookies) { link_.send(encodeCookies(cookies)); }),
      bridge_(view_.view(), scripts_,
              [this](WebPageBridgeCall call) {
                call.page = page_;
                link_.send(encodeBridgeCall(call));
              }),
      collector_(scripts_),
      drawing_(view_, scripts_),
      input_(view_, scripts_) {}

void WebPageHost::receive(WebPageFrame frame) {
  // Answers must not join the queue: the request being handled may be waiting for one, and would
  // then wait behind itself.
  if (isRequest(frame.kind)) {
    waiting_.push_back(std::move(frame));
    next();
  } else if (!handleAnswer(frame)) {
    WebPageHostLink::endUnreadable("a frame from the app is no request or answer it can read");
  }
}

void WebPageHost::next() {
  if (busy_ || waiting_.empty()) return;
  // Set before handle(), because a handler may reply before it returns, as a load with too large a
  // viewport does. Set afterwards, it would stay true with no reply left to clear it.
  busy_ = true;
  // Taken off the queue before it is handled, since a reply made inside handle() calls next()
  // again on the same queue.
  const WebPageFrame frame = std::move(waiting_.front());
  waiting_.pop_front();
  // Handlers return false only before they have replied or passed work on.
  if (!handle(frame)) WebPageHostLink::endUnreadable("a request from the app cannot be read");
}

bool WebPageHost::handleAnswer(const WebPageFrame& frame) {
  if (frame.kind == WebPageKind::Decision) {
    const std::optional<WebPageDecision> decision = decodeDecision(frame);
    if (decision) navigation_.decide(*decision);
    // A well-formed decision counts as read, whatever navigation_ makes of it.
    return decision.has_value();
  }
  std::uint32_t call = 0;
  const std::optional<std::string> json = decodeBridgeAnswer(frame, call);
  // An answer to a call that is no longer held is dropped by the bridge and still counts as
  // readable.
  if (json) bridge_.answer(call, *json);
  return json.has_value();
}

bool WebPageHost::handle(const WebPageFrame& frame) {
  WebPageHeader header;
  switch (frame.kind) {
    case WebPageKind::Load:
      return handleLoad(frame);
    case WebPageKind::Resize:
      return handleResize(frame);
    case WebPageKind::Draw:
      return handleDraw(frame);
    case WebPageKind::Evaluate:
      return handleEvaluate(frame);
    case WebPageKind::CallFunction:
      return handleCall(frame);
    case WebPageKind::SetObject:
      return handleObject(frame);
    case WebPageKind::Tap:
      return handleTap(frame);
    case WebPageKind::Type:
      return handleType(frame);
    case WebPageKind::WarmUp:
      if (!headerOnly(frame, header)) return false;
      // answerLoad() needs both of these when the loader ends; page_ stays that of the last load.
      loading_ = header;
      warmingUp_ = true;
      loader_.warmUp();
      return true;
    default:
      return false;
  }
}

bool WebPageHost::handleLoad(const WebPageFrame& frame) {
  WebPageHeader header;
  std::optional<WebPageLoad> load = decodeLoad(frame, header);
  if (!load) return false;
  // Changes even if the viewport is refused below, so messages from here on name this load.
  page_ = header.page;
  loading_ = header;
  // An earlier warm-up leaves this true, and the load would then be answered with a bare Done.
  warmingUp_ = false;
  if (!WebPageHostView::fits(load->viewport)) {
    reply(encodeTextMessage(WebPageKind::LoadFailed, header, kTooLarge));
    return true;
  }
  view_.setViewport(load->viewport);
  // Loading waits until the cookies are added, so that the page's first request can carry them.
  // The address and certificates move into the callback because `load` is gone once this function
  // returns.
  cookies_.add(load->cookies, [this, url = std::move(load->url), ca = std::move(load->extraCaPem)]() mutable {
    loader_.load(url, std::move(ca));
  });
  return true;
}

void WebPageHost::loadEnded(std::optional<std::string> error) {
  cookies_.flush([this, error = std::move(error)] { answerLoad(error); });
}

void WebPageHost::answerLoad(const std::optional<std::string>& error) {
  if (warmingUp_) {
    replyDone(loading_);
  } else if (error) {
    reply(encodeTextMessage(WebPageKind::LoadFailed, loading_, cutText(*error, L::kMostErrorBytes)));
  } else {
    replyLaidOut(loading_);
  }
}

bool WebPageHost::handleResize(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageViewport> viewport = decodeViewportRequest(frame, header);
  if (!viewport) return false;
  if (!WebPageHostView::fits(*viewport)) {
    // A viewport too large leaves the old one in place and is answered by Done, with no page laid
    // out.
    replyDone(header);
    return true;
  }
  view_.setViewport(*viewport);
  // Waits for the view to take its new size, so that the facts and the drawing are of the new
  // layout.
  view_.whenSized([this, header] { replyLaidOut(header); });
  return true;
}

void WebPageHost::replyLaidOut(const WebPageHeader& header) {
  // Two steps, each answered by a callback: the facts are collected first, then carried into the
  // drawing's callback, where the single reply is made.
  collector_.collect([this, header](WebPageFacts facts) {
    drawing_.draw({view_.viewport(), WebPageLayer::Page},
                  [this, header, facts = std::move(facts)](std::optional<WebPageTile> tile) mutable {
                    WebPageLaidOut page;
                    page.title = std::move(facts.title);
                    page.fixedLayer = facts.fixedLayer;
                    page.contentSize = facts.contentSize;
                    page.navigation = std::move(facts.navigation);
                    // If nothing could be drawn, the page's facts are still sent, with the tile
                    // left as it was built.
                    if (tile) page.tile = std::move(*tile);
                    reply(encodeLaidOut(header, page));
                  });
  });
}

bool WebPageHost::handleDraw(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageDraw> draw = decodeDraw(frame, header);
  if (!draw) return false;
  drawing_.draw(*draw, [this, header](std::optional<WebPageTile> tile) {
    if (tile) {
      reply(encodeDrawn(header, *tile));
    } else {
      // Done without a tile tells the app that the part was not drawn, and keeps the queue moving.
      replyDone(header);
    }
  });
  return true;
}

bool WebPageHost::handleEvaluate(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<std::string> script = decodeTextMessage(frame, header, L::kMostScriptBytes);
  if (!script) return false;
  scripts_.inPage(*script, [this, header](std::optional<std::string> text) {
    // A script that gives no value is answered with an empty text.
    reply(encodeTextMessage(WebPageKind::Evaluated, header, cutText(text.value_or(""), L::kMostJSONBytes)));
  });
  return true;
}

bool WebPageHost::handleCall(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageCall> call = decodeCall(frame, header);
  if (!call) return false;
  // The function's value is dropped, and Done is sent even if the page has no such function.
  scripts_.inPage(callScript(*call), [this, header](std::optional<std::string>) { replyDone(header); });
  return true;
}

bool WebPageHost::handleObject(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<WebPageObject> object = decodeObject(frame, header);
  if (!object) return false;
  bridge_.setObject(*object, [this, header] { replyDone(header); });
  return true;
}

bool WebPageHost::handleTap(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<uikit::CGPoint> point = decodeTap(frame, header);
  if (!point) return false;
  input_.tap(*point, [this, header](bool editing) { reply(encodeTapDone(header, editing)); });
  return true;
}

bool WebPageHost::handleType(const WebPageFrame& frame) {
  WebPageHeader header;
  const std::optional<std::string> text = decodeTextMessage(frame, header, L::kMostTypedBytes);
  if (!text || frame.kind != WebPageKind::Type) return false;
  input_.type(*text, [this, header] { replyDone(header); });
  return true;
}

void WebPageHost::reply(WebPageFrame frame) {
  link_.send(frame);
  // Cleared before next(), which would otherwise return at once. A second reply to one request
  // would clear it while the following request is still being handled, and two would then run
  // together.
  busy_ = false;
  next();
}

void WebPageHost::replyDone(const WebPageHeader& header) {
  reply(WebPageWriter(WebPageKind::Done).header(header).take());
}

}  // namespace services
