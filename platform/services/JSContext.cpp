/*
 * Runs page scripts in a Duktape heap and carries values between them and native functions as JSON
 * text. Each native function is held by the context and reached through a pointer stored on a
 * Duktape function, which a small script wrapper surrounds to encode arguments and decode the
 * answer. The methods share one value stack, so each must leave it as high as it found it.
 */
#include "platform/services/JSContext.h"

#include <duktape.h>

#include "platform/foundation/JSONSerialization.h"

namespace services {
namespace {

duk_context* ctx(void* heap) { return static_cast<duk_context*>(heap); }

// Wraps one native function for the page: the arguments travel as one JSON
// text and the answer comes back as JSON text, so no script value that JSON
// cannot hold ever reaches the native side.
constexpr const char* kWrapperFactory =
    "(function (nat) { return function () {"
    "  var args;"
    "  try { args = JSON.stringify(Array.prototype.slice.call(arguments)); } catch (e) { args = '[]'; }"
    "  var answer = nat(args);"
    "  return answer === undefined ? undefined : JSON.parse(answer);"
    "}; })";

constexpr const char* kNativeKey = DUK_HIDDEN_SYMBOL("native");

// Runs under duk_safe_call because encoding throws on a cycle; outside a protected call that error
// would reach Duktape's fatal handler.
duk_ret_t encodeTop(duk_context* context, void*) {
  duk_json_encode(context, -1);
  return 1;
}

duk_ret_t callNative(duk_context* context) {
  const char* argumentsText = duk_get_string(context, 0);
  // The target is stored on the running function itself, under a hidden key that ordinary script
  // code cannot name, so one C function serves all members.
  duk_push_current_function(context);
  duk_get_prop_string(context, -1, kNativeKey);
  auto* native = static_cast<JSContext::Function*>(duk_get_pointer(context, -1));
  duk_pop_2(context);
  if (!native || !argumentsText) return 0;
  const foundation::Value arguments = foundation::JSONSerialization::JSONObjectWithData(argumentsText).value;
  const foundation::Value answer = (*native)(arguments.arrayValue());
  if (answer.isNull()) return 0;
  const foundation::JSONText text = foundation::JSONSerialization::dataWithJSONObject(answer);
  // Returning 0 gives the script undefined, so an answer that cannot be encoded looks the same as
  // a null one.
  if (!text.ok()) return 0;
  duk_push_lstring(context, text.text.data(), text.text.size());
  return 1;
}

}  // namespace

JSContext::JSContext() : heap_(duk_create_heap_default()) {}

JSContext::~JSContext() { duk_destroy_heap(ctx(heap_)); }

bool JSContext::evaluateScript(const std::string& source) {
  duk_context* context = ctx(heap_);
  const bool ok = duk_peval_lstring(context, source.data(), source.size()) == 0;
  if (!ok) lastError_ = duk_safe_to_string(context, -1);
  duk_pop(context);
  return ok;
}

foundation::Value JSContext::evaluate(const std::string& expression) {
  duk_context* context = ctx(heap_);
  if (duk_peval_lstring(context, expression.data(), expression.size()) != 0) {
    lastError_ = duk_safe_to_string(context, -1);
    duk_pop(context);
    return nullptr;
  }
  foundation::Value value;
  // The safe call replaces the value with one result, either JSON text or an error. Encoding a
  // function yields undefined instead of a string, so the check leaves the answer null.
  if (duk_safe_call(context, encodeTop, nullptr, 1, 1) == 0 && duk_is_string(context, -1)) {
    value = foundation::JSONSerialization::JSONObjectWithData(duk_get_string(context, -1)).value;
  }
  duk_pop(context);
  return value;
}

void JSContext::setObject(const std::string& name, const std::map<std::string, Function>& functions) {
  duk_context* context = ctx(heap_);
  duk_push_object(context);
  for (const auto& [member, function] : functions) {
    // The page holds a raw pointer to this function. The separate allocation keeps its address
    // fixed as the vector grows, and entries stay after an object is replaced, since a script may
    // still hold the old one.
    natives_.push_back(std::make_unique<Function>(function));
    duk_eval_string(context, kWrapperFactory);
    duk_push_c_function(context, callNative, 1);
    duk_push_pointer(context, natives_.back().get());
    duk_put_prop_string(context, -2, kNativeKey);
    // Calls the factory with the C function as its argument, which leaves the finished wrapper on
    // top, just above the new object.
    duk_call(context, 1);
    duk_put_prop_string(context, -2, member.c_str());
  }
  duk_put_global_string(context, name.c_str());
}

bool JSContext::callFunction(const std::string& name, const std::vector<foundation::Value>& arguments) {
  duk_context* context = ctx(heap_);
  duk_get_global_string(context, name.c_str());
  if (!duk_is_function(context, -1)) {
    duk_pop(context);
    return false;
  }
  for (const foundation::Value& argument : arguments) {
    const foundation::JSONText text = foundation::JSONSerialization::dataWithJSONObject(argument);
    if (text.ok()) {
      duk_push_lstring(context, text.text.data(), text.text.size());
      duk_json_decode(context, -1);
    } else {
      // A placeholder keeps later arguments in position and the stack in step with the count given
      // to duk_pcall.
      duk_push_undefined(context);
    }
  }
  const bool ok = duk_pcall(context, static_cast<duk_idx_t>(arguments.size())) == 0;
  if (!ok) lastError_ = duk_safe_to_string(context, -1);
  // The call has replaced the function and its arguments with a single result or error, so one pop
  // restores the stack.
  duk_pop(context);
  return ok;
}

}  // namespace services
