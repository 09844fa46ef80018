/*
 * Overrides a setting from an environment variable, keeping the caller's value when the variable
 * is unusable.
 */
#include "Src/core/EnvironmentSetting.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

void replaceFromEnvironment(std::string& value, const char* variable) {
  const char* text = std::getenv(variable);
  if (text != nullptr && *text != '\0') value = text;
}

void replaceFromEnvironment(long& value, const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return;
  const char* end = text + std::strlen(text);
  long number = 0;
  // The whole text must be a positive number in range: "30" replaces the value; "30s", " 30", "0"
  // and "" do not.
  const auto [rest, error] = std::from_chars(text, end, number);
  if (error == std::errc() && rest == end && number > 0) value = number;
}
