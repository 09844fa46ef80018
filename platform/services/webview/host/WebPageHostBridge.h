#pragma once
// WebPageHostBridge: the app's objects on the page, called synchronously.
// Each object set (SetObject) is defined on the page shown at once and on
// every page after it before the page's own scripts run
// (WebPageHostBridge.js). A member's call is a prompt with kBridgeMarker:
// the host holds that dialog, tells the app (BridgeCall) and closes it with
// the app's JSON answer (BridgeAnswer), which the member returns. The
// page's own alert, confirm and prompt are answered at once (not
// confirmed, no text) and logged.
//
// Thread safety: the main thread only.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/services/webview/host/WebPageHostScript.h"

namespace services {

class WebPageHostBridge {
 public:
  using Call = std::function<void(WebPageBridgeCall)>;

  WebPageHostBridge(WebKitWebView* view, WebPageHostScript& scripts, Call call);
  ~WebPageHostBridge();
  WebPageHostBridge(const WebPageHostBridge&) = delete;
  WebPageHostBridge& operator=(const WebPageHostBridge&) = delete;

  // Defines the object; `done` once the page shown has it.
  void setObject(const WebPageObject& object, std::function<void()> done);
  // The app's answer to call `call`; one to a call no longer held is dropped.
  void answer(std::uint32_t call, const std::string& json);

 private:
  static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  bool holdCall(WebKitScriptDialog* dialog);
  // The script that defines `name` with `members` on a page.
  static std::string definition(const std::string& name, const std::vector<std::string>& members);

  WebKitWebView* const view_;
  WebPageHostScript& scripts_;
  Call call_;
  gulong handler_ = 0;
  std::map<std::string, std::vector<std::string>> objects_;
  std::map<std::string, WebKitUserScript*> definitions_;
  std::uint32_t nextCall_ = 1;
  std::map<std::uint32_t, WebKitScriptDialog*> held_;
};

}  // namespace services
