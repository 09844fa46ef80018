/*
 * Pins the JSON text in which a message and its bodies are stored, and how tolerant the reader is.
 * toJson(true) writes the fields that matter only on this device as well, toJson(false) leaves
 * them out, and fromJson reads both forms. The golden texts are compared character by character,
 * so key order and number format are part of the contract. The later tests feed the reader odd or
 * broken input and check whether it rejects, skips or falls back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "StoreFixture.h"
#include "engine/store/VQMessage.h"
#include "tests/support/TemporaryFolder.h"

namespace velquo {
namespace {

std::string wrap(const std::string& body) {
  return R"({"from":"a","to":"b","bodies":[)" + body + "]}";
}

// Every body kind, written with local fields, in the exact stored form.
const char* const kGoldenBodies[] = {
    R"({"type":"txt","msg":"hi \"q\" \\ 中"})",
    R"({"type":"cmd","action":"vq_print_user"})",
    R"({"type":"loc","addr":"West Lake","lat":30.5,"lng":120.0})",
    R"({"type":"file","url":"http://h/f","filename":"f.txt","secret":"s","file_length":12,)"
    R"("localPath":"/l/f.txt","attachmentDownloadStatus":1})",
    R"({"type":"audio","url":"u","filename":"v.amr","length":3,"file_length":100,)"
    R"("localPath":"/l/v.amr","attachmentDownloadStatus":3})",
    R"({"type":"img","url":"u","filename":"i.jpg","secret":"s","size":{"width":640.0,)"
    R"("height":480.0},"file_length":2048,"localPath":"/l/i.jpg","attachmentDownloadStatus":2,)"
    R"("thumb":"tu","thumb_secret":"ts","thumbFilename":"t.jpg","thumbFileLength":64,)"
    R"("thumbSize":{"thumbWidth":64.0,"thumbHeight":48.0},"thumbLocalPath":"/l/t.jpg",)"
    R"("thumbnailDownloadStatus":0})",
    R"({"type":"video","url":"u","filename":"v.mp4","size":{"width":320.0,"height":240.0},)"
    R"("length":9,"file_length":4096,"localPath":"/l/v.mp4","attachmentDownloadStatus":3,)"
    R"("thumb":"","thumbLocalPath":"","thumbnailDownloadStatus":3})",
};

TEST(MessageJsonTest, EveryBodyKindReadsAndWritesItsGoldenForm) {
  for (const char* body : kGoldenBodies) {
    auto message = VQMessage::fromJson(wrap(body));
    ASSERT_TRUE(message) << body;
    // Reading and writing must give back the same text, down to the decimal point in 120.0 and the
    // unescaped non-ASCII character.
    EXPECT_EQ(message->toJson(true), wrap(body));
  }
}

TEST(MessageJsonTest, BuiltBodiesWriteTheGoldenForm) {
  auto image = std::make_shared<VQImageMessageBody>();
  image->setRemotePath("u");
  image->setDisplayName("i.jpg");
  image->setSecretKey("s");
  image->setSize({640, 480});
  image->setFileLength(2048);
  image->setLocalPath("/l/i.jpg");
  // The golden text has 2 for this status and 0 for DOWNLOADING below; renumbering the enum would
  // change the meaning of messages already stored.
  image->setDownloadStatus(VQDownloadStatus::FAILED);
  image->setThumbnailRemotePath("tu");
  image->setThumbnailSecretKey("ts");
  image->setThumbnailDisplayName("t.jpg");
  image->setThumbnailFileLength(64);
  image->setThumbnailSize({64, 48});
  image->setThumbnailLocalPath("/l/t.jpg");
  image->setThumbnailDownloadStatus(VQDownloadStatus::DOWNLOADING);
  auto message = VQMessage::createSendMessage("a", "b", image, VQChatType::SINGLE);
  // The golden bodies are picked by position, here 5 for the image, so a new kind belongs at the
  // end of the array.
  EXPECT_EQ(message->toJson(true), wrap(kGoldenBodies[5]));

  message->clearBodies();
  message->addBody(std::make_shared<VQLocationMessageBody>(30.5, 120, "West Lake"));
  message->addBody(std::make_shared<VQCmdMessageBody>("vq_print_user"));
  // Bodies are written in the order they were added: location, then command. Neither kind has
  // local fields, so the form without them equals the golden one.
  EXPECT_EQ(message->toJson(false), wrap(std::string(kGoldenBodies[2]) + "," + kGoldenBodies[1]));
}

TEST(MessageJsonTest, NonFiniteCoordinatesStillStoreAndLoad) {
  auto location = std::make_shared<VQLocationMessageBody>(NAN, INFINITY, "nowhere");
  auto message = VQMessage::createSendMessage("a", "b", location, VQChatType::SINGLE);
  const std::string text = message->toJson(true);
  // NaN and Infinity are not valid JSON, yet the writer emits them and the reader has to accept
  // them. Otherwise such a message could be stored but never loaded again.
  EXPECT_EQ(text, wrap(R"({"type":"loc","addr":"nowhere","lat":NaN,"lng":Infinity})"));
  auto read = VQMessage::fromJson(text);
  ASSERT_TRUE(read);
  auto& body = static_cast<VQLocationMessageBody&>(*read->bodies()[0]);
  // NaN does not compare equal even to itself, so an equality check would fail here.
  EXPECT_TRUE(std::isnan(body.latitude()));
  EXPECT_EQ(body.address(), "nowhere");
}

TEST(MessageJsonTest, WithoutLocalFieldsOnlyTheSharedKeysAreWritten) {
  // Of the file body, localPath and attachmentDownloadStatus are dropped; the secret is shared and
  // stays.
  auto message = VQMessage::fromJson(wrap(kGoldenBodies[3]));
  EXPECT_EQ(message->toJson(false),
            wrap(R"({"type":"file","url":"http://h/f","filename":"f.txt","secret":"s",)"
                 R"("file_length":12})"));
}

TEST(MessageJsonTest, ExtensionAttributesOfEveryTypeRoundTrip) {
  VQMessage message("m", VQChatType::SINGLE);
  message.setFrom("a");
  message.setTo("b");
  // The attributes are set in reverse order of their names, while the golden text lists them
  // sorted by name.
  message.setAttribute("u", 3000000000u);
  message.setAttribute("s", "x");
  message.setAttribute("l", static_cast<int64_t>(-3000000000LL));
  // Stored as an escaped string with an IsJsonString marker in the same object; without the marker
  // it would read back as plain text.
  message.setAttribute("j", VQJsonString(R"({"k":1})"));
  message.setAttribute("i", -5);
  message.setAttribute("f", 1.5f);
  message.setAttribute("d", 2.25);
  message.setAttribute("b", true);
  const std::string golden =
      R"({"from":"a","to":"b","bodies":[],"ext":[{"b":true},{"d":2.25},{"f":1.5},{"i":-5},)"
      R"({"j":"{\"k\":1}","IsJsonString":true},{"l":-3000000000},{"s":"x"},{"u":3000000000}]})";
  EXPECT_EQ(message.toJson(true), golden);

  auto read = VQMessage::fromJson(golden);
  ASSERT_TRUE(read);
  const auto ext = read->ext();
  // Numbers get their type from the text: -5 reads as 5, 3000000000, too large for a signed 32-bit
  // integer, as 6, and -3000000000 as 7. The float and the double both read as 10, since 1.5 does
  // not tell which one it was.
  const std::pair<const char*, int> types[] = {{"b", 0},  {"d", 10}, {"f", 10}, {"i", 5},
                                               {"j", 13}, {"l", 7},  {"s", 11}, {"u", 6}};
  ASSERT_EQ(ext.size(), 8u);
  for (const auto& [name, type] : types) EXPECT_EQ(ext.at(name)->type(), type) << name;
  EXPECT_TRUE(ext.at("j")->isJsonString());
  EXPECT_EQ(read->toJson(true), golden);
}

TEST(MessageJsonTest, ReaderToleratesOddExtensionForms) {
  // "ext" may be an array or an object. The IsJsonString marker is consumed when it stands beside
  // another key and is an attribute only when alone; even a false marker makes the string type 13.
  // Nested values become compact JSON text. The largest unsigned 64-bit number,
  // 18446744073709551615, is dropped, while the next one no longer fits an integer and reads as
  // type 10. Of two equal names the later wins.
  struct Case {
    const char* ext;
    const char* name;
    int type;          // -1: no attribute of that name
    const char* text;  // null: not compared
  } cases[] = {
      {R"([{"k":5,"IsJsonString":true}])", "k", 5, "5"},
      {R"([{"k":5,"IsJsonString":true}])", "IsJsonString", -1, ""},
      {R"({"IsJsonString":true})", "IsJsonString", 0, "1"},
      {R"({"o":{"a": [1, 2]}})", "o", 13, R"({"a":[1,2]})"},
      {R"([{"n":null}])", "n", 13, "null"},
      {R"([{"s":"{}","IsJsonString":false}])", "s", 13, "{}"},
      {R"({"s":"plain"})", "s", 11, "plain"},
      {R"([{"big":18446744073709551615}])", "big", -1, ""},
      {R"([{"huge":18446744073709551616}])", "huge", 10, nullptr},
      {R"([{"x":1},{"x":"later"}])", "x", 11, "later"},
      {R"("text")", "text", -1, ""},
  };
  for (const auto& c : cases) {
    auto message = VQMessage::fromJson(R"({"bodies":[],"ext":)" + std::string(c.ext) + "}");
    ASSERT_TRUE(message) << c.ext;
    const auto ext = message->ext();
    auto it = ext.find(c.name);
    if (c.type < 0) {
      EXPECT_EQ(it, ext.end()) << c.ext;
      // `it` is the end iterator here and must not reach the dereferences below.
      continue;
    }
    ASSERT_NE(it, ext.end()) << c.ext;
    EXPECT_EQ(it->second->type(), c.type) << c.ext;
    if (c.text) {
      EXPECT_EQ(it->second->stringValue(), c.text) << c.ext;
    }
  }
}

TEST(MessageJsonTest, ReaderRejectsTextsWithoutAMessage) {
  // An object without "bodies" is rejected as well, so that key is what makes a text a message.
  for (const char* text : {"", "not json", "[]", R"({"from":"a"})", R"({"bodies":)"}) {
    EXPECT_FALSE(VQMessage::fromJson(text)) << text;
  }
  // "bodies" is present but not an array: the message is accepted with no bodies, and the number
  // in "to" reads as an empty string.
  auto noSender = VQMessage::fromJson(R"({"bodies":{"type":"txt"},"to":7})");
  ASSERT_TRUE(noSender);
  EXPECT_EQ(noSender->from(), "");
  EXPECT_EQ(noSender->to(), "");
  EXPECT_TRUE(noSender->bodies().empty());
  // The JSON carries neither the id nor the chat type, so both have their defaults until the
  // caller sets them.
  EXPECT_EQ(noSender->msgId(), "");
  EXPECT_EQ(noSender->chatType(), VQChatType::SINGLE);
}

TEST(MessageJsonTest, BodiesAreReadInOrderAndOddOnesSkippedOrDefaulted) {
  auto message = VQMessage::fromJson(
      wrap(R"({"type":"foo","msg":"hi"},{"msg":"no type"},7,{"type":"cmd","action":"go"},)"
           R"({"type":"txt","msg":5})"));
  ASSERT_TRUE(message);
  auto bodies = message->bodies();
  // Five entries give three bodies: the unknown type "foo" is read as text, while the object
  // without a type and the bare 7 are skipped. The casts below rely on this order.
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(static_cast<VQTextMessageBody&>(*bodies[0]).text(), "hi");
  auto& command = static_cast<VQCmdMessageBody&>(*bodies[1]);
  EXPECT_EQ(command.action(), "go");
  EXPECT_TRUE(command.params().empty());
  // A msg that is not a string gives an empty text but keeps the body.
  EXPECT_EQ(static_cast<VQTextMessageBody&>(*bodies[2]).text(), "");
}

TEST(MessageJsonTest, BodyFieldsFollowTheirFallbackRules) {
  supporttest::TemporaryFolder dir;
  const std::string local = dir.path() + "/f.bin";
  std::ofstream(local) << "123456789";

  // Returns a copy of the shared pointer, which keeps the body alive after the temporary message
  // is gone. The text passed in must yield a body, since the first one is taken unchecked.
  auto read = [](const std::string& body) { return VQMessage::fromJson(wrap(body))->bodies()[0]; };
  auto image = std::static_pointer_cast<VQImageMessageBody>(
      read(R"({"type":"img","url":"r","secret":"k","size":{"width":1,"height":2.0}})"));
  // An image without thumbnail keys takes over the path and secret of the full picture; the video
  // below gets no such fallback.
  EXPECT_EQ(image->thumbnailRemotePath(), "r");
  EXPECT_EQ(image->thumbnailSecretKey(), "k");
  EXPECT_EQ(image->size(), VQSize(0, 0));  // an integer width is not a size

  auto video = std::static_pointer_cast<VQVideoMessageBody>(read(R"({"type":"video","url":"r"})"));
  EXPECT_EQ(video->thumbnailRemotePath(), "");

  auto location = std::static_pointer_cast<VQLocationMessageBody>(
      read(R"({"type":"loc","addr":"x","lat":30,"lng":120.0})"));
  // One integer coordinate voids the whole position: latitude becomes -999.0 and even the valid
  // address is dropped. This is why the writer has to store 120 as 120.0.
  EXPECT_EQ(location->latitude(), -999.0);
  EXPECT_EQ(location->address(), "");

  auto file = std::static_pointer_cast<VQFileMessageBody>(
      read(R"({"type":"file","attachmentDownloadStatus":1,"file_length":0,"localPath":")" + local +
           R"("})"));
  // A stored length of 0 is replaced by the size of the local file, the 9 bytes written above.
  EXPECT_EQ(file->fileLength(), 9);
  EXPECT_EQ(file->downloadStatus(), VQDownloadStatus::SUCCEEDED);
}

}  // namespace
}  // namespace velquo
