/*
 * Evaluates JavaScript in the view and turns the results into text for a callback. inPage and
 * inHost differ only in the script world and the host script put in front; both go through run,
 * which moves the callback to the heap until onFinished takes it back and calls it once. quoted
 * builds safe literals for such scripts, and pointOf reads a JSON answer.
 */
#include "platform/services/webview/host/WebPageHostScript.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <memory>

#include "platform/services/webview/host/WebPageHostLimits.h"
#include "platform/services/webview/host/WebPageHostScriptSources.h"

namespace services {
namespace {

std::string textOf(JSCValue* value) {
  // Objects, arrays, null and undefined give an empty string, which stays distinct from the
  // nullopt of a failed script.
  if (!jsc_value_is_string(value) && !jsc_value_is_number(value) && !jsc_value_is_boolean(value)) return {};
  gchar* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

void onFinished(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes over the Answer that run allocated, so it is freed on both paths.
  std::unique_ptr<WebPageHostScript::Answer> answer(static_cast<WebPageHostScript::Answer*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    g_error_free(error);
    (*answer)(std::nullopt);
    return;
  }
  std::string text = textOf(value);
  g_object_unref(value);
  (*answer)(std::move(text));
}

}  // namespace

void WebPageHostScript::inPage(const std::string& script, Answer answer) { run(script, nullptr, std::move(answer)); }

void WebPageHostScript::inHost(const std::string& call, Answer answer) {
  // The host script goes ahead of every call, so no call depends on an earlier one having run. The
  // call comes last because the value of the last expression is the answer.
  run(std::string(kHostPageScript) + "\n" + call, kHostScriptWorld, std::move(answer));
}

void WebPageHostScript::run(const std::string& script, const char* world, Answer answer) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), world, nullptr, nullptr,
                                      &onFinished, new Answer(std::move(answer)));
}

std::optional<uikit::CGPoint> WebPageHostScript::pointOf(const std::optional<std::string>& json) {
  if (!json) return std::nullopt;
  rapidjson::Document document;
  // The order matters: Size and the indexing are valid only on an array. "[12.5, 40]" gives the
  // point (12.5, 40); "[12.5]" or "null" gives nullopt.
  if (document.Parse(json->data(), json->size()).HasParseError() || !document.IsArray() || document.Size() != 2 ||
      !document[0].IsNumber() || !document[1].IsNumber()) {
    return std::nullopt;
  }
  return uikit::CGPoint{document[0].GetDouble(), document[1].GetDouble()};
}

std::string WebPageHostScript::quoted(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // U+2028 and U+2029 end a line in older JavaScript.
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // The two characters are the bytes E2 80 A8 and E2 80 A9; masking with 0xFE maps both last
      // bytes to A8. Two bytes are skipped here and the third by the loop's own step.
      i += 2;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace services
