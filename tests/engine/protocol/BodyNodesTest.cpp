// Chat, MUC, roster and statistics bodies and the queue items carrying them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "engine/protocol/MUCBody.h"
#include "engine/protocol/MessageBody.h"
#include "engine/protocol/RosterBody.h"
#include "engine/protocol/Statistics.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/mucbody.pb.h"
#include "engine/protocol/generated/rosterbody.pb.h"
#include "engine/protocol/generated/statisticsbody.pb.h"
#include "tests/engine/protocol/WireBytes.h"

namespace velquo::protocol {
namespace {

using protocoltest::bytes;
using protocoltest::hex;

// Gives a text content on the heap, because the bodies take ownership of the contents added to
// them.
std::unique_ptr<MessageBodyContent> textContent(const std::string& text) {
  auto content = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::TEXT);
  content->setText(text);
  return content;
}

// Builds an item as it would arrive, with just a namespace and a payload. The payload is taken as
// it is, so tests can pass broken bytes or a body that belongs to another namespace.
pb::Meta wireMeta(pb::Meta_NameSpace ns, const std::string& payload) {
  pb::Meta meta;
  meta.set_ns(ns);
  meta.set_payload(payload);
  return meta;
}

// --- chat bodies ---

TEST(MessageBodyTest, TextMessageGoldenBytesAndDebugText) {
  MessageBody body(pb::MessageBody::CHAT, JID("alice"), JID("bob"), textContent("hi"));
  // The content's type is written although TEXT is 0: the "08 00" within the last eight bytes. A
  // field that was set goes on the wire even when it holds its default value.
  EXPECT_EQ(hex(body.serialize()),
            "08 01 12 07 12 05 61 6C 69 63 65 1A 05 12 03 62 6F 62 22 06 08 00 12 02 68 69");
  EXPECT_EQ(body.toString(),
            "{ chattype : CHAT, from : alice, to : bob, contents : [ { contenttype : TEXT, "
            "text : <masked> 2 bytes } ] }");
}

TEST(MessageBodyTest, AcknowledgementBodies) {
  // An id of 0 means no id: the field is left out and ackMessageId() reads 0. The empty sender is
  // still written, as a JID of length zero ("12 00"). With id 5 the bytes end in "30 05".
  MessageBody noId(pb::MessageBody::READ_ACK, JID(""), JID("b"), uint64_t{0});
  EXPECT_EQ(hex(noId.serialize()), "08 04 12 00 1A 03 12 01 62");
  EXPECT_EQ(noId.ackMessageId(), 0u);
  MessageBody withId(pb::MessageBody::DELIVER_ACK, JID("a"), JID("b"), uint64_t{5});
  EXPECT_EQ(hex(withId.serialize()), "08 05 12 03 12 01 61 1A 03 12 01 62 30 05");
  EXPECT_EQ(withId.toString(), "{ chattype : DELIVER_ACK, from : a, to : b, ack_message_id : 5 }");
}

TEST(MessageBodyTest, ImageContentGoldenBytesWithSecretsMaskedInDebugText) {
  MessageBodyContent image(pb::MessageBody_Content::IMAGE);
  image.setDisplayName("p");
  image.setRemotePath("u");
  image.setSecretKey("s3cr3t");
  image.setFileLength(10);
  image.setSize({100, 50});
  image.setThumbnailDisplayName("t");
  image.setThumbnailSecretKey("th-s3cr3t");
  image.setThumbnailSize({10, 5});
  // Protobuf writes fields by number and not in the order of the setter calls, so the thumbnail's
  // key comes before its display name here although it was set after it. Changing a field number
  // in the schema breaks this comparison.
  EXPECT_EQ(hex(image.pb().SerializeAsString()),
            "08 01 32 01 70 3A 01 75 42 06 73 33 63 72 33 74 48 0A "
            "6A 12 09 00 00 00 00 00 00 59 40 11 00 00 00 00 00 00 49 40 "
            "7A 09 74 68 2D 73 33 63 72 33 74 82 01 01 74 "
            "92 01 12 09 00 00 00 00 00 00 24 40 11 00 00 00 00 00 00 14 40");
  std::string text = image.toString();
  EXPECT_EQ(text,
            "{ contenttype : IMAGE, displayname : <masked> 1 bytes, remotepath : <masked> 1 bytes, "
            "secretkey : ******, filelength : 10, size : { width : 100, height : 50 }, "
            "thumbnailsecretkey : ******, thumbnaildisplayname : <masked> 1 bytes, "
            "thumbnailsize : { width : 10, height : 5 } }");
  // Covers both keys, since "th-s3cr3t" contains the shorter one. Keys are shown as a fixed row of
  // stars, so unlike the other masked texts they don't even give away their length.
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
  // Masking affects the debug text alone; the accessor still returns the real key.
  EXPECT_EQ(image.secretKey(), "s3cr3t");
}

TEST(MessageBodyTest, CommandAndLocationContents) {
  MessageBodyContent command(pb::MessageBody_Content::COMMAND);
  command.setAction("a");
  command.addParam(std::make_unique<KeyValue>("k", "v"));
  // A null parameter is ignored, which is why the bytes, the text and params() below all hold a
  // single entry.
  command.addParam(nullptr);
  EXPECT_EQ(hex(command.pb().SerializeAsString()), "08 06 52 01 61 5A 08 0A 01 6B 10 07 32 01 76");
  EXPECT_EQ(command.toString(),
            "{ contenttype : COMMAND, action : a, params : [ { key : k, type : 7, value : <masked> 1 bytes } ] }");
  ASSERT_EQ(command.params().size(), 1u);

  MessageBodyContent location(pb::MessageBody_Content::LOCATION);
  location.setLatitude(1.5);
  location.setLongitude(-2.25);
  location.setAddress("Rue de Rivoli 1");
  const std::string locationText = location.toString();
  EXPECT_EQ(locationText,
            "{ contenttype : LOCATION, latitude : <masked>, longitude : <masked>, address : <masked> 15 bytes }");
  // Searches for the digits themselves, so the test also fails if a coordinate turns up anywhere
  // else in the text. "2.25" is looked for without its sign.
  for (const char* shown : {"1.5", "2.25", "Rivoli"}) EXPECT_EQ(locationText.find(shown), std::string::npos);
}

// A size is stored as a pair or not at all: one bad dimension drops both. NAN is refused as well,
// since it compares false with every number; a check written as "refuse if <= 0" would let it
// through.
TEST(MessageBodyTest, SizeSettersStoreOnlyPositiveSizes) {
  struct Case {
    double width, height;
    bool stored;
  };
  const Case cases[] = {{0, 100, false}, {100, 0, false}, {-1, 5, false},
                        {NAN, 5, false}, {100, 50, true}};
  for (const Case& c : cases) {
    MessageBodyContent content(pb::MessageBody_Content::VIDEO);
    content.setSize({c.width, c.height});
    content.setThumbnailSize({c.width, c.height});
    EXPECT_EQ(content.pb().has_size(), c.stored) << c.width << "x" << c.height;
    EXPECT_EQ(content.pb().has_thumbnailsize(), c.stored);
    // An absent size reads as 0, so callers can't tell it from a size that was refused.
    EXPECT_EQ(content.size().width, c.stored ? c.width : 0);
  }
  MessageBodyContent content(pb::MessageBody_Content::VIDEO);
  content.setSize({100, 50});
  // A refused size also removes the one stored before, so {100, 50} followed by {0, 0} leaves no
  // size instead of the old one.
  content.setSize({0, 0});
  EXPECT_FALSE(content.pb().has_size());
  EXPECT_EQ(content.size().height, 0);
}

TEST(MessageBodyTest, ThumbnailTextSettersClearWhilePlainSettersKeepEmptyFields) {
  MessageBodyContent content(pb::MessageBody_Content::IMAGE);
  content.setThumbnailRemotePath("t");
  // An empty string removes the thumbnail's path from the message, while the same call for the
  // plain path below keeps the field and writes it with length zero ("3A 00").
  content.setThumbnailRemotePath("");
  EXPECT_FALSE(content.pb().has_thumbnailremotepath());
  content.setRemotePath("");
  EXPECT_TRUE(content.pb().has_remotepath());
  EXPECT_EQ(hex(content.pb().SerializeAsString()), "08 01 3A 00");
}

TEST(MessageBodyTest, ContentChangedAfterItWasAddedKeepsItsWireCopy) {
  auto content = textContent("before");
  // Moving the unique_ptr hands over ownership but leaves the object where it is, so this pointer
  // stays usable for as long as the body keeps the content.
  MessageBodyContent* added = content.get();
  MessageBody body(pb::MessageBody::CHAT, JID("a"), JID("b"), std::move(content));
  // The body took the content's wire form when it was added. A later change to the node doesn't
  // reach serialize(), so contents must be complete before they are added.
  added->setText("after");
  MessageBody reread;
  ASSERT_TRUE(reread.parse(body.serialize()));
  EXPECT_EQ(reread.contents().at(0)->text(), "before");
}

TEST(MessageBodyTest, ParseBuildsNodesInWireOrder) {
  MessageBody sent(pb::MessageBody::GROUPCHAT, JID("a"), JID("g"), textContent("one"));
  sent.addContent(textContent("two"));
  // Key and value both carry the index, so exts()[2] must be "k2" with value 2; a swapped order
  // would show in either.
  for (int i = 0; i < 3; ++i) sent.addExt(std::make_unique<KeyValue>("k" + std::to_string(i), i));
  MessageBody received;
  ASSERT_TRUE(received.parse(sent.serialize()));
  EXPECT_EQ(received.type(), pb::MessageBody::GROUPCHAT);
  ASSERT_EQ(received.contents().size(), 2u);
  EXPECT_EQ(received.contents()[1]->text(), "two");
  ASSERT_EQ(received.exts().size(), 3u);
  EXPECT_EQ(received.exts()[2]->key(), "k2");
  EXPECT_EQ(received.exts()[2]->intValue(), 2);

  MessageBody garbage;
  // The content announces 9 bytes but only one follows. Parsing fails and must leave no half-built
  // nodes behind.
  EXPECT_FALSE(garbage.parse(bytes("22 09 08")));
  EXPECT_TRUE(garbage.contents().empty());
  EXPECT_TRUE(garbage.exts().empty());
}

TEST(MessageBodyTest, UnknownEnumerationValuesReadAsAbsent) {
  MessageBody body;
  // Chat type 9 and content type 7 aren't in the enumerations. Each reads as -1 and is left out of
  // the debug text, but the content itself still counts as an entry.
  ASSERT_TRUE(body.parse(bytes("08 09 22 02 08 07")));
  EXPECT_EQ(body.type(), -1);
  ASSERT_EQ(body.contents().size(), 1u);
  EXPECT_EQ(body.contents()[0]->type(), -1);
  EXPECT_EQ(body.toString(), "{ contents : [ {  } ] }");
}

TEST(MessageTest, ReceivedChatItemsCarryTheirBody) {
  MessageBody sent(pb::MessageBody::CHATROOM, JID("a"), JID("room"), textContent("hi"));
  Message withBody(wireMeta(pb::Meta::CHAT, sent.serialize()));
  ASSERT_NE(withBody.body(), nullptr);
  EXPECT_EQ(withBody.body()->contents()[0]->text(), "hi");

  // An empty payload is a valid protobuf message without fields, so there is a body and its type
  // is absent. Callers must check type() as well as the pointer.
  Message emptyPayload(wireMeta(pb::Meta::CHAT, ""));
  ASSERT_NE(emptyPayload.body(), nullptr);
  EXPECT_EQ(emptyPayload.body()->type(), -1);

  // Two ways to end up without a body: a payload cut short, and a sound chat payload in an item of
  // another namespace.
  EXPECT_EQ(Message(wireMeta(pb::Meta::CHAT, bytes("12 09"))).body(), nullptr);
  EXPECT_EQ(Message(wireMeta(pb::Meta::MUC, sent.serialize())).body(), nullptr);
}

TEST(MessageTest, SendingItemTakesTheGivenIdAndTheBodyBytes) {
  Message message(JID("bob"), nullptr, 42);
  EXPECT_EQ(message.id(), 42u);
  EXPECT_FALSE(message.pb().has_payload());
  auto body = std::make_unique<MessageBody>(pb::MessageBody::CHAT, JID("a"), JID("bob"),
                                            textContent("hi"));
  // Taken before the move, because afterwards body is null.
  std::string bodyBytes = body->serialize();
  message.setBody(std::move(body));
  // The item is its id, the receiver, the namespace and the payload. 0x16 is the payload's length,
  // 22 bytes: 2 for the chat type, 5 for the sender, 7 for the receiver and 8 for the content.
  EXPECT_EQ(hex(message.pb().SerializeAsString()),
            "08 2A 1A 05 12 03 62 6F 62 28 01 32 16 " + hex(bodyBytes));
  EXPECT_EQ(message.toString(),
            "{ id : 42, to : bob, ns : CHAT, payload : { chattype : CHAT, from : a, to : bob, "
            "contents : [ { contenttype : TEXT, text : <masked> 2 bytes } ] } }");

  message.body()->addContent(textContent("more"));
  // The item's payload is a serialised copy of the body. After a change made through body(),
  // refreshPayload() writes it again, and the reread body has both contents.
  message.refreshPayload();
  MessageBody reread;
  ASSERT_TRUE(reread.parse(message.payload()));
  EXPECT_EQ(reread.contents().size(), 2u);

  // Taking the body away also clears the payload field, so the item doesn't send an empty or old
  // one.
  message.setBody(nullptr);
  EXPECT_EQ(message.body(), nullptr);
  EXPECT_FALSE(message.pb().has_payload());

  // Id 0 asks the item to draw its own id. The low byte of a drawn id is at least 0xF0.
  Message generated(JID("bob"), nullptr, 0);
  EXPECT_GE(generated.id() & 0xFF, 0xF0u);
}

// Fills a chat body (built or only measured) with one case's items.
struct BodyCase {
  const char* name;
  int chatType;
  JID from;
  JID to;
  // Two functions, because the real body and the meter are separate types with calls of the same
  // names.
  std::function<void(MessageBody&)> fillBody;
  std::function<void(MessageBodyMeter&)> fillMeter;
};

// The same items for both kinds of body.
template <typename Fill>
BodyCase bodyCase(const char* name, int chatType, JID from, JID to, Fill fill) {
  // The generic lambda is copied into both members and is instantiated once for each body type.
  // Each run creates its own contents, which it has to, as ownership passes to the body.
  return {name, chatType, std::move(from), std::move(to), fill, fill};
}

std::vector<BodyCase> bodyCases() {
  const auto texts = [](auto& body) {
    // Lengths at each side of a varint's step, for the text and the content.
    for (size_t length : std::initializer_list<size_t>{0, 1, 121, 122, 127, 128, 16377, 16378, 16383, 16384}) {
      // A varint carries 7 bits a byte, so a length prefix grows at 128 and again at 16384. Type,
      // tag and prefix add to the text: 122 bytes of text make a content of 126, and 16378 make
      // 16383, the last length that fits in two bytes. The content's own prefix thus grows at a
      // shorter text than the text's prefix does.
      body.addContent(textContent(std::string(length, 't')));
    }
  };
  const auto numbers = [](auto& body) {
    body.addExt(std::make_unique<KeyValue>("bool", true));
    body.addExt(std::make_unique<KeyValue>("int", std::numeric_limits<int32_t>::min()));
    // Negative numbers deserve their own cases: protobuf's int32 and int64 extend the sign and
    // write ten bytes, however small the number is. The braces with a type choose the KeyValue
    // constructor, so the same digits can be stored as different kinds.
    body.addExt(std::make_unique<KeyValue>("negative", int32_t{-1}));
    body.addExt(std::make_unique<KeyValue>("uint", std::numeric_limits<uint32_t>::max()));
    body.addExt(std::make_unique<KeyValue>("int64", std::numeric_limits<int64_t>::min()));
    body.addExt(std::make_unique<KeyValue>("zero", int64_t{0}));
    body.addExt(std::make_unique<KeyValue>("float", 0.5f));
    body.addExt(std::make_unique<KeyValue>("double", 0.25));
    // An empty key together with a value whose length already needs a two-byte prefix.
    body.addExt(std::make_unique<KeyValue>("", std::string(200, 's')));
    auto json = std::make_unique<KeyValue>("json", "{\"a\":1}");
    // The type is changed after construction, so the size must follow the value's final type.
    json->setType(pb::KeyValue::JSON_STRING);
    body.addExt(std::move(json));
    // Null goes to the body and to the meter alike, and their totals must still agree.
    body.addExt(nullptr);
  };
  // Contents that mix strings, numbers, sizes and nested parameters. The address of 300 bytes
  // pushes its own length, and that of the content around it, into two bytes.
  const auto everyContent = [](auto& body) {
    auto image = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::IMAGE);
    image->setDisplayName("a.jpg");
    image->setRemotePath("http://h/chatfiles/1");
    image->setSecretKey("secret");
    image->setFileLength(123456);
    image->setSize({640, 480});
    image->setThumbnailSize({64, 48});
    image->setThumbnailDisplayName("thumb");
    body.addContent(std::move(image));
    auto video = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::VIDEO);
    // A negative duration, to check that the meter sizes the number as protobuf writes it.
    video->setDuration(-3);
    video->setThumbnailRemotePath("http://h/chatfiles/2");
    video->setThumbnailSecretKey("k");
    body.addContent(std::move(video));
    auto location = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::LOCATION);
    location->setLatitude(-33.9);
    location->setLongitude(151.2);
    location->setAddress(std::string(300, 'a'));
    body.addContent(std::move(location));
    // Voice and file contents with nothing but their type, the smallest content there is in this
    // case.
    body.addContent(std::make_unique<MessageBodyContent>(pb::MessageBody_Content::VOICE));
    body.addContent(std::make_unique<MessageBodyContent>(pb::MessageBody_Content::FILE));
    auto command = std::make_unique<MessageBodyContent>(pb::MessageBody_Content::COMMAND);
    command->setAction("refresh");
    command->addParam(std::make_unique<KeyValue>("first", "1"));
    command->addParam(std::make_unique<KeyValue>("count", int32_t{-2}));
    body.addContent(std::move(command));
    body.addContent(nullptr);
  };
  // Adds nothing, so the "empty" case measures only the chat type and the two addresses.
  const auto nothing = [](auto&) {};
  return {
      bodyCase("empty", pb::MessageBody::NORMAL, JID(), JID(), nothing),
      bodyCase("texts", pb::MessageBody::CHAT, JID("alice"), JID("bob"), texts),
      bodyCase("numbers", pb::MessageBody::GROUPCHAT, JID("alice", "org#app", "d", "phone"),
               JID("group", "", "conference.d", ""), numbers),
      bodyCase("every content", pb::MessageBody::CHATROOM, JID("alice"), JID("room"), everyContent),
  };
}

