#include "platform/services/webview/engine/JSContext.h"

#include <duktape.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "platform/foundation/JSONSerialization.h"

namespace services {

struct JSScriptMeter {
  explicit JSScriptMeter(JSContextLimits budget) : limits(budget) {}

  // True when `more` bytes fit the memory budget and the run is within its
  // time; remembers a refusal.
  bool admits(std::size_t more) {
    if (pastDeadline()) return false;
    if (heldBytes + more <= limits.memoryBudgetBytes) return true;
    memoryRefused = true;
    return false;
  }

  // True, and from then on for the rest of the run, once a run has passed
  // the context's deadline.
  bool pastDeadline() {
    if (depth == 0) return false;
    if (!timedOut && std::chrono::steady_clock::now() > deadline) timedOut = true;
    return timedOut;
  }

  std::chrono::steady_clock::duration budget() const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(limits.timeBudgetSeconds));
  }
  bool budgetSpent() const { return spent >= budget(); }

  // About a millisecond of comparing bytes.
  static constexpr std::size_t kWorkBetweenClockReadsBytes = 1024 * 1024;

  const JSContextLimits limits;
  std::size_t heldBytes = 0;
  std::size_t workSinceClockRead = 0;
  int depth = 0;  // runs under way: a native function may call back into the page
  // What the context's runs have held the thread so far, all together.
  std::chrono::steady_clock::duration spent{};
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point deadline;
  bool timedOut = false;
  bool memoryRefused = false;
};

}  // namespace services

// Called by the script engine's executor every few hundred thousand
// instructions; true stops the run with an error no script can catch (it
// keeps answering true until the run has ended).
extern "C" int tl_duk_exec_timeout_check(void* udata) {
  auto* meter = static_cast<services::JSScriptMeter*>(udata);
  return meter != nullptr && meter->pastDeadline() ? 1 : 0;
}

// Called by the engine's string searches and comparisons before each
// compare of `bytes` bytes; true stops the work with the engine's time-out
// error. The clock is read once per kWorkBetweenClockReadsBytes of work.
extern "C" int tl_duk_native_work(void* udata, unsigned long bytes) {
  auto* meter = static_cast<services::JSScriptMeter*>(udata);
  if (meter == nullptr) return 0;
  meter->workSinceClockRead += bytes;
  if (meter->workSinceClockRead < services::JSScriptMeter::kWorkBetweenClockReadsBytes) {
    return meter->depth > 0 && meter->timedOut ? 1 : 0;
  }
  meter->workSinceClockRead = 0;
  return meter->pastDeadline() ? 1 : 0;
}

namespace services {
namespace {

duk_context* ctx(void* heap) { return static_cast<duk_context*>(heap); }

// Every block the engine holds carries its size in front, so the meter
// knows what a free or a resize gives back.
constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);

std::size_t blockSize(void* pointer) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<unsigned char*>(pointer) - kHeaderBytes, sizeof size);
  return size;
}

void* stamped(void* block, std::size_t size) {
  std::memcpy(block, &size, sizeof size);
  return static_cast<unsigned char*>(block) + kHeaderBytes;
}

void* budgetedAlloc(void* udata, duk_size_t size) {
  auto* meter = static_cast<JSScriptMeter*>(udata);
  if (!meter->admits(size)) return nullptr;
  void* block = std::malloc(kHeaderBytes + size);
  if (block == nullptr) return nullptr;
  meter->heldBytes += size;
  return stamped(block, size);
}

void budgetedFree(void* udata, void* pointer) {
  if (pointer == nullptr) return;
  static_cast<JSScriptMeter*>(udata)->heldBytes -= blockSize(pointer);
  std::free(static_cast<unsigned char*>(pointer) - kHeaderBytes);
}

void* budgetedRealloc(void* udata, void* pointer, duk_size_t size) {
  if (pointer == nullptr) return budgetedAlloc(udata, size);
  if (size == 0) {
    budgetedFree(udata, pointer);
    return nullptr;
  }
  auto* meter = static_cast<JSScriptMeter*>(udata);
  const std::size_t old = blockSize(pointer);
  if (size > old && !meter->admits(size - old)) return nullptr;
  void* block = std::realloc(static_cast<unsigned char*>(pointer) - kHeaderBytes, kHeaderBytes + size);
  if (block == nullptr) return nullptr;
  meter->heldBytes = meter->heldBytes - old + size;
  return stamped(block, size);
}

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

