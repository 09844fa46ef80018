#pragma once
// VoiceMessageRow: what the voice player reads and marks of a chat row. The
// chat layer's row model answers it (the chat tables live above the picture
// subsystem), so the player never knows the row's own type.
//
// Thread safety: main thread only, as the chat rows.

#include <memory>
#include <string>

#include "engine/client/VQMessage.h"

class VoiceMessageRow {
 public:
  virtual ~VoiceMessageRow() = default;

  // The same row whatever wrapper carries it: the row model's address.
  virtual const void* rowIdentity() const = 0;
  virtual int bodyType() const = 0;
  virtual bool isSender() const = 0;
  virtual vqsdk::VQMessagePtr message() const = 0;
  virtual std::string fileLocalPath() const = 0;
  virtual bool isMediaPlaying() const = 0;
  virtual void setMediaPlaying(bool playing) = 0;
  virtual bool isMediaPlayed() const = 0;
  virtual void setMediaPlayed(bool played) = 0;
};

using VoiceMessageRowPtr = std::shared_ptr<VoiceMessageRow>;