// The meter adds up sizes without building the body, so it has to follow every rule the body
// applies when it stores a field. A new field or a changed rule in one must be made in the other
// too, and a case added to bodyCases() to cover it.
TEST(MessageBodyMeterTest, CountsExactlyTheBytesTheBodySerialisesTo) {
  for (const BodyCase& c : bodyCases()) {
    MessageBody body(c.chatType, c.from, c.to);
    c.fillBody(body);
    MessageBodyMeter meter(c.chatType, c.from, c.to);
    c.fillMeter(meter);
    // The case's name is printed on failure, as the byte counts alone don't tell which case was
    // running.
    EXPECT_EQ(meter.bytes(), body.serialize().size()) << c.name;
  }
}

TEST(MessageTest, ItemBytesAreExactlyTheSerialisedItemsBytes) {
  // 300 bytes, so that the payload's length prefix takes two bytes.
  const std::string payload(300, 'p');
  const uint64_t largest = std::numeric_limits<uint64_t>::max();
  for (const JID& to : {JID("bob"), JID("group", "org#app", "conference.d", "")}) {
    // Ids at the steps of their varint: 127 still takes one byte and 128 two, 1 << 56 takes nine
    // and the largest takes ten.
    for (uint64_t id : {uint64_t{1}, uint64_t{127}, uint64_t{128}, uint64_t{1} << 56, largest}) {
      Message item(to, nullptr, id);
      item.setPayload(payload);
      EXPECT_EQ(Message::itemBytes(to, id, payload.size()), item.pb().ByteSizeLong()) << id;
    }
    // An id still to be drawn is counted as the longest.
    Message drawn(to, nullptr, 0);
    drawn.setPayload(payload);
    Message longest(to, nullptr, largest);
    longest.setPayload(payload);
    // With id 0 the size is that of the largest id, so the result is an upper bound: a drawn id
    // can make the item shorter than counted but not longer.
    EXPECT_EQ(Message::itemBytes(to, 0, payload.size()), longest.pb().ByteSizeLong());
    EXPECT_GE(Message::itemBytes(to, 0, payload.size()), drawn.pb().ByteSizeLong());
  }
}

