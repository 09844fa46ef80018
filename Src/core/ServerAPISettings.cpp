#include "Src/core/ServerAPISettings.h"

#include "Src/core/EnvironmentSetting.h"

ServerAPISettings ServerAPISettings::fromEnvironment() {
  ServerAPISettings settings;
  replaceFromEnvironment(settings.baseURL, kBaseURLVariable);
  replaceFromEnvironment(settings.requestSignPhrase, kRequestSignPhraseVariable);
  replaceFromEnvironment(settings.replySignPhrase, kReplySignPhraseVariable);
  replaceFromEnvironment(settings.extraCaFile, kExtraCaFileVariable);
  replaceFromEnvironment(settings.advertURL, kAdvertURLVariable);
  replaceFromEnvironment(settings.advertClickURL, kAdvertClickURLVariable);
  return settings;
}
