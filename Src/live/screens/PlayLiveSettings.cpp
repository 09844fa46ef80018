/*
 * Builds the viewer room's settings from their defaults plus one environment override.
 */
#include "Src/live/screens/PlayLiveSettings.h"

#include "Src/core/EnvironmentSetting.h"

PlayLiveSettings PlayLiveSettings::fromEnvironment() {
  PlayLiveSettings settings;
  replaceFromEnvironment(settings.playHost, kPlayHostVariable);
  return settings;
}