// --- MUC bodies ---

TEST(MUCBodyTest, WireBytesOfSetOperations) {
  pb::MUCBody join;
  join.set_operation(pb::MUCBody::JOIN);
  EXPECT_EQ(hex(join.SerializeAsString()), "10 02");
  pb::MUCBody create;
  create.set_operation(pb::MUCBody::CREATE);
  // CREATE is 0 and is still written, because the field was set. The empty body below writes
  // nothing, so a receiver can tell "create" from "no operation".
  EXPECT_EQ(hex(create.SerializeAsString()), "10 00");
  EXPECT_EQ(pb::MUCBody().SerializeAsString(), "");
}

TEST(MUCBodyTest, JoinRequestGoldenBytesAndDebugText) {
  // The cast picks the constructor that takes one target; a list of targets can be passed at the
  // same place, so a bare nullptr would not say which is meant. The null target and the empty
  // reason are both left out of the bytes.
  MUCBody join(JID("g1"), pb::MUCBody::JOIN, JID("u1"), static_cast<const JID*>(nullptr), "");
  EXPECT_EQ(hex(join.serialize()), "0A 04 12 02 67 31 10 02 1A 04 12 02 75 31");
  EXPECT_EQ(join.toString(), "{ muc_id : g1, operation : JOIN, from : u1 }");

  JID target("u2");
  // A single space counts as a reason and is sent ("32 01 20"); only the empty string is dropped.
  MUCBody invite(JID("g1"), pb::MUCBody::INVITE_DECLINE, JID("u1"), &target, " ");
  EXPECT_EQ(hex(invite.serialize()),
            "0A 04 12 02 67 31 10 09 1A 04 12 02 75 31 22 04 12 02 75 32 32 01 20");
  EXPECT_EQ(invite.toString(),
            "{ muc_id : g1, operation : NVITE_DECLINE, from : u1, tos : [ u2 ], reason : <masked> 1 bytes }");
}

