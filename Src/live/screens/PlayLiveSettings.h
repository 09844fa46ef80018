#pragma once
// What the viewer's room is built with beyond its interface file: the
// streaming service's play host that its network diagnosis targets, the
// player wrapper's options, the diagnosis report's endpoints and limits,
// and the engine client its room chat speaks through.
//
// The play host has a default and may be replaced through the process
// environment when the process starts; the rest keep their components'
// defaults. Start-up registers the room with fromEnvironment().
//
// Thread safety: a plain value; fromEnvironment() may be called from any
// thread.

#include <memory>
#include <string>

#include "Src/live/streaming/NetworkQualityManager.h"
#include "Src/live/streaming/PLPlayerManager.h"
#include "engine/client/VQClient.h"

struct PlayLiveSettings {
  static constexpr const char* kDefaultPlayHost = "pili-live-rtmp.rovalo.com";
  static constexpr const char* kPlayHostVariable = "TL_STREAM_PLAY_HOST";

  std::string playHost = kDefaultPlayHost;
  PLPlayerManagerSettings player;
  NetworkQualitySettings networkQuality;
  // Null: the app's engine client.
  std::shared_ptr<vqsdk::VQClient> client;

  // The defaults, the play host replaced by its environment variable when
  // set and not empty.
  static PlayLiveSettings fromEnvironment();
};
