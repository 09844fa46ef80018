#pragma once
// vqsdk::VQContactManagerListener: hears the engine contact manager's
// roster events and sends each as a VQContactManagerDelegate call to every
// registered delegate on its queue. Events before the first delegate was
// added reach nobody.
//
// Thread safety: events arrive on the engine's callback thread; delegates
// may be added and removed from any thread.

#include <memory>

#include "engine/client/VQContactManagerDelegate.h"
#include "engine/client/VQMulticastDelegate.h"

namespace velquo {
class VQContactListener;
}  // namespace velquo

namespace vqsdk {

class VQContactManagerListener final {
 public:
  VQContactManagerListener();
  ~VQContactManagerListener();
  VQContactManagerListener(const VQContactManagerListener&) = delete;
  VQContactManagerListener& operator=(const VQContactManagerListener&) = delete;

  // The object to register with the engine: it passes each engine event
  // to the method of the same name here.
  velquo::VQContactListener* engineListener() const;

  void onContactAdded(const std::string& userName);
  void onContactDeleted(const std::string& userName);
  void onContactInvited(const std::string& userName, const std::string& reason);
  void onContactAgreed(const std::string& userName);
  void onContactRefused(const std::string& userName);

  // A null delegate is ignored; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQContactManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  // Removes every registration of the delegate.
  void removeDelegate(const VQContactManagerDelegate* delegate);
  VQMulticastDelegate<VQContactManagerDelegate>& delegates() { return delegates_; }

 private:
  class EngineSide;
  std::unique_ptr<EngineSide> engineSide_;
  void send(const std::string& userName, void (VQContactManagerDelegate::*method)(const std::string&));

  VQMulticastDelegate<VQContactManagerDelegate> delegates_;
};

}  // namespace vqsdk
