// Received wire bodies become messages field by field: contents, extension
// attributes, senders and conversations.
#include "engine/protocol/generated/keyvalue.pb.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "tests/engine/store/ChatEngineFixture.h"

namespace velquo::enginetest {
namespace {

using Content = protocol::MessageBodyContent;

// Each test follows the same path: fill a Content, wrap it with bodyOf, pass it to receive, then
// check the message that bob's engine builds. The body travels as serialized bytes, so a field has
// to survive both the writing and the reading to reach the checks.
class ChatWireMappingTest : public ChatEngineTest {
 protected:
  // The message bob builds from one wire body sent by `from`.
  std::shared_ptr<VQMessage> receive(ChatEngine& engine, std::unique_ptr<protocol::MessageBody> body,
                                     const std::string& from) {
    // The sender exists twice on the wire: once inside the body, set by bodyOf, and once in the
    // meta, set here from the argument. Keeping the two apart lets a test make them disagree. The
    // receiver is copied from the body, so those two always match.
    pb::Meta meta;
    // Incremented before use, so the first message of a test gets id 9001 and no two messages in
    // one test share an id.
    meta.set_id(++nextId_);
    meta.set_ns(pb::Meta::CHAT);
    meta.set_timestamp(1700000000000);
    meta.mutable_from()->set_name(from);
    meta.mutable_to()->set_name(body->to().name());
    meta.set_payload(body->serialize());
    return engine.chat->buildMessageFromProtocol(protocol::Message(meta));
  }

  static std::unique_ptr<protocol::MessageBody> bodyOf(std::unique_ptr<Content> content,
                                                       const std::string& from = "alice",
                                                       const std::string& to = "bob") {
    // The body takes ownership of the content, so a Content can be wrapped once only and must be
    // complete before it is moved in.
    return std::make_unique<protocol::MessageBody>(pb::MessageBody::CHAT, protocol::JID(from),
                                                   protocol::JID(to), std::move(content));
  }

