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
#include "engine/social/VQContactListener.h"

namespace vqsdk {

class VQContactManagerListener final : public velquo::VQContactListener {
 public:
  void onContactAdded(const std::string& userName) override;
  void onContactDeleted(const std::string& userName) override;
  void onContactInvited(const std::string& userName, const std::string& reason) override;
  void onContactAgreed(const std::string& userName) override;
  void onContactRefused(const std::string& userName) override;

  // A null delegate is ignored; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQContactManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  // Removes every registration of the delegate.
  void removeDelegate(const VQContactManagerDelegate* delegate);
  VQMulticastDelegate<VQContactManagerDelegate>& delegates() { return delegates_; }

 private:
  void send(const std::string& userName, void (VQContactManagerDelegate::*method)(const std::string&));

  VQMulticastDelegate<VQContactManagerDelegate> delegates_;
};

}  // namespace vqsdk
