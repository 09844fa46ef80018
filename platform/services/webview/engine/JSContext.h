#pragma once
// JSContext: the script context of one web page, run by Duktape. Page
// scripts are evaluated in it; the app sets native objects on its global
// object (each member a function of ours) and calls the page's global
// functions by name. Values cross the border as JSON: a page value that JSON
// cannot hold (a function, a cycle) reaches the app as null, and a null the
// app answers reaches the page as no value (undefined).
//
// Scripts run on the calling thread until they end or spend a budget: all
// runs of the context together (its scripts, the expressions and calls the
// app makes into the page, the page's callbacks) may hold the thread for at
// most the time budget, and the page's memory may grow to at most the memory
// budget. The time is checked between script instructions, at every
// allocation and in the engine's string searches and comparisons, so native
// work of the engine (joining, copying, searching, sorting) stops too: past
// the deadline every allocation fails, and the memory budget bounds how
// large a value such work can reach. A script error
// stops that script only and is kept as the context's last error, never a
// crash; a spent budget stops the run (no try/catch of the page holds it)
// and is told by budgetSpent(). Once the time budget is spent, no further
// run starts.
//
// Thread safety: one thread at a time (the page engine's).

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

struct duk_hthread;

namespace services {

// What a context's scripts have spent (defined with the context).
struct JSScriptMeter;

// The budgets of a page's scripts.
struct JSContextLimits {
  // All of one page's scripts together.
  static constexpr double kDefaultTimeBudgetSeconds = 10.0;
  static constexpr std::size_t kDefaultMemoryBudgetBytes = 32 * 1024 * 1024;

  // Time all runs of a context may hold the thread, measured on the thread's
  // steady clock: it bounds real computation, which the app's clock cannot
  // see.
  double timeBudgetSeconds = kDefaultTimeBudgetSeconds;
  // Bytes the script engine may hold for the page at once.
  std::size_t memoryBudgetBytes = kDefaultMemoryBudgetBytes;
};

class JSContext {
 public:
  using Function = std::function<foundation::Value(const std::vector<foundation::Value>& arguments)>;
  enum class Budget { None, Time, Memory };

  explicit JSContext(JSContextLimits limits = {});
  ~JSContext();
  JSContext(const JSContext&) = delete;
  JSContext& operator=(const JSContext&) = delete;

  // Runs `source`; false on a syntax or run-time error (see lastError()).
  bool evaluateScript(const std::string& source);
  // The value of `expression` (null when it fails or JSON cannot hold it).
  foundation::Value evaluate(const std::string& expression);
  // Sets the global `name` to a new object whose members call `functions`.
  // Setting the same name again replaces the object.
  void setObject(const std::string& name, const std::map<std::string, Function>& functions);
  // Calls the global function `name`; false when there is none or it failed.
  bool callFunction(const std::string& name, const std::vector<foundation::Value>& arguments = {});
  // Runs `wait`, a native function's wait on the app (its answer to the
  // page's call of an app object), off the page's time budget: that time is
  // the app's, so a page that calls the app for as long as it is shown is
  // not stopped by the sum of the app's answers.
  std::string waitOnApp(const std::function<std::string()>& wait);

  const std::string& lastError() const { return lastError_; }
  // The budget that stopped the last run; None when it ended otherwise.
  Budget budgetSpent() const { return budgetSpent_; }

 private:
  class Run;
  // A step of the engine's protected call (duk_safe_call_function).
  using Step = int (*)(duk_hthread* context, void* data);

  // Runs `step` with `data` where any error of the page's engine (a spent
  // budget, a failed allocation, a script error) ends it safely; leaves one
  // value on the stack, the step's result or the error, and keeps the error.
  bool protectedStep(Step step, void* data);
  std::string timeBudgetError() const;

  std::unique_ptr<JSScriptMeter> meter_;  // the heap's user data: outlives the heap
  void* heap_ = nullptr;
  std::vector<std::unique_ptr<Function>> natives_;  // owned here, pointed to by the page
  std::string lastError_;
  Budget budgetSpent_ = Budget::None;
};

}  // namespace services