  uint64_t nextId_ = 9000;
};

TEST_F(ChatWireMappingTest, ContentsKeepTheirFieldsAndThumbnailFallBacks) {
  auto& bob = startEngine("bob");
  auto image = std::make_unique<Content>(pb::MessageBody_Content::IMAGE);
  image->setRemotePath("http://h/chatfiles/img");
  image->setSecretKey("s1");
  image->setDisplayName("a.jpg");
  image->setSize({640, 480});
  auto imageMessage = receive(bob, bodyOf(std::move(image)), "alice");
  ASSERT_EQ(imageMessage->bodies().size(), 1u);
  const auto& imageBody = static_cast<const VQImageMessageBody&>(*imageMessage->bodies()[0]);
  // The image was given no thumbnail fields, so both of them fall back to the path and secret of
  // the full image.
  EXPECT_EQ(imageBody.thumbnailRemotePath(), "http://h/chatfiles/img");
  EXPECT_EQ(imageBody.thumbnailSecretKey(), "s1");
  EXPECT_EQ(imageBody.size(), VQSize(640, 480));
  EXPECT_EQ(imageBody.downloadStatus(), VQDownloadStatus::PENDING);

  auto video = std::make_unique<Content>(pb::MessageBody_Content::VIDEO);
  video->setRemotePath("http://h/chatfiles/vid");
  video->setSecretKey("s2");
  video->setDuration(12);
  video->setSize({160, 90});
  auto videoMessage = receive(bob, bodyOf(std::move(video)), "alice");
  const auto& videoBody = static_cast<const VQVideoMessageBody&>(*videoMessage->bodies()[0]);
  // A video does not fall back as an image does: its thumbnail path and secret stay empty. Only
  // the size carries over, 160 by 90, and it lands in the thumbnail size.
  EXPECT_EQ(videoBody.thumbnailRemotePath(), "");
  EXPECT_EQ(videoBody.thumbnailSecretKey(), "");
  EXPECT_EQ(videoBody.thumbnailSize(), VQSize(160, 90));
  EXPECT_EQ(videoBody.duration(), 12);

  auto command = std::make_unique<Content>(pb::MessageBody_Content::COMMAND);
  command->setAction("refresh");
  command->addParam(std::make_unique<protocol::KeyValue>("first", "1"));
  command->addParam(std::make_unique<protocol::KeyValue>("count", int32_t{2}));
  command->addParam(std::make_unique<protocol::KeyValue>("flag", true));
  command->addParam(std::make_unique<protocol::KeyValue>("last", "z"));
  auto commandMessage = receive(bob, bodyOf(std::move(command)), "alice");
  const auto& commandBody = static_cast<const VQCmdMessageBody&>(*commandMessage->bodies()[0]);
  // Only the string parameters come through, in the order they were added. The integer "count" and
  // the boolean "flag" sit between the two strings, which shows that they are skipped without
  // ending the list.
  EXPECT_EQ(commandBody.params(), (VQCmdMessageBody::Params{{"first", "1"}, {"last", "z"}}));
}

TEST_F(ChatWireMappingTest, ExtensionValuesKeepTheirKinds) {
  auto& bob = startEngine("bob");
  auto text = std::make_unique<Content>(pb::MessageBody_Content::TEXT);
  text->setText("with ext");
  auto body = bodyOf(std::move(text));
  body->addExt(std::make_unique<protocol::KeyValue>("b", true));
  body->addExt(std::make_unique<protocol::KeyValue>("i", int32_t{-3}));
  body->addExt(std::make_unique<protocol::KeyValue>("u", uint32_t{7}));
  // 2^40 does not fit in 32 bits, so a conversion that narrows the value on the way would fail the
  // int64Value check below.
  body->addExt(std::make_unique<protocol::KeyValue>("l", int64_t{1} << 40));
  body->addExt(std::make_unique<protocol::KeyValue>("f", 1.5f));
  body->addExt(std::make_unique<protocol::KeyValue>("d", 2.25));
  body->addExt(std::make_unique<protocol::KeyValue>("s", "text"));
  auto json = std::make_unique<protocol::KeyValue>("j", "{\"k\":1}");
  // A value built from text counts as a plain string. The JSON kind has to be set separately, and
  // before the move, because the pointer is empty afterwards.
  json->setType(pb::KeyValue::JSON_STRING);
  body->addExt(std::move(json));
  // Held by value, since the message pointer returned by receive is a temporary that goes away at
  // the end of this statement.
  const auto ext = receive(bob, std::move(body), "alice")->ext();
  const std::map<std::string, int32_t> kinds = {
      {"b", VQAttributeValue::kBool},  {"i", VQAttributeValue::kInt},
      {"u", VQAttributeValue::kUInt},  {"l", VQAttributeValue::kInt64},
      {"f", VQAttributeValue::kFloat}, {"d", VQAttributeValue::kDouble},
      {"s", VQAttributeValue::kString}, {"j", VQAttributeValue::kJsonString}};
  // Equal sizes together with a successful lookup of each expected key mean that no attribute was
  // lost and no extra one was added.
  ASSERT_EQ(ext.size(), kinds.size());
  for (const auto& [key, kind] : kinds) EXPECT_EQ(ext.at(key)->type(), kind) << key;
  EXPECT_EQ(ext.at("l")->int64Value(), int64_t{1} << 40);
  EXPECT_EQ(ext.at("j")->stringValue(), "{\"k\":1}");
}

TEST_F(ChatWireMappingTest, SenderAndConversationFollowTheServer) {
  auto& bob = startEngine("bob");
  // A lambda rather than one shared object, because each body consumes the content it is given.
  auto text = [] {
    auto content = std::make_unique<Content>(pb::MessageBody_Content::TEXT);
    content->setText("t");
    return content;
  };
  // Bob's own message delivered back from another device: sent, filed under
  // its receiver.
  auto own = receive(bob, bodyOf(text(), "bob", "carol"), "bob");
  EXPECT_EQ(own->msgDirection(), VQMessageDirection::SEND);
  EXPECT_EQ(own->conversationId(), "carol");
  // A body claiming another sender is filed under the sender the server names.
  auto claimed = receive(bob, bodyOf(text(), "carol", "bob"), "alice");
  EXPECT_EQ(claimed->from(), "alice");
  EXPECT_EQ(claimed->conversationId(), "alice");
  EXPECT_EQ(claimed->msgDirection(), VQMessageDirection::RECEIVE);
  // The server time is the timestamp that receive puts in the meta; the body carries no time of
  // its own here.
  EXPECT_EQ(claimed->serverTime(), 1700000000000);
}

}  // namespace
}  // namespace velquo::enginetest
