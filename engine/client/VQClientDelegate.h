#pragma once
// VQClientDelegate: what the client tells the app about its connection and
// its login. Every method is optional (does nothing by default) and is called
// on the queue the delegate was registered with.

#include <memory>

#include "engine/client/VQError.h"

namespace vqsdk {

class VQClientDelegate {
 public:
  // Connection states of didConnectionStateChanged.
  enum ConnectionState : int { kConnected = 0, kDisconnected = 1 };

  virtual ~VQClientDelegate() = default;
  virtual void didConnectionStateChanged(int /*state*/) {}
  // The outcome of the automatic login at start; null on success.
  virtual void didAutoLoginWithError(VQErrorPtr /*error*/) {}
  // The server ended the login: the same user logged in elsewhere.
  virtual void didLoginFromOtherDevice() {}
  // The server ended the login: the user was removed.
  virtual void didRemovedFromServer() {}
};

}  // namespace vqsdk
