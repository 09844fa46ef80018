/*
 * Turns engine roster events into delegate calls. The engine calls the EngineSide adapter, which
 * forwards to its owner; the owner copies the strings into a closure and gives it to delegates_
 * for delivery. The four events that carry just a user name share send, while an invitation builds
 * its own closure. The owner must outlive the adapter's registration with the engine.
 */
#include "engine/client/VQContactManagerListener.h"

#include "engine/client/VQStringUtil.h"
#include "engine/social/VQContactListener.h"

namespace vqsdk {

// Nested and defined here so that the header needs only a forward declaration of the engine's
// listener type.
class VQContactManagerListener::EngineSide final : public velquo::VQContactListener {
 public:
  explicit EngineSide(vqsdk::VQContactManagerListener& owner) : owner_(owner) {}
  void onContactAdded(const std::string& userName) override { owner_.onContactAdded(userName); }
  void onContactDeleted(const std::string& userName) override { owner_.onContactDeleted(userName); }
  void onContactInvited(const std::string& userName, const std::string& reason) override {
    owner_.onContactInvited(userName, reason);
  }
  void onContactAgreed(const std::string& userName) override { owner_.onContactAgreed(userName); }
  void onContactRefused(const std::string& userName) override { owner_.onContactRefused(userName); }

 private:
  vqsdk::VQContactManagerListener& owner_;
};

VQContactManagerListener::VQContactManagerListener() : engineSide_(std::make_unique<EngineSide>(*this)) {}

VQContactManagerListener::~VQContactManagerListener() = default;

velquo::VQContactListener* VQContactManagerListener::engineListener() const { return engineSide_.get(); }

// The name is captured by value because the engine's string is only a reference and may be gone
// when a delegate's queue runs the closure. Calling through the member pointer still dispatches
// virtually, so the app's override runs.
void VQContactManagerListener::send(const std::string& userName,
                                    void (VQContactManagerDelegate::*method)(const std::string&)) {
  delegates_.invoke([name = VQStringUtil::stdToNSString(userName), method](VQContactManagerDelegate& delegate) {
    (delegate.*method)(name);
  });
}

void VQContactManagerListener::onContactAdded(const std::string& userName) {
  send(userName, &VQContactManagerDelegate::didReceiveAddedFromUsername);
}

void VQContactManagerListener::onContactDeleted(const std::string& userName) {
  send(userName, &VQContactManagerDelegate::didReceiveDeletedFromUsername);
}

// Carries a second string, which the one-argument method pointer of send cannot take.
void VQContactManagerListener::onContactInvited(const std::string& userName, const std::string& reason) {
  delegates_.invoke([name = VQStringUtil::stdToNSString(userName),
                     message = VQStringUtil::stdToNSString(reason)](VQContactManagerDelegate& delegate) {
    delegate.didReceiveFriendInvitationFromUsername(name, message);
  });
}

void VQContactManagerListener::onContactAgreed(const std::string& userName) {
  send(userName, &VQContactManagerDelegate::didReceiveAgreedFromUsername);
}

// The engine's refused event reaches the app under the name declined.
void VQContactManagerListener::onContactRefused(const std::string& userName) {
  send(userName, &VQContactManagerDelegate::didReceiveDeclinedFromUsername);
}

void VQContactManagerListener::addDelegate(const std::shared_ptr<VQContactManagerDelegate>& delegate,
                                           std::shared_ptr<foundation::DispatchQueue> queue) {
  delegates_.addDelegate(delegate, queue ? std::move(queue) : foundation::DispatchQueue::main());
}

void VQContactManagerListener::removeDelegate(const VQContactManagerDelegate* delegate) {
  delegates_.removeDelegate(delegate);
}

}  // namespace vqsdk
