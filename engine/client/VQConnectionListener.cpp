#include "engine/client/VQConnectionListener.h"

#include "engine/runtime/VQError.h"

namespace vqsdk {

void VQConnectionListener::onConnect() {
  delegates_.invoke([](VQClientDelegate& delegate) {
    delegate.didConnectionStateChanged(VQClientDelegate::kConnected);
  });
}

void VQConnectionListener::onDisconnect(std::shared_ptr<velquo::VQError> error) {
  const int code = error ? error->code : velquo::VQError::NO_ERROR;
  if (code == velquo::VQError::USER_REMOVED) {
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