// The steps below run inside protected calls. An error of the engine leaves
// them by a long jump, so they hold no object that needs destroying.

struct Source {
  const char* data;
  std::size_t size;
};

duk_ret_t evaluateSource(duk_context* context, void* data) {
  const auto* source = static_cast<const Source*>(data);
  duk_eval_lstring(context, source->data, source->size);
  return 1;
}

duk_ret_t encodeTop(duk_context* context, void*) {
  duk_json_encode(context, -1);
  return 1;
}

duk_ret_t pushText(duk_context* context, void* data) {
  const auto* text = static_cast<const std::string*>(data);
  duk_push_lstring(context, text->data(), text->size());
  return 1;
}

duk_ret_t callNative(duk_context* context) {
  const char* argumentsText = duk_get_string(context, 0);
  duk_push_current_function(context);
  duk_get_prop_string(context, -1, kNativeKey);
  auto* native = static_cast<JSContext::Function*>(duk_get_pointer(context, -1));
  duk_pop_2(context);
  if (!native || !argumentsText) return 0;
  bool answered = false;
  bool failed = false;
  {
    const foundation::Value arguments = foundation::JSONSerialization::JSONObjectWithData(argumentsText).value;
    const foundation::Value answer = (*native)(arguments.arrayValue());
    const foundation::JSONText text = foundation::JSONSerialization::dataWithJSONObject(answer);
    if (!answer.isNull() && text.ok()) {
      answered = true;
      failed = duk_safe_call(context, pushText, const_cast<std::string*>(&text.text), 0, 1) != DUK_EXEC_SUCCESS;
    }
  }
  // Thrown on only once the native side's values are gone.
  if (failed) return duk_throw(context);
  return answered ? 1 : 0;
}

struct NativeObject {
  const std::string* name;
  const std::map<std::string, JSContext::Function>* functions;
  std::vector<std::unique_ptr<JSContext::Function>>* natives;
};

duk_ret_t setNativeObject(duk_context* context, void* data) {
  const auto* object = static_cast<const NativeObject*>(data);
  duk_push_object(context);
  for (const auto& [member, function] : *object->functions) {
    object->natives->push_back(std::make_unique<JSContext::Function>(function));
    duk_eval_string(context, kWrapperFactory);
    duk_push_c_function(context, callNative, 1);
    duk_push_pointer(context, object->natives->back().get());
    duk_put_prop_string(context, -2, kNativeKey);
    duk_call(context, 1);
    duk_put_prop_string(context, -2, member.c_str());
  }
  duk_put_global_string(context, object->name->c_str());
  duk_push_true(context);
  return 1;
}

struct FunctionCall {
  const char* name;
  const std::vector<std::optional<std::string>>* jsonArguments;  // nullopt: undefined
  bool found = false;
};

duk_ret_t callGlobalFunction(duk_context* context, void* data) {
  auto* call = static_cast<FunctionCall*>(data);
  duk_get_global_string(context, call->name);
  if (!duk_is_function(context, -1)) return 1;
  call->found = true;
  for (const auto& argument : *call->jsonArguments) {
    if (argument) {
      duk_push_lstring(context, argument->data(), argument->size());
      duk_json_decode(context, -1);
    } else {
      duk_push_undefined(context);
    }
  }
  duk_call(context, static_cast<duk_idx_t>(call->jsonArguments->size()));
  return 1;
}

}  // namespace

