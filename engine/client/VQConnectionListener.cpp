/*
 * Bridges engine session events to the app's delegates. The engine is given the EngineSide
 * adapter, which forwards to its owner; the owner picks the delegate call and sends it through
 * delegates_. The adapter refers to its owner by plain reference, so it must be unregistered from
 * the engine before the listener is destroyed.
 */
#include "engine/client/VQConnectionListener.h"

#include "engine/runtime/VQError.h"
#include "engine/session/VQConnectionListener.h"

namespace vqsdk {

class VQConnectionListener::EngineSide final : public velquo::VQConnectionListener {
 public:
  explicit EngineSide(vqsdk::VQConnectionListener& owner) : owner_(owner) {}
  void onConnect() override { owner_.onConnect(); }
  void onDisconnect(std::shared_ptr<velquo::VQError> error) override { owner_.onDisconnect(std::move(error)); }

 private:
  vqsdk::VQConnectionListener& owner_;
};

VQConnectionListener::VQConnectionListener() : engineSide_(std::make_unique<EngineSide>(*this)) {}

// Defined here because the unique_ptr can delete EngineSide only where that class is complete.
VQConnectionListener::~VQConnectionListener() = default;

velquo::VQConnectionListener* VQConnectionListener::engineListener() const { return engineSide_.get(); }

void VQConnectionListener::onConnect() {
  delegates_.invoke([](VQClientDelegate& delegate) {
    delegate.didConnectionStateChanged(VQClientDelegate::kConnected);
  });
}

void VQConnectionListener::onDisconnect(std::shared_ptr<velquo::VQError> error) {
  // A null error counts as NO_ERROR and so ends in the last branch, as a plain disconnect.
  const int code = error ? error->code : velquo::VQError::NO_ERROR;
  if (code == velquo::VQError::USER_REMOVED) {
    // Removal and a login elsewhere send only their own call, without kDisconnected, so a delegate
    // tracking the connection must handle all three.
    delegates_.invoke([](VQClientDelegate& delegate) { delegate.didRemovedFromServer(); });
  } else if (code == velquo::VQError::USER_LOGIN_ANOTHER_DEVICE) {
    delegates_.invoke([](VQClientDelegate& delegate) { delegate.didLoginFromOtherDevice(); });
  } else {
    delegates_.invoke([](VQClientDelegate& delegate) {
      delegate.didConnectionStateChanged(VQClientDelegate::kDisconnected);
    });
  }
}

void VQConnectionListener::addDelegate(const std::shared_ptr<VQClientDelegate>& delegate,
                                       std::shared_ptr<foundation::DispatchQueue> queue) {
  if (!delegate) return;
  delegates_.addDelegate(delegate, queue ? std::move(queue) : foundation::DispatchQueue::main());
}

void VQConnectionListener::removeDelegate(const VQClientDelegate* delegate) { delegates_.removeDelegate(delegate); }

}  // namespace vqsdk
