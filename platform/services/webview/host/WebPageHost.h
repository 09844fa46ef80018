#pragma once
// WebPageHost: the WebKit page host's side of the page wire. Requests are
// handled one at a time, in order, each answered once: a load by the page
// laid out (its title, size, links and the part in view) or its failure, a
// new viewport by the page laid out again, a draw by the part drawn, a
// script by its value, a call, an object, a warm-up, a tap or typing by
// Done (a picture too: WebKit fetches its own). The app's answers to the
// page's questions (Decision, BridgeAnswer) are taken as they come, while a
// request waits on them. Navigations, commits, cookies and bridge calls go
// to the app as they happen, naming the page of the last load.
//
// Thread safety: the main thread only.

#include <cstdint>
#include <deque>

#include "platform/services/webview/host/WebPageHostBridge.h"
#include "platform/services/webview/host/WebPageHostCollector.h"
#include "platform/services/webview/host/WebPageHostCookies.h"
#include "platform/services/webview/host/WebPageHostDrawing.h"
#include "platform/services/webview/host/WebPageHostInput.h"
#include "platform/services/webview/host/WebPageHostLink.h"
#include "platform/services/webview/host/WebPageHostLoader.h"
#include "platform/services/webview/host/WebPageHostNavigation.h"
#include "platform/services/webview/host/WebPageHostScript.h"
#include "platform/services/webview/host/WebPageHostView.h"

namespace services {

class WebPageHost {
 public:
  explicit WebPageHost(int socket);
  WebPageHost(const WebPageHost&) = delete;
  WebPageHost& operator=(const WebPageHost&) = delete;

 private:
  void receive(WebPageFrame frame);
  // Starts the next request waiting, unless one is being handled.
  void next();
  // Handles a request; false when it is not a well-formed one.
  bool handle(const WebPageFrame& frame);
  bool handleLoad(const WebPageFrame& frame);
  bool handleResize(const WebPageFrame& frame);
  bool handleDraw(const WebPageFrame& frame);
  bool handleEvaluate(const WebPageFrame& frame);
  bool handleCall(const WebPageFrame& frame);
  bool handleObject(const WebPageFrame& frame);
  bool handleTap(const WebPageFrame& frame);
  bool handleType(const WebPageFrame& frame);
  bool handleAnswer(const WebPageFrame& frame);
  // Answers the request being handled and starts the next.
  void reply(WebPageFrame frame);
  void replyDone(const WebPageHeader& header);
  // Answers with the page laid out at the viewport: its facts and the
  // part in view.
  void replyLaidOut(const WebPageHeader& header);
  // The load ended: the cookies it set are told, then it is answered.
  void loadEnded(std::optional<std::string> error);
  void answerLoad(const std::optional<std::string>& error);

  WebPageHostLink link_;
  WebPageHostView view_;
  WebPageHostScript scripts_;
  WebPageHostNavigation navigation_;
  WebPageHostLoader loader_;
  WebPageHostCookies cookies_;
  WebPageHostBridge bridge_;
  WebPageHostCollector collector_;
  WebPageHostDrawing drawing_;
  WebPageHostInput input_;

  std::deque<WebPageFrame> waiting_;
  bool busy_ = false;
  // The page of the last load, which the page's own messages name.
  std::uint32_t page_ = 0;
  // The load (or warm-up) being handled.
  WebPageHeader loading_{};
  bool warmingUp_ = false;
};

}  // namespace services
