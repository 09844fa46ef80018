#pragma once
// VQConnectionListener: what the engine's managers and the client interface
// hear about the session's connection. The session manager calls every
// registered listener on its callback thread, one call at a time, never on
// the thread that reads the connection, so a listener may query the session.
//
// onDisconnect carries the engine error of the loss: 206 the account logged
// in on another device, 207 the account was removed from the server, 2 the
// network went away, any other code a lost connection that is being retried.

#include <memory>

#include "engine/runtime/VQError.h"

namespace velquo {

class VQConnectionListener {
 public:
  virtual ~VQConnectionListener() = default;
  virtual void onConnect() = 0;
  virtual void onDisconnect(std::shared_ptr<VQError> error) = 0;
  // The server answered a ping.
  virtual void onPong() {}
};

}  // namespace velquo
