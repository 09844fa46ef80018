#pragma once
// WireHolder<Message>: owns one generated wire message behind a pointer, so a
// header can hold a wire message while naming it only by a forward
// declaration; the generated headers are included by the .cpp files alone.
// Copies are deep. Its members need the complete message type, so a class
// holding one declares its constructors, copies and destructor in its header
// and defines them in its .cpp file.
//
// Thread safety: a plain value; not shared between threads.

#include <memory>

namespace velquo::protocol {

template <typename Message>
class WireHolder {
 public:
  WireHolder() : message_(std::make_unique<Message>()) {}
  explicit WireHolder(const Message& message) : message_(std::make_unique<Message>(message)) {}
  WireHolder(const WireHolder& other) : message_(std::make_unique<Message>(*other.message_)) {}
  WireHolder& operator=(const WireHolder& other) {
    *message_ = *other.message_;
    return *this;
  }
  ~WireHolder() = default;

  Message& operator*() { return *message_; }
  const Message& operator*() const { return *message_; }
  Message* operator->() { return message_.get(); }
  const Message* operator->() const { return message_.get(); }

 private:
  std::unique_ptr<Message> message_;
};

}  // namespace velquo::protocol
