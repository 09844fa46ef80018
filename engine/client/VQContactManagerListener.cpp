#include "engine/client/VQContactManagerListener.h"

#include "engine/client/VQStringUtil.h"

namespace vqsdk {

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

void VQContactManagerListener::onContactInvited(const std::string& userName, const std::string& reason) {
  delegates_.invoke([name = VQStringUtil::stdToNSString(userName),
                     message = VQStringUtil::stdToNSString(reason)](VQContactManagerDelegate& delegate) {
    delegate.didReceiveFriendInvitationFromUsername(name, message);
  });
}

void VQContactManagerListener::onContactAgreed(const std::string& userName) {
  send(userName, &VQContactManagerDelegate::didReceiveAgreedFromUsername);
}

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
