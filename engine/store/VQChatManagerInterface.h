#pragma once
// The contracts around the chat manager:
// - VQChatManagerListener: chat events, called on the engine's callback
//   thread while the chat manager holds its listener lock; a listener must
//   not block on a thread that needs that lock.
// - VQEncryptProviderInterface: payload encryption; VQEncryptProviderImpl
//   passes its input through unchanged.
// - VQGroupManagerListener: group-list changes heard from the group manager.
// - VQGroupManagerInterface: the two group services the receive path asks
//   for; the group manager of the social layer implements them.
// - VQChatManagerInterface: what the client interface calls; every send,
//   resend, acknowledgement and download operation only queues its work.

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/VQError.h"
#include "engine/store/VQConversation.h"
#include "engine/store/VQDatabase.h"
#include "engine/store/VQGroup.h"
#include "engine/store/VQMessage.h"

namespace velquo {

class VQChatManagerListener {
 public:
  virtual ~VQChatManagerListener() = default;
  virtual void didReceiveMessages(const VQMessageList& /*messages*/) {}
  virtual void didReceiveCmdMessages(const VQMessageList& /*messages*/) {}
  // A sent message's status changed.
  virtual void didMessageStatusChanged(const std::shared_ptr<VQMessage>& /*message*/,
                                       const std::shared_ptr<VQError>& /*error*/) {}
  // A message's attachment download changed state.
  virtual void didMessageAttachmentsStatusChanged(const std::shared_ptr<VQMessage>& /*message*/,
                                                  const std::shared_ptr<VQError>& /*error*/) {}
  virtual void didReceiveHasReadAcks(const VQMessageList& /*messages*/) {}
  virtual void didReceiveHasDeliveredAcks(const VQMessageList& /*messages*/) {}
  virtual void didUpdateConversationList(const VQConversationList& /*conversations*/) {}
};

class VQEncryptProviderInterface {
 public:
  virtual ~VQEncryptProviderInterface() = default;
  virtual std::string encrypt(const std::string& plain, const std::string& user) = 0;
  virtual std::string decrypt(const std::string& cipher, const std::string& user) = 0;
};

class VQEncryptProviderImpl : public VQEncryptProviderInterface {
 public:
  std::string encrypt(const std::string& plain, const std::string&) override { return plain; }
  std::string decrypt(const std::string& cipher, const std::string&) override { return cipher; }
};

// Group events of the group manager (engine/social), called on the engine's
// callback thread; every operation does nothing unless overridden.
class VQGroupManagerListener {
 public:
  using GroupPtr = std::shared_ptr<VQGroup>;
  virtual ~VQGroupManagerListener() = default;
  virtual void onReceiveGroupInvitation(const std::string& /*groupId*/, const std::string& /*inviter*/,
                                        const std::string& /*message*/) {}
  virtual void onReceiveAcceptedGroupInvitation(const GroupPtr& /*group*/, const std::string& /*invitee*/) {}
  virtual void onReceiveDeclinedGroupInvitation(const GroupPtr& /*group*/, const std::string& /*invitee*/,
                                                const std::string& /*reason*/) {}
  virtual void onJoinedGroup(const GroupPtr& /*group*/, const std::string& /*inviter*/,
                             const std::string& /*message*/) {}
  // Reason 0: the user was removed; 1: the group was destroyed.
  virtual void onReceiveLeavedGroup(const GroupPtr& /*group*/, int /*reason*/) {}
  virtual void onReceiveJoinGroupApplication(const GroupPtr& /*group*/, const std::string& /*applicant*/,
                                             const std::string& /*reason*/) {}
  virtual void onReceiveAcceptedJoinGroup(const GroupPtr& /*group*/) {}
  virtual void onReceiveDeclinedJoinGroup(const std::string& /*groupId*/, const std::string& /*reason*/) {}
  // The whole list of the user's groups, after every change.
  virtual void onUpdateMyGroupList(const VQGroupList& /*groups*/) {}
};

class VQGroupManagerInterface {
 public:
  virtual ~VQGroupManagerInterface() = default;
  // Asks the server for the group (and, when asked, its members), blocking
  // the caller; error.code is 0 on success.
  virtual std::shared_ptr<VQGroup> fetchGroupSpecification(const std::string& groupId,
                                                           VQError& error,
                                                           bool includeMembers) = 0;
  // Adds the group to the user's groups, stores it and announces the list.
  virtual void addMyGroup(const std::shared_ptr<VQGroup>& group) = 0;
};

class VQChatManagerInterface {
 public:
  virtual ~VQChatManagerInterface() = default;
  virtual void sendMessage(std::shared_ptr<VQMessage> message) = 0;
  virtual void sendReadAckForMessage(std::shared_ptr<VQMessage> message) = 0;
  virtual void resendMessage(std::shared_ptr<VQMessage> message) = 0;
  virtual void downloadMessageThumbnail(std::shared_ptr<VQMessage> message) = 0;
  virtual void downloadMessageAttachments(std::shared_ptr<VQMessage> message) = 0;
  virtual void removeConversation(const std::string& conversationId, bool deleteMessages) = 0;
  virtual std::shared_ptr<VQConversation> getConversation(const std::string& conversationId,
                                                          int type, bool createIfNotExist) = 0;
  virtual VQConversationList getConversations() = 0;
  virtual VQConversationList loadAllConversationsFromDB() = 0;
  virtual void addListener(VQChatManagerListener* listener) = 0;
  virtual void removeListener(VQChatManagerListener* listener) = 0;
  virtual void clearListeners() = 0;
  // Takes ownership of the provider.
  virtual void setEncryptProvider(VQEncryptProviderInterface* provider) = 0;
  virtual VQEncryptProviderInterface* getEncryptProvider(bool createDefault) = 0;
  virtual bool insertMessages(const VQMessageList& messages) = 0;
  virtual std::shared_ptr<VQMessage> getMessage(const std::string& msgId) = 0;
  // Packs and uploads the log, then registers it; the outcome of whichever
  // step ended the upload.
  virtual VQError uploadLog() = 0;
};

}  // namespace velquo
