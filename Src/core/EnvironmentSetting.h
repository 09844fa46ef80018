#pragma once
// Settings of the app core start from built-in defaults, each of which the
// process environment may replace when the process starts.
//
// Thread safety: reads the environment; callable from any thread.

#include <string>

// Replaces `value` by the environment variable's text when it is set and not
// empty.
void replaceFromEnvironment(std::string& value, const char* variable);
// Replaces `value` by the environment variable's number when it is a positive
// whole number; any other text leaves the default.
void replaceFromEnvironment(long& value, const char* variable);
