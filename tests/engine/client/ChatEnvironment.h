#pragma once
// What the chat and chat-room tests record: the events one user's chat
// delegate hears, the outcome of one send, resend or download as its blocks saw it,
// and a fixture with one chat room on the local server.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/client/VQChatManager.h"
#include "tests/engine/client/ClientEnvironment.h"

namespace vqsdk::testing {

using foundation::Value;

inline constexpr char kRoom[] = "room1";

// What one user hears from the chat manager.
class Recorder : public VQChatManagerDelegate {
 public:
  void didReceiveMessages(const VQMessageArray& messages) override {
    std::lock_guard lock(mutex_);
    for (const auto& message : messages) received_.push_back(message);
    queue_ = foundation::DispatchQueue::current();
  }
  void didMessageStatusChanged(const VQMessagePtr& message, const VQErrorPtr&) override {
    add("status:" + message->messageId());
  }

  VQMessageArray received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  foundation::DispatchQueue* queue() const {
    std::lock_guard lock(mutex_);
    return queue_;
  }
  bool has(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }

 protected:
  void add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }

 private:
  mutable std::mutex mutex_;
  VQMessageArray received_;
  std::vector<std::string> events_;
  foundation::DispatchQueue* queue_ = nullptr;
};

// The outcome of one send, resend or download, as its blocks saw it.
struct Outcome {
  std::atomic<bool> done{false};
  std::atomic<bool> completionOnMain{false};
  std::atomic<bool> progressOnMain{true};
  std::vector<int> progress;
  VQErrorPtr error;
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
      done = true;
    };
  }
};

class ChatEnvironment : public ClientEnvironment {
 protected:
  void SetUp() override {
    ClientEnvironment::SetUp();
    server_.createChatroom(kRoom, "alice");
  }

  static VQMessagePtr roomMessage(const std::string& from, const Value& ext) {
    auto message = std::make_shared<VQMessage>(kRoom, from, kRoom, std::make_shared<VQTextMessageBody>("hi"), ext);
    message->setChatType(VQChatTypeChatRoom);
    return message;
  }
};

}  // namespace vqsdk::testing