TEST(MUCBodyTest, CreateRequestWithTargetsAndSetting) {
  MUCBody::Setting setting;
  setting.setName("n");
  setting.setType(2);
  // Below the minimum, so it is stored as 1; the bytes ("20 01") and the debug text both show the
  // stored value.
  setting.setMaxUsers(0);
  setting.setOwner("o");
  std::vector<JID> tos = {JID("a"), JID("b")};
  MUCBody create(JID("g1"), pb::MUCBody::CREATE, JID("u1"), &tos, "r", &setting);
  // Targets, setting and reason follow each other by field number. The setting is a nested message
  // of 10 bytes ("2A 0A"), and each target is an entry of its own, in the order of the list.
  EXPECT_EQ(hex(create.serialize()),
            "0A 04 12 02 67 31 10 00 1A 04 12 02 75 31 22 03 12 01 61 22 03 12 01 62 "
            "2A 0A 0A 01 6E 18 02 20 01 2A 01 6F 32 01 72");
  EXPECT_EQ(create.toString(),
            "{ muc_id : g1, operation : CREATE, from : u1, tos : [ a, b ], setting : { name : <masked> 1 bytes, "
            "muc_type : 2, max_users : 1, owner : o }, reason : <masked> 1 bytes }");
  ASSERT_EQ(create.tos().size(), 2u);
  EXPECT_EQ(create.tos()[1].name(), "b");
}

