#pragma once
// JSContext: the script context of one web page, run by Duktape. Page
// scripts are evaluated in it; the app sets native objects on its global
// object (each member a function of ours) and calls the page's global
// functions by name. Values cross the border as JSON: a page value that JSON
// cannot hold (a function, a cycle) reaches the app as null, and a null the
// app answers reaches the page as no value (undefined).
//
// Scripts run to completion on the calling thread; a script error stops that
// script only and is kept as the context's last error, never a crash.
//
// Thread safety: one thread at a time (the web view uses the main thread).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace services {

class JSContext {
 public:
  using Function = std::function<foundation::Value(const std::vector<foundation::Value>& arguments)>;

  JSContext();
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

  const std::string& lastError() const { return lastError_; }

 private:
  void* heap_ = nullptr;
  std::vector<std::unique_ptr<Function>> natives_;  // owned here, pointed to by the page
  std::string lastError_;
};

}  // namespace services
