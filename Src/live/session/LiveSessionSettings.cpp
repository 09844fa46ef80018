/*
 * Starts from the in-class defaults and offers each field its own environment variable, so any
 * subset can be overridden; the two server addresses stay empty unless their variables are set.
 */
#include "Src/live/session/LiveSessionSettings.h"

#include "Src/core/EnvironmentSetting.h"

LiveSessionSettings LiveSessionSettings::fromEnvironment() {
  LiveSessionSettings settings;
  replaceFromEnvironment(settings.appkey, kAppkeyVariable);
  replaceFromEnvironment(settings.apnsCertName, kApnsCertNameVariable);
  replaceFromEnvironment(settings.administratorName, kAdministratorNameVariable);
  replaceFromEnvironment(settings.giftCheckText, kGiftCheckTextVariable);
  replaceFromEnvironment(settings.chatServer, kChatServerVariable);
  replaceFromEnvironment(settings.restServer, kRestServerVariable);
  return settings;
}