TEST(MUCBodyTest, MaxUsersBelowOneIsStoredAsOne) {
  // The first number is what the caller gives and the second what is stored. Zero and negative
  // values are raised to 1, and a value in range passes unchanged.
  const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {200, 200}};
  for (auto [given, stored] : cases) {
    MUCBody::Setting setting;
    setting.setMaxUsers(given);
    EXPECT_EQ(setting.pb().max_users(), stored);
  }
}

TEST(MUCBodyTest, ParsedEventsExposeTargetsStatusAndUnknownOperations) {
  MUCBody event;
  ASSERT_TRUE(event.parse(bytes("0A 04 12 02 67 31 10 02 1A 04 12 02 75 31 "
                                "22 03 12 01 61 22 03 12 01 62 22 03 12 01 63 38 01 42 02 08 03")));
  EXPECT_EQ(event.operation(), pb::MUCBody::JOIN);
  EXPECT_EQ(event.mucId().name(), "g1");
  EXPECT_EQ(event.from().name(), "u1");
  EXPECT_TRUE(event.isChatroom());
  ASSERT_EQ(event.tos().size(), 3u);
  EXPECT_EQ(event.tos()[2].name(), "c");
  // status() is a pointer that can be null, so it is checked before it is used.
  ASSERT_NE(event.status(), nullptr);
  EXPECT_EQ(event.status()->errorCode(), 3);
  EXPECT_EQ(event.toString(),
            "{ muc_id : g1, operation : JOIN, from : u1, tos : [ a, b, c ], is_chatroom : true, "
            "status : { error_code : 3 } }");

  MUCBody unknown;
  // Operation 0x19, or 25, isn't in the enumeration. It reads as -1 and is missing from the text,
  // yet protobuf keeps it among the unknown fields. Serialising therefore writes it again, after
  // the known fields, although it came first.
  ASSERT_TRUE(unknown.parse(bytes("10 19 0A 04 12 02 67 31")));
  EXPECT_EQ(unknown.operation(), -1);
  EXPECT_EQ(unknown.toString(), "{ muc_id : g1 }");
  EXPECT_EQ(hex(unknown.serialize()), "0A 04 12 02 67 31 10 19");

  MUCBody noCode;
  // Here the status is present but empty: the node exists and its code reads -1, so a non-null
  // status() doesn't promise a code.
  ASSERT_TRUE(noCode.parse(bytes("42 00")));
  EXPECT_EQ(noCode.status()->errorCode(), -1);
  EXPECT_FALSE(MUCBody().parse(bytes("0A 07")));
}

