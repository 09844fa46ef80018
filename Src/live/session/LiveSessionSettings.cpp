#include "Src/live/session/LiveSessionSettings.h"

#include <cstdlib>

namespace {

void replaceFromEnvironment(std::string& value, const char* variable) {
  const char* text = std::getenv(variable);
  if (text != nullptr && *text != '\0') value = text;
}

}  // namespace

LiveSessionSettings LiveSessionSettings::fromEnvironment() {
  LiveSessionSettings settings;
  replaceFromEnvironment(settings.appkey, kAppkeyVariable);
  replaceFromEnvironment(settings.apnsCertName, kApnsCertNameVariable);
  replaceFromEnvironment(settings.administratorName, kAdministratorNameVariable);
  replaceFromEnvironment(settings.giftCheckText, kGiftCheckTextVariable);
  return settings;
}
