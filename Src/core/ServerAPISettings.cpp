/*
 * Builds the server settings from their defaults and the environment, and turns the transport part
 * of them into options for the HTTP session.
 */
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
  // This and the next two calls pick the overload for long: a text such as "abc", "0" or "-5"
  // leaves the default, so a limit can't be turned off by setting it to 0.
  replaceFromEnvironment(settings.noDataTimeoutSeconds, kNoDataTimeoutVariable);
  replaceFromEnvironment(settings.maxReplyBytes, kMaxReplyBytesVariable);
  replaceFromEnvironment(settings.requestTimeoutSeconds, kRequestTimeoutVariable);
  return settings;
}

net::HttpSessionOptions ServerAPISettings::transportOptions() const {
  net::HttpSessionOptions options;
  options.extraCaFile = extraCaFile;
  options.noDataTimeoutSeconds = static_cast<double>(noDataTimeoutSeconds);
  options.requestTimeoutSeconds = static_cast<double>(requestTimeoutSeconds);
  options.maxReplyBytes = maxReplyBytes;
  return options;
}