TEST(MUCMetaTest, BodyOnlyForMucItems) {
  MUCBody join(JID("g1"), pb::MUCBody::JOIN, JID("u1"), static_cast<const JID*>(nullptr), "");
  MUCMeta received(wireMeta(pb::Meta::MUC, join.serialize()));
  ASSERT_NE(received.body(), nullptr);
  EXPECT_EQ(received.payloadText(), "{ muc_id : g1, operation : JOIN, from : u1 }");

  // The payload is a sound MUC body, but the namespace decides. Without a body the payload text is
  // empty too.
  MUCMeta roster(wireMeta(pb::Meta::ROSTER, join.serialize()));
  EXPECT_EQ(roster.body(), nullptr);
  EXPECT_EQ(roster.payloadText(), "");
  EXPECT_EQ(MUCMeta(wireMeta(pb::Meta::MUC, bytes("0A 07"))).body(), nullptr);

  auto body = std::make_unique<MUCBody>(JID("g1"), pb::MUCBody::LEAVE, JID("u1"),
                                        static_cast<const JID*>(nullptr), "");
  std::string bodyBytes = body->serialize();
  // An address with only a domain reads "@d". The namespace is set by MUCMeta itself; the caller
  // doesn't pass one.
  MUCMeta sending(JID("", "", "d", ""), std::move(body));
  EXPECT_EQ(sending.ns(), pb::Meta::MUC);
  EXPECT_EQ(sending.to().full(), "@d");
  EXPECT_EQ(sending.payload(), bodyBytes);
}

