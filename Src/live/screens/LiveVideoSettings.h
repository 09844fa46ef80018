#pragma once
// What the host's live screen is built with beyond its interface file: the
// publisher wrapper's tunables, the network diagnosis report's endpoints
// and limits, and the engine client its room chat speaks through. Every
// value keeps its component's default unless start-up gives another.
//
// Thread safety: a plain value.

#include <memory>

#include "Src/live/streaming/NetworkQualityManager.h"
#include "Src/live/streaming/PLCameraMyManager.h"
#include "engine/client/VQClient.h"

struct LiveVideoSettings {
  PLCameraMyManagerSettings publisher;
  NetworkQualitySettings networkQuality;
  // Null: the app's engine client.
  std::shared_ptr<vqsdk::VQClient> client;
};