// One run into the page: the outermost run may use what is left of the
// context's time budget and adds what it took; a nested one (a native
// function calling back in) shares it.
class JSContext::Run {
 public:
  explicit Run(JSScriptMeter& meter) : meter_(meter) {
    if (meter_.depth++ > 0) return;
    meter_.started = std::chrono::steady_clock::now();
    meter_.deadline = meter_.started + (meter_.budget() - meter_.spent);
    meter_.timedOut = false;
    meter_.memoryRefused = false;
  }
  ~Run() {
    if (--meter_.depth == 0) meter_.spent += std::chrono::steady_clock::now() - meter_.started;
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

 private:
  JSScriptMeter& meter_;
};

JSContext::JSContext(JSContextLimits limits)
    : meter_(std::make_unique<JSScriptMeter>(limits)),
      heap_(duk_create_heap(budgetedAlloc, budgetedRealloc, budgetedFree, meter_.get(), nullptr)) {}

JSContext::~JSContext() {
  if (heap_) duk_destroy_heap(ctx(heap_));
}

bool JSContext::protectedStep(Step step, void* data) {
  duk_context* context = ctx(heap_);
  budgetSpent_ = Budget::None;
  if (meter_->depth == 0 && meter_->budgetSpent()) {
    // Nothing more of the page runs once its time is spent.
    duk_push_undefined(context);
    budgetSpent_ = Budget::Time;
    lastError_ = timeBudgetError();
    return false;
  }
  bool ok = false;
  {
    Run run(*meter_);
    ok = duk_safe_call(context, step, data, 0, 1) == DUK_EXEC_SUCCESS;
    if (!ok && meter_->timedOut) budgetSpent_ = Budget::Time;
    if (!ok && !meter_->timedOut && meter_->memoryRefused) budgetSpent_ = Budget::Memory;
  }
  // Read once the run has ended, so the error's text may be allocated.
  if (budgetSpent_ == Budget::Time) {
    lastError_ = timeBudgetError();
  } else if (budgetSpent_ == Budget::Memory) {
    lastError_ = "script memory budget of " + std::to_string(meter_->limits.memoryBudgetBytes) + " bytes spent";
  } else if (!ok) {
    lastError_ = duk_safe_to_string(context, -1);
  }
  return ok;
}

std::string JSContext::waitOnApp(const std::function<std::string()>& wait) {
  const std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
  std::string answer = wait();
  if (meter_->depth > 0) {
    // The run under way counts from later and may end later by as much.
    const std::chrono::steady_clock::duration waited = std::chrono::steady_clock::now() - since;
    meter_->started += waited;
    meter_->deadline += waited;
  }
  return answer;
}

std::string JSContext::timeBudgetError() const {
  std::ostringstream text;
  text << "script time budget of " << meter_->limits.timeBudgetSeconds << " s spent";
  return text.str();
}

bool JSContext::evaluateScript(const std::string& source) {
  if (!heap_) return false;
  Source text{source.data(), source.size()};
  const bool ok = protectedStep(evaluateSource, &text);
  duk_pop(ctx(heap_));
  return ok;
}

foundation::Value JSContext::evaluate(const std::string& expression) {
  if (!heap_) return nullptr;
  duk_context* context = ctx(heap_);
  Source text{expression.data(), expression.size()};
  if (!protectedStep(evaluateSource, &text)) {
    duk_pop(context);
    return nullptr;
  }
  foundation::Value value;
  if (duk_safe_call(context, encodeTop, nullptr, 1, 1) == DUK_EXEC_SUCCESS && duk_is_string(context, -1)) {
    value = foundation::JSONSerialization::JSONObjectWithData(duk_get_string(context, -1)).value;
  }
  duk_pop(context);
  return value;
}

void JSContext::setObject(const std::string& name, const std::map<std::string, Function>& functions) {
  if (!heap_) return;
  NativeObject object{&name, &functions, &natives_};
  protectedStep(setNativeObject, &object);
  duk_pop(ctx(heap_));
}

bool JSContext::callFunction(const std::string& name, const std::vector<foundation::Value>& arguments) {
  if (!heap_) return false;
  std::vector<std::optional<std::string>> jsonArguments;
  for (const foundation::Value& argument : arguments) {
    foundation::JSONText text = foundation::JSONSerialization::dataWithJSONObject(argument);
    jsonArguments.push_back(text.ok() ? std::optional<std::string>(std::move(text.text)) : std::nullopt);
  }
  FunctionCall call{name.c_str(), &jsonArguments};
  const bool ok = protectedStep(callGlobalFunction, &call);
  duk_pop(ctx(heap_));
  return ok && call.found;
}

}  // namespace services