// --- roster bodies ---

TEST(RosterBodyTest, RequestCarriesEmptyReasonAndFalseDirection) {
  auto body = std::make_unique<RosterBody>();
  body->setOperation(pb::RosterBody::ADD);
  // The empty reason and the false flag are sent ("2A 00" and "38 00"), unlike the empty reason of
  // a MUC body, which is dropped.
  body->setReason("");
  body->setBiDirection(false);
  // No targets are given. The request then goes to the default chat domain with no user name, and
  // no sender is filled in.
  RosterMeta request({}, std::move(body));
  EXPECT_EQ(hex(request.payload()), "08 02 2A 00 38 00");
  EXPECT_EQ(request.ns(), pb::Meta::ROSTER);
  EXPECT_EQ(request.to().full(), "@" + std::string(kDefaultChatDomain));
  EXPECT_FALSE(request.pb().has_from());
}

TEST(RosterBodyTest, TargetsKeepTheCallersOrderAndShowInDebugText) {
  auto body = std::make_unique<RosterBody>();
  body->setOperation(pb::RosterBody::ADD);
  body->setReason("hi");
  body->setBiDirection(false);
  RosterMeta one({JID("u2")}, std::move(body));
  // The list passed to RosterMeta ends up in the body as tos, although the body was built without
  // any targets.
  EXPECT_EQ(one.payloadText(), "{ operation : ADD, tos : [ u2 ], reason : <masked> 2 bytes, bi_direction : 0 }");

  auto two = std::make_unique<RosterBody>();
  two->setOperation(pb::RosterBody::BAN);
  two->setBiDirection(true);
  RosterMeta request({JID("x"), JID("y")}, std::move(two));
  RosterBody reread;
  // The targets are read back from the payload, which shows that they were added before the body
  // was serialised.
  ASSERT_TRUE(reread.parse(request.payload()));
  ASSERT_EQ(reread.tos().size(), 2u);
  EXPECT_EQ(reread.tos()[0].name(), "x");
  EXPECT_EQ(reread.tos()[1].name(), "y");
  EXPECT_EQ(reread.toString(), "{ operation : BAN, tos : [ x, y ], bi_direction : 1 }");
}

