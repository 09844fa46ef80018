#include "Src/core/EnvironmentSetting.h"

#include <cstdlib>

void replaceFromEnvironment(std::string& value, const char* variable) {
  const char* text = std::getenv(variable);
  if (text != nullptr && *text != '\0') value = text;
}
