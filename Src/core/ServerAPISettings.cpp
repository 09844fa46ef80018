#include "Src/core/ServerAPISettings.h"

#include <cstdlib>

namespace {

void replaceFromEnvironment(std::string& value, const char* variable) {
  const char* text = std::getenv(variable);
  if (text != nullptr && *text != '\0') value = text;
}

}  // namespace

ServerAPISettings ServerAPISettings::fromEnvironment() {
  ServerAPISettings settings;
  replaceFromEnvironment(settings.baseURL, kBaseURLVariable);
  replaceFromEnvironment(settings.requestSignPhrase, kRequestSignPhraseVariable);
  replaceFromEnvironment(settings.replySignPhrase, kReplySignPhraseVariable);
  replaceFromEnvironment(settings.extraCaFile, kExtraCaFileVariable);
  return settings;
}
