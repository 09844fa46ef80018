#pragma once
// WebPageEngine: what a page makes costly, run for the web view in the
// page process (or, for the web view's own tests, in the same process):
// the page's markup parsed (WebPageMarkup), its inline scripts run in a new
// script context for every page (JSContext, with document.write), the page
// laid out and drawn (WebPageLayout), its pictures decoded. It takes the
// app's requests (WebPageWire) one at a time, and answers each with one
// reply: a load, a picture, a new width with the page laid out (its title,
// size, the part in view drawn, and its links and anchors when they
// changed since the page's last reply), a draw with that part, a script
// with its value; a warm-up, which works a page of the engine's own through
// and drops it, with Done. It asks the app for each picture the page shows; a page
// script calling an object the app set asks the app for the answer and
// waits for it.
//
// It holds the page it loaded last (the app loads each page in an engine
// of its own, so the page shown never shares one with a load); a request
// about another page is answered as it stands (Done, or an empty value).
//
// Thread safety: one thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/services/webview/engine/JSContext.h"
#include "platform/services/webview/engine/WebPageWire.h"

namespace services {

class WebPageLayout;

class WebPageEngine {
 public:
  // The engine's way to the app.
  class Link {
   public:
    virtual ~Link() = default;
    virtual void send(WebPageFrame frame) = 0;
    // Hands a page script's call of an app object to the app and waits for
    // its answer (JSON text; empty for no value).
    virtual std::string ask(const WebPageBridgeCall& call) = 0;
    // Whether a request of the app's waits its turn.
    virtual bool requestWaiting() { return false; }
  };

  explicit WebPageEngine(Link& link);
  ~WebPageEngine();
  WebPageEngine(const WebPageEngine&) = delete;
  WebPageEngine& operator=(const WebPageEngine&) = delete;

  // Handles one request of the app; false when it is not a well-formed one.
  bool handle(const WebPageFrame& frame);

 private:
  struct Page;

  bool load(const WebPageFrame& frame);
  bool picture(const WebPageFrame& frame);
  bool resize(const WebPageFrame& frame);
  bool draw(const WebPageFrame& frame);
  // Reads a request naming a viewport and hands it on when it is about the
  // page loaded (another page's gets Done); false when it cannot be read.
  bool onViewport(const WebPageFrame& frame,
                  const std::function<void(const WebPageHeader&, const WebPageViewport&, Page&)>& handle);
  bool evaluate(const WebPageFrame& frame);
  bool call(const WebPageFrame& frame);
  bool setObject(const WebPageFrame& frame);
  // Works a page of its own through (WebPageWarmUp) and answers Done: the
  // first stranger's page then finds the process warm. It gives way between
  // its steps to a request that waits: no page waits for the rest of it.
  bool warmUp(const WebPageFrame& frame);
  // The warm-up's steps, laid out for `viewport`; it stops at the first
  // step that finds a request waiting.
  void warmUpOn(const WebPageViewport& viewport);
  // The page a request is about, while the engine holds it; null otherwise.
  Page* pageOf(const WebPageHeader& header);
  // Builds the page a load names, step by step; `requestPicture` asks for
  // each picture it shows.
  std::unique_ptr<Page> build(const WebPageLoad& load, std::function<void(const std::string& url)> requestPicture);
  // The page laid out for `viewport` as a reply to `header`.
  void sendLaidOut(const WebPageHeader& header, const WebPageViewport& viewport, bool force);
  void sendDone(const WebPageHeader& header);

  Link& link_;
  // The page loaded last (at most one).
  std::map<std::uint32_t, std::unique_ptr<Page>> pages_;
  std::uint32_t nextCall_ = 1;
};

}  // namespace services
