#pragma once
// vqsdk::VQChatroom: the app's view of one engine chat room; a new wrapper
// for each call and event, reading the shared engine room live.
//
// Thread safety: as the engine room, which locks itself.

#include <memory>
#include <string>
#include <vector>

namespace velquo {
class VQChatroom;
}  // namespace velquo

namespace vqsdk {

class VQChatroom {
 public:
  explicit VQChatroom(std::shared_ptr<velquo::VQChatroom> impl) : impl_(std::move(impl)) {}
  static std::shared_ptr<VQChatroom> chatroomWithCoreImpl(std::shared_ptr<velquo::VQChatroom> impl) {
    return std::make_shared<VQChatroom>(std::move(impl));
  }
  // The room of the id through the shared client; null when not logged in
  // or for an empty id.
  static std::shared_ptr<VQChatroom> chatroomWithId(const std::string& chatroomId);

  std::string chatroomId() const;
  std::string subject() const;
  std::string description() const;
  int64_t maxOccupantsCount() const { return 0; }

  std::shared_ptr<velquo::VQChatroom> impl() const;
  void setImpl(std::shared_ptr<velquo::VQChatroom> impl);

 private:
  std::shared_ptr<velquo::VQChatroom> impl_;
};

using VQChatroomPtr = std::shared_ptr<VQChatroom>;
using VQChatroomArray = std::vector<VQChatroomPtr>;

}  // namespace vqsdk
