#pragma once
// vqsdk::VQConnectionListener: turns the engine session's connection events
// into VQClientDelegate calls on each registered delegate's queue (the main
// queue when none is given). A disconnect of code 207 becomes
// didRemovedFromServer, of code 206 didLoginFromOtherDevice, any other (or
// none) didConnectionStateChanged with 1; a connect becomes
// didConnectionStateChanged with 0.
//
// Thread safety: events arrive on the engine's callback thread; delegates may
// be added and removed from any thread.

#include <memory>

#include "engine/client/VQClientDelegate.h"
#include "engine/client/VQMulticastDelegate.h"

namespace velquo {
class VQConnectionListener;
class VQError;
}  // namespace velquo

namespace vqsdk {

class VQConnectionListener {
 public:
  VQConnectionListener();
  ~VQConnectionListener();
  VQConnectionListener(const VQConnectionListener&) = delete;
  VQConnectionListener& operator=(const VQConnectionListener&) = delete;

  // The object to register with the engine: it passes each engine event
  // to the method of the same name here.
  velquo::VQConnectionListener* engineListener() const;

  void onConnect();
  void onDisconnect(std::shared_ptr<velquo::VQError> error);

  void addDelegate(const std::shared_ptr<VQClientDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  void removeDelegate(const VQClientDelegate* delegate);
  VQMulticastDelegate<VQClientDelegate>& delegates() { return delegates_; }

 private:
  class EngineSide;
  std::unique_ptr<EngineSide> engineSide_;
  VQMulticastDelegate<VQClientDelegate> delegates_;
};

}  // namespace vqsdk
