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
#include "engine/session/VQConnectionListener.h"

namespace vqsdk {

class VQConnectionListener : public velquo::VQConnectionListener {
 public:
  void onConnect() override;
  void onDisconnect(std::shared_ptr<velquo::VQError> error) override;

  void addDelegate(const std::shared_ptr<VQClientDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  void removeDelegate(const VQClientDelegate* delegate);
  VQMulticastDelegate<VQClientDelegate>& delegates() { return delegates_; }

 private:
  VQMulticastDelegate<VQClientDelegate> delegates_;
};

}  // namespace vqsdk
