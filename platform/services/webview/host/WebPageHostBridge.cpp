/*
 * Lets a page's script call the app's objects and wait for the result. A call arrives as a prompt
 * dialog whose message starts with a marker; holdCall() checks it against objects_, keeps the
 * dialog under a number and passes the call on. answer() later puts the JSON into that dialog and
 * closes it. The page's script stands still at the prompt until then, which is how it gets the
 * answer as a plain return value.
 */
#include "platform/services/webview/host/WebPageHostBridge.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/services/webview/host/WebPageHostLimits.h"
#include "platform/services/webview/host/WebPageHostScriptSources.h"

namespace services {
namespace {

const char* dialogName(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return "alert";
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return "confirm";
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return "prompt";
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      break;
  }
  return "leave-page confirm";
}

}  // namespace

WebPageHostBridge::WebPageHostBridge(WebKitWebView* view, WebPageHostScript& scripts, Call call)
    : view_(view), scripts_(scripts), call_(std::move(call)) {
  handler_ = g_signal_connect(view_, "script-dialog", G_CALLBACK(&WebPageHostBridge::onScriptDialog), this);
}

WebPageHostBridge::~WebPageHostBridge() {
  // Disconnected first, so that no dialog signal can reach a bridge being destroyed.
  g_signal_handler_disconnect(view_, handler_);
  for (const auto& [call, dialog] : held_) {
    // Closed with no text set, so that a script still waiting on its call can go on.
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  }
  for (const auto& [name, script] : definitions_) webkit_user_script_unref(script);
}

std::string WebPageHostBridge::definition(const std::string& name, const std::vector<std::string>& members) {
  std::string list = "[";
  // The comma after the last member is harmless: a JavaScript array literal ignores it, so two
  // members still make a list of two.
  for (const std::string& member : members) list += WebPageHostScript::quoted(member) + ",";
  list += "]";
  return std::string(kHostBridgeScript) + "(" + WebPageHostScript::quoted(kBridgeMarker) + ", " +
         WebPageHostScript::quoted(name) + ", " + list + ");";
}

void WebPageHostBridge::setObject(const WebPageObject& object, std::function<void()> done) {
  objects_[object.name] = object.members;
  const std::string script = definition(object.name, object.members);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  if (auto old = definitions_.find(object.name); old != definitions_.end()) {
    // Without this, later pages would run the old definition as well as the new one.
    webkit_user_content_manager_remove_script(content, old->second);
    webkit_user_script_unref(old->second);
  }
  WebKitUserScript* added = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, added);
  definitions_[object.name] = added;
  // The user script added above runs only as a document starts, so the page already open gets the
  // definition by running it here. `done` is called whatever the result.
  scripts_.inPage(script, [done = std::move(done)](std::optional<std::string>) { done(); });
}

gboolean WebPageHostBridge::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto* bridge = static_cast<WebPageHostBridge*>(self);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && bridge->holdCall(dialog)) return TRUE;
  const char* message = webkit_script_dialog_get_message(dialog);
  std::fprintf(stderr, "the page's %s: %s\n", dialogName(type),
               cutText(message ? message : "", WebPageHostLimits::kMostLoggedDialogBytes).c_str());
  // Not held: WebKit closes it as it is (not confirmed, no text).
  return TRUE;
}

bool WebPageHostBridge::holdCall(WebKitScriptDialog* dialog) {
  const std::string message = webkit_script_dialog_get_message(dialog);
  const std::string start = std::string(kBridgeMarker) + "\n";
  // The marker must be at the very start; any other prompt is the page's own and gets logged.
  if (message.rfind(start, 0) != 0) return false;
  const std::size_t memberAt = message.find('\n', start.size());
  if (memberAt == std::string::npos) return false;
  WebPageBridgeCall call;
  // The message is the marker, the object and the member, parted by line feeds: after the marker,
  // "player\nplay" gives object "player" and member "play".
  call.object = message.substr(start.size(), memberAt - start.size());
  call.member = message.substr(memberAt + 1);
  const auto object = objects_.find(call.object);
  // A call the page made up, or one past the limits, answers undefined.
  if (object == objects_.end() ||
      std::find(object->second.begin(), object->second.end(), call.member) == object->second.end()) {
    // True means only that this was a bridge call. No reference is taken, so the prompt closes
    // without an answer, and it is not logged as a dialog of the page.
    return true;
  }
  const char* arguments = webkit_script_dialog_prompt_get_default_text(dialog);
  call.arguments = arguments ? arguments : "[]";
  // Checked before a number is used up or a reference taken, so a refused call leaves nothing to
  // undo.
  if (call.arguments.size() > WebPageWireLimits::kMostJSONBytes ||
      held_.size() >= WebPageHostLimits::kMostHeldBridgeCalls) {
    return true;
  }
  call.call = nextCall_++;
  // The reference keeps the dialog open after the signal handler returns. It is stored before
  // call_ runs, so that an answer is able to find it however soon it comes.
  held_.emplace(call.call, webkit_script_dialog_ref(dialog));
  call_(std::move(call));
  return true;
}

void WebPageHostBridge::answer(std::uint32_t call, const std::string& json) {
  const auto held = held_.find(call);
  // An unknown number is ignored, as is a second answer to one call, since the first erases the
  // entry.
  if (held == held_.end()) return;
  // The text must be set before the close, which lets the script go on with it; the unref then
  // gives back the reference holdCall() took.
  webkit_script_dialog_prompt_set_text(held->second, json.c_str());
  webkit_script_dialog_close(held->second);
  webkit_script_dialog_unref(held->second);
  held_.erase(held);
}

}  // namespace services
