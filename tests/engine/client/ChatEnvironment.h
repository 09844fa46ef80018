#pragma once
// What the chat and chat-room tests record: the events one user's chat
// delegate hears, the outcome of one send, resend or download as its blocks saw it,
// and a fixture with one chat room on the local server.

#include <atomic>
#include <string>
#include <vector>

#include "engine/client/VQChatManager.h"
#include "tests/engine/client/ClientEnvironment.h"

namespace vqsdk::clienttest {

using foundation::Value;

inline constexpr char kRoom[] = "room1";

// What one user hears from the chat manager, from whichever queue its
// delegate is on; each call wakes the main run loop.
class Recorder : public VQChatManagerDelegate {
 public:
  void didReceiveMessages(const VQMessageArray& messages) override {
    heard_.update([&](Heard& heard) {
      heard.messages.insert(heard.messages.end(), messages.begin(), messages.end());
      heard.queue = foundation::DispatchQueue::current();
    });
  }
  void didMessageStatusChanged(const VQMessagePtr& message, const VQErrorPtr&) override {
    add("status:" + message->messageId());
  }
  void didMessageAttachmentsStatusChanged(const VQMessagePtr& message, const VQErrorPtr&) override {
    add("attachments:" + message->messageId());
  }

  VQMessageArray received() const {
    return heard_.read([](const Heard& heard) { return heard.messages; });
  }
  foundation::DispatchQueue* queue() const {
    return heard_.read([](const Heard& heard) { return heard.queue; });
  }
  bool has(const std::string& event) const { return events_.has(event); }

 protected:
  void add(const std::string& event) { events_.add(event); }

 private:
  struct Heard {
    VQMessageArray messages;
    foundation::DispatchQueue* queue = nullptr;
  };
  foundation::Watched<Heard> heard_;
  EventLog events_;
};

// The outcome of one send, resend or download, as its blocks saw it.
// Progress and completion come on the main queue; `done` is watched so a
// completion on any other thread still ends a wait.
struct Outcome {
  foundation::Watched<bool> done{false};
  std::atomic<bool> completionOnMain{false};
  std::atomic<bool> progressOnMain{true};
  std::vector<int> progress;
  VQErrorPtr error;
  bool isDone() const { return done.get(); }
  VQChatManager::ProgressBlock progressBlock() {
    return [this](int percent) {
      progress.push_back(percent);
      progressOnMain = progressOnMain && foundation::RunLoop::isMainThread();
    };
  }
  VQChatManager::CompletionBlock completionBlock() {
    return [this](VQMessagePtr, VQErrorPtr result) {
      error = result;
      completionOnMain = foundation::RunLoop::isMainThread();
      done.set(true);
    };
  }
};

class ChatEnvironment : public ::testing::Test, protected ClientWorld {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ClientWorld::start());
    server_.createChatroom(kRoom, "alice");
  }
  void TearDown() override { ClientWorld::stop(); }

  static VQMessagePtr roomMessage(const std::string& from, const Value& ext) {
    auto message = std::make_shared<VQMessage>(kRoom, from, kRoom, std::make_shared<VQTextMessageBody>("hi"), ext);
    message->setChatType(VQChatTypeChatRoom);
    return message;
  }
};

}  // namespace vqsdk::clienttest