TEST(RosterBodyTest, ReceivedEvents) {
  // Filled through the generated class, because it stands for what a server sends and sets fields
  // that the requests above don't use.
  pb::RosterBody wire;
  wire.set_operation(pb::RosterBody::REMOTE_ACCEPT);
  wire.mutable_status()->set_error_code(pb::RosterBody::Status::USER_NOT_EXIST);
  wire.mutable_from()->set_name("u3");
  wire.set_roster_ver("v9");
  RosterMeta event(wireMeta(pb::Meta::ROSTER, wire.SerializeAsString()));
  ASSERT_NE(event.body(), nullptr);
  EXPECT_EQ(event.body()->operation(), pb::RosterBody::REMOTE_ACCEPT);
  EXPECT_EQ(event.body()->status()->errorCode(), 2);
  EXPECT_EQ(event.body()->from().name(), "u3");
  EXPECT_EQ(event.body()->rosterVersion(), "v9");
  EXPECT_EQ(event.payloadText(),
            "{ operation : REMOTE_ACCEPT, status : { error_code : 2 }, from : u3, roster_ver : v9 }");

  RosterMeta noOperation(wireMeta(pb::Meta::ROSTER, ""));
  ASSERT_NE(noOperation.body(), nullptr);
  EXPECT_EQ(noOperation.body()->operation(), -1);
  // No status in the payload gives a null pointer, so status() must be checked before errorCode()
  // is called.
  EXPECT_EQ(noOperation.body()->status(), nullptr);
  // An empty payload would parse as a roster body, so it is the namespace alone that leaves this
  // item without one.
  EXPECT_EQ(RosterMeta(wireMeta(pb::Meta::MUC, "")).body(), nullptr);
  EXPECT_EQ(RosterMeta(wireMeta(pb::Meta::ROSTER, bytes("1A 05"))).body(), nullptr);
}

// --- statistics bodies ---

TEST(StatisticsTest, LoginReportGoldenBytesAndDebugText) {
  auto body = std::make_unique<StatisticsBody>();
  body->setOperation(pb::StatisticsBody::PRESENCE_REPORT);
  body->setImTime(1500);
  body->setChatTime(2300);
  // Varints put the low 7 bits first: 1500 is 11 * 128 + 92, and 92 with the continuation bit is
  // DC, followed by 0B. In the same way 2300 is 17 * 128 + 124, giving FC 11. The operation is 0
  // and is written because it was set.
  EXPECT_EQ(hex(body->serialize()), "08 00 28 DC 0B 30 FC 11");
  EXPECT_EQ(body->toString(), "{ operation : 0, im_time : 1500, chat_time : 2300 }");
  Statistics report(std::move(body));
  EXPECT_EQ(report.ns(), pb::Meta::STATISTIC);
  // A report names no receiver, unlike the MUC and roster items, which are addressed to at least a
  // domain.
  EXPECT_FALSE(report.pb().has_to());
  EXPECT_EQ(hex(report.payload()), "08 00 28 DC 0B 30 FC 11");
  EXPECT_EQ(report.operation(), 0);
}

TEST(StatisticsTest, TimesKeepTheLow32Bits) {
  StatisticsBody body;
  // The setter takes 64 bits but the field holds 32, so 2^32 + 5 is stored as 5. Larger times wrap
  // round; they aren't capped.
  body.setImTime((uint64_t{1} << 32) + 5);
  EXPECT_EQ(body.pb().im_time(), 5u);
}

TEST(StatisticsTest, ReceivedOperations) {
  EXPECT_EQ(Statistics(wireMeta(pb::Meta::STATISTIC, bytes("08 02"))).operation(), 2);
  // No operation, and an item of another namespace, both give -1. That can't be mistaken for
  // PRESENCE_REPORT, which is 0.
  EXPECT_EQ(Statistics(wireMeta(pb::Meta::STATISTIC, "")).operation(), -1);
  EXPECT_EQ(Statistics(wireMeta(pb::Meta::CHAT, bytes("08 02"))).operation(), -1);
  // Parsed in part: the operation read before the break still counts.
  EXPECT_EQ(Statistics(wireMeta(pb::Meta::STATISTIC, bytes("08 01 1A 09"))).operation(), 1);
  // The base item picks the payload's format from its namespace, so the debug text shows the
  // operation without a Statistics object being made.
  EXPECT_EQ(Meta(wireMeta(pb::Meta::STATISTIC, bytes("08 01"))).toString(),
            "{ ns : STATISTIC, payload : { operation : 1 } }");
}

}  // namespace
}  // namespace velquo::protocol
