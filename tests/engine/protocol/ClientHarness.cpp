/*
 * Builds the messages and queue items that the protocol tests send or enqueue, with chatItem based
 * on textMessage so that both have the same body.
 */
#include "tests/engine/protocol/ClientHarness.h"

#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"

namespace velquo::protocol::protocoltest {

std::unique_ptr<Message> textMessage(const std::string& from, const std::string& to, const std::string& text) {
  return textMessage(from, to, text, pb::MessageBody::CHAT);
}

std::unique_ptr<Message> textMessage(const std::string& from, const std::string& to, const std::string& text,
                                     int chatType) {
  auto content = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::TEXT);
  content->setText(text);
  auto body = std::make_unique<MessageBody>(chatType, userJid(from), userJid(to), std::move(content));
  return std::make_unique<Message>(userJid(to), std::move(body), 0);
}

pb::Meta chatItem(const std::string& from, const std::string& to, const std::string& text) {
  const auto message = textMessage(from, to, text);
  // The Message is built with the receiver's JID, while a queued item also has to name its sender,
  // so the sender is filled in on the copy.
  pb::Meta meta = message->copyMessage();
  *meta.mutable_from() = userJid(from).pb();
  return meta;
}

}  // namespace velquo::protocol::protocoltest
