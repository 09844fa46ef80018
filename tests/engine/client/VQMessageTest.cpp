// Interface messages and bodies over engine objects: the extension's typed
// attributes, bodies in both numberings, command parameters, buffered
// attachment files, compression ratios and JPEG compression.
#include <gtest/gtest.h>

#include <string>

#include "engine/client/VQImageUtil.h"
#include "engine/client/VQMessage.h"
#include "engine/client/VQOptions.h"
#include "engine/store/VQMessage.h"
#include "engine/store/VQMessageBody.h"
#include "platform/foundation/FileManager.h"
#include "tests/peers/pictures/HostilePictures.h"
#include "tests/support/TestEnvironment.h"

namespace vqsdk {
namespace {

using foundation::NumberKind;
using foundation::Value;

// Builds a message from alice to bob with the text body "hi" and a null extension. The
// conversation defaults to empty, which the constructor resolves to the recipient, "bob".
std::shared_ptr<VQMessage> textMessage(const std::string& conversation = "") {
  return std::make_shared<VQMessage>(conversation, "alice", "bob", std::make_shared<VQTextMessageBody>("hi"),
                                     Value());
}

// Sends one extension holding every table entry through setExt, then checks it twice: as typed
// attributes on the core message and as the dictionary that ext() rebuilds. A failure therefore
// shows whether the write or the read went wrong.
TEST(VQMessageTest, ExtensionKeepsEachNumberKindAsTheTableGivesIt) {
  // attributeKind is the type number the core attribute must carry, and readKind the number kind
  // after the way back. Narrow integers widen, so int16 -4 returns as Int32. An int8 of 1 is taken
  // for a Bool, while an int8 of 65 stays a number. UINT64_MAX is held as a signed 64-bit value,
  // so its set bits read back as -1.
  const struct {
    const char* key;
    Value given;
    int attributeKind;
    NumberKind readKind;
    Value readValue;
  } cases[] = {
      {"int32", Value(int32_t{3}), 5, NumberKind::Int32, Value(3)},
      {"int16", Value(int16_t{-4}), 5, NumberKind::Int32, Value(-4)},
      {"char1", Value(int8_t{1}), 0, NumberKind::Bool, Value(true)},
      {"char65", Value(int8_t{65}), 5, NumberKind::Int32, Value(65)},
      {"bool", Value(true), 0, NumberKind::Bool, Value(true)},
      {"uint16", Value(uint16_t{7}), 6, NumberKind::UInt32, Value(7)},
      {"int64", Value(int64_t{1} << 40), 7, NumberKind::Int64, Value(int64_t{1} << 40)},
      {"uint64max", Value(UINT64_MAX), 7, NumberKind::Int64, Value(int64_t{-1})},
      {"float", Value(1.5f), 9, NumberKind::Float, Value(1.5)},
      {"double", Value(1.5), 10, NumberKind::Double, Value(1.5)},
  };
  const auto message = textMessage();
  Value ext = Value::makeDictionary();
  for (const auto& entry : cases) ext.setObject(entry.given, entry.key);
  message->setExt(ext);

  // The attributes are fetched from the core message itself, so the kinds checked here are the
  // ones the engine holds, not a copy kept by the interface object.
  const auto attributes = message->getCoreMessage()->ext();
  const Value read = message->ext();
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.key);
    // A missing key has to stop the test here, because at() on the next line would throw.
    ASSERT_TRUE(attributes.count(entry.key));
    EXPECT_EQ(attributes.at(entry.key)->type(), entry.attributeKind);
    EXPECT_EQ(read[entry.key].numberKind(), entry.readKind);
    // Compares the number only. Value(7) is written as a plain int although the uint16 entry reads
    // back as UInt32, which is why the kind has its own check above.
    EXPECT_EQ(read[entry.key], entry.readValue);
  }
}

// One extension mixes a nested dictionary, plain text, binary data and a null. The data entry must
// vanish without disturbing the others, and the rest must come back equal to what was given.
TEST(VQMessageTest, ContainersAndNullTravelAsJsonTextAndDataIsDropped) {
  const auto message = textMessage();
  Value user = Value::makeDictionary();
  user.setObject("7", "extUserInfoUid");
  // An array inside the nested dictionary, with mixed element kinds, makes the round trip cover
  // more than one level.
  user.setObject(Value(Value::Array{Value(1), Value("two")}), "list");
  Value ext = Value::makeDictionary();
  ext.setObject(user, "extMsgUserInfo");
  ext.setObject("hello", "text");
  ext.setObject(foundation::Data{1, 2}, "data");
  // The null is placed straight into the underlying map, so the key is present with a null value
  // when setExt walks the dictionary.
  ext.mutableDictionary()->emplace("null", Value());
  message->setExt(ext);

  const auto attributes = message->getCoreMessage()->ext();
  // 13 is the attribute type expected for a container, distinct from the numeric types in the
  // table of the previous test.
  EXPECT_EQ(attributes.at("extMsgUserInfo")->type(), 13);
  // In the core a null is the four-letter text "null". The reads below show that it turns back
  // into a real null rather than staying a string.
  EXPECT_EQ(attributes.at("null")->stringValue(), "null");
  EXPECT_FALSE(attributes.count("data"));
  const Value read = message->ext();
  EXPECT_EQ(read["extMsgUserInfo"], user);
  EXPECT_EQ(read["text"], Value("hello"));
  // Presence is checked apart from the value, so that a dropped key cannot pass for a null one.
  EXPECT_TRUE(read.containsKey("null"));
  EXPECT_TRUE(read["null"].isNull());
}

// Setting an extension replaces the old one rather than merging into it, so an empty dictionary
// clears the core's attributes. Reading then gives null, not an empty dictionary.
TEST(VQMessageTest, EmptyExtensionRemovesEveryAttribute) {
  const auto message = textMessage();
  Value ext = Value::makeDictionary();
  ext.setObject(3, "extMsgType");
  message->setExt(ext);
  // Proves that the first extension arrived; without it the null expected below would also hold
  // for a setter that does nothing.
  EXPECT_TRUE(message->ext().isDictionary());
  message->setExt(Value::makeDictionary());
  EXPECT_TRUE(message->ext().isNull());
  EXPECT_TRUE(message->getCoreMessage()->ext().empty());
}

// Covers three ways a message gets its body: given to the constructor, wrapped from an existing
// core message, and set later. It also pins the values a newly built outgoing message starts with.
TEST(VQMessageTest, NewMessageDefaultsAndBodiesInBothNumberings) {
  const auto message = textMessage();
  // No conversation was given, so the message falls under its recipient.
  EXPECT_EQ(message->conversationId(), "bob");
  EXPECT_EQ(message->chatType(), VQChatTypeChat);
  EXPECT_EQ(message->status(), VQMessageStatusPending);
  EXPECT_EQ(message->direction(), VQMessageDirectionSend);
  EXPECT_TRUE(message->isRead());
  EXPECT_FALSE(message->messageId().empty());
  // Changing the recipient must leave the sender alone.
  message->setTo("carol");
  EXPECT_EQ(message->from(), "alice");
  EXPECT_EQ(textMessage("room1")->conversationId(), "room1");

  // A null body is allowed: the message reports no body, and the core message gets no empty entry
  // in its list.
  const auto empty = std::make_shared<VQMessage>("", "alice", "bob", nullptr, Value());
  EXPECT_EQ(empty->body(), nullptr);
  EXPECT_TRUE(empty->getCoreMessage()->bodies().empty());

  // Starts from the engine's side: the wrapper has to build the matching interface body from the
  // core body it finds.
  const auto core = velquo::VQMessage::createSendMessage("a", "b", std::make_shared<velquo::VQImageMessageBody>(), 2);
  const VQMessage wrapped(core);
  ASSERT_TRUE(wrapped.body());
  // The interface and the core each have their own enumeration of body types, so the same image
  // body is checked once in each.
  EXPECT_EQ(wrapped.body()->type(), VQMessageBodyTypeImage);
  EXPECT_EQ(wrapped.body()->getCoreBody()->type(), velquo::VQMessageBodyType::IMAGE);

  const auto location = std::make_shared<VQLocationMessageBody>(1.5, 2.5, "here");
  // The wrapper shares the core message instead of copying it, so clearing through it empties core
  // as well. The holder made next therefore starts without a body, and setBody has to account for
  // the single entry counted below.
  wrapped.getCoreMessage()->clearBodies();
  VQMessage holder(core);
  holder.setBody(location);
  ASSERT_EQ(core->bodies().size(), 1u);
  // Compares pointers: the core message must hold the very body object the interface body wraps,
  // so later changes to either are seen by both.
  EXPECT_EQ(core->bodies().front(), location->getCoreBody());
}

// Parameters survive only as pairs of text key and text value inside dictionaries. From [{k: "v",
// n: 5}, "loose"] the number pair and the loose string are dropped, leaving [{k: "v"}].
TEST(VQMessageBodyTest, CommandParamsKeepOnlyTextPairs) {
  VQCmdMessageBody body("action");
  Value pairs = Value::makeDictionary();
  pairs.setObject("v", "k");
  pairs.setObject(5, "n");
  body.setParams(Value(Value::Array{pairs, Value("loose")}));
  Value expected = Value::makeDictionary();
  expected.setObject("v", "k");
  EXPECT_EQ(body.params(), Value(Value::Array{expected}));
  // An empty list reads back as null, not as an empty array.
  body.setParams(Value::makeArray());
  EXPECT_TRUE(body.params().isNull());
}

// Ratios inside the range are kept, as 0.3 is. Too large a value is capped, 1.7 giving 1.0, while
// a negative one gives the default 0.6 rather than the nearest bound.
TEST(VQMessageBodyTest, CompressRatioFallsBackOutsideItsRange) {
  const struct {
    double given;
    double read;
  } cases[] = {{0, 0.6}, {1.7, 1.0}, {-2, 0.6}, {0.3, 0.3}};
  for (const auto& entry : cases) {
    VQImageMessageBody body("", "");
    // A given value of 0 marks the row where the setter is never called, so that row checks the
    // default of a new body.
    if (entry.given != 0) body.setCompressRatio(entry.given);
    EXPECT_DOUBLE_EQ(body.compressRatio(), entry.read) << entry.given;
  }
}

// Bodies built from bytes write them to the buffer folder and point localPath at the new file. The
// order of the bodies matters, since each name taken affects the names that follow.
TEST(VQMessageBodyTest, DataBodiesWriteNewBufferFiles) {
  supporttest::TestEnvironment environment;
  const std::string buffer = VQOptions::optionsWithAppkey("org#app")->workPath() + "/chatbuffer/";
  // File names begin with the clock's time in milliseconds. The exact paths expected below hold
  // only while the environment's clock stays at this value.
  const auto millis = std::to_string(static_cast<long long>(environment.clock().now() * 1000));

  VQFileMessageBody pdf(foundation::Data{'%', 'P'}, "report.pdf");
  EXPECT_EQ(pdf.localPath(), buffer + millis + ".pdf");
  EXPECT_TRUE(foundation::FileManager::fileExistsAtPath(pdf.localPath()));
  EXPECT_EQ(pdf.displayName(), "report.pdf");
  EXPECT_EQ(pdf.fileLength(), 2);
  // The extension comes from the display name; "noext" has none, so the file is named by the bare
  // milliseconds. That name is still free because the first file ends in ".pdf".
  VQFileMessageBody plain(foundation::Data{1}, "noext");
  EXPECT_EQ(plain.localPath(), buffer + millis);
  // Empty data writes no file and leaves the path empty.
  VQFileMessageBody none(foundation::Data{}, "x.pdf");
  EXPECT_EQ(none.localPath(), "");

  VQImageMessageBody image(foundation::Data{1, 2, 3}, foundation::Data{});
  // The bare millisecond name already belongs to the "noext" body, so the image gets the next free
  // one, with the suffix _2.
  EXPECT_EQ(image.localPath(), buffer + millis + "_2");
  // The thumbnail path is assigned although its data is empty, but no file is written there. A
  // caller cannot take a non-empty thumbnail path as proof that the file exists.
  EXPECT_EQ(image.thumbnailLocalPath(), buffer + "thumb_" + millis);
  EXPECT_FALSE(foundation::FileManager::fileExistsAtPath(image.thumbnailLocalPath()));
}

// A core body may carry an absolute path from an earlier home folder. Wrapping it keeps the part
// from /Documents on and puts the current home in front, so /var/old/Documents/f.bin becomes
// Documents/f.bin under the new home.
TEST(VQMessageBodyTest, StoredPathOfAnotherInstallationIsRelocatedInTheCoreToo) {
  supporttest::TestEnvironment environment;
  VQOptions::optionsWithAppkey("org#app");
  auto core = std::make_shared<velquo::VQFileMessageBody>();
  core->setLocalPath("/var/old/Documents/f.bin");
  VQFileMessageBody body(core);
  EXPECT_EQ(body.localPath(), environment.home() + "/Documents/f.bin");
  // The corrected path is written back to the core body, so the engine and the interface name the
  // same file.
  EXPECT_EQ(core->localPath(), environment.home() + "/Documents/f.bin");
  EXPECT_EQ(body.type(), VQMessageBodyTypeFile);
  EXPECT_EQ(core->type(), velquo::VQMessageBodyType::FILE);
}

TEST(VQImageUtilTest, CompressionScalesByTheRatioAndRefusesOne) {
  supporttest::TestEnvironment environment;
  // Four bytes per pixel, so the buffer must hold 400 * 300 * 4 bytes to match the declared size.
  VQImage image{400, 300, std::vector<uint8_t>(400 * 300 * 4, 200)};
  const std::string path = environment.home() + "/out.jpg";
  velquo::VQSize size{0, 0};
  ASSERT_TRUE(VQImageUtil::compressImage(image, path, 0.6, &size));
  // Both sides are scaled by the ratio: 400 * 0.6 = 240 and 300 * 0.6 = 180.
  EXPECT_EQ(size, velquo::VQSize(240, 180));
  // Decoding the file again checks the picture on disk, not just the size reported through the out
  // parameter.
  const auto written = VQImageUtil::imageWithContentsOfFile(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, 240);
  EXPECT_EQ(written->height, 180);

  // A ratio of 1.0 leaves nothing to scale, so the call returns false and must not leave a file
  // behind.
  EXPECT_FALSE(VQImageUtil::compressImage(image, environment.home() + "/no.jpg", 1.0, &size));
  EXPECT_FALSE(foundation::FileManager::fileExistsAtPath(environment.home() + "/no.jpg"));
  // A target width of less than one pixel yields no image.
  EXPECT_FALSE(VQImageUtil::resizeImage(image, 0.5, 10, true, true));
  // Fitting 400 x 300 into a 100 x 100 box keeps the proportions: the width sets the scale at a
  // quarter, so the height becomes 75, not 100.
  const auto fit = VQImageUtil::resizeImage(image, 100, 100, true, false);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->width, 100);
  EXPECT_EQ(fit->height, 75);
}

// The size a file declares is checked before any pixel is decoded.
TEST(VQImageUtilTest, PicturesPastThePixelLimitAreRefusedWithTheirSize) {
  supporttest::TestEnvironment environment;
  const std::string photo = environment.home() + "/photo.jpg";
  // Half of 400 x 300 gives a 200 x 150 photo, the size on which the first two limits in the table
  // are based.
  ASSERT_TRUE(VQImageUtil::compressImage(VQImage{400, 300, std::vector<uint8_t>(400 * 300 * 4, 90)}, photo, 0.5,
                                         nullptr));
  const std::string huge = environment.home() + "/huge.png";
  // 7500 * 7500 is 56250000 pixels, above the default limit of 48000000.
  const std::string hugeBytes = peers::blankOneBitPng(7500, 7500);
  ASSERT_TRUE(foundation::FileManager::writeAtomically(huge, foundation::Data(hugeBytes.begin(), hugeBytes.end())));
  const std::string junk = environment.home() + "/junk.png";
  // Sixteen equal bytes match none of the accepted picture signatures, so the refusal must name
  // the format and not a size.
  ASSERT_TRUE(foundation::FileManager::writeAtomically(junk, foundation::Data(16, 0x42)));
  // The 15 bytes an earlier decoder took for a PNM picture and read far past.
  const std::string pnm = environment.home() + "/fifteen.pgm";
  const std::string pnmBytes = peers::fifteenBytePnm();
  ASSERT_TRUE(foundation::FileManager::writeAtomically(pnm, foundation::Data(pnmBytes.begin(), pnmBytes.end())));
  const struct {
    // A reference, so the path strings declared above must outlive the table.
    const std::string& path;
    // The limit is inclusive: 200 * 150 = 30000 pixels pass a limit of 30000 and fail one of
    // 29999.
    int64_t maxPixels;
    bool read;
    const char* error;
  } cases[] = {
      {photo, 200 * 150, true, ""},
      {photo, 200 * 150 - 1, false, "picture of 200 x 150 pixels is past the limit of 29999 pixels"},
      {huge, VQImageUtil::kMaxDecodedPixels, false,
       "picture of 7500 x 7500 pixels is past the limit of 48000000 pixels"},
      {junk, VQImageUtil::kMaxDecodedPixels, false, "not a PNG, JPEG or GIF picture"},
      {pnm, VQImageUtil::kMaxDecodedPixels, false, "not a PNG, JPEG or GIF picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " within " + std::to_string(c.maxPixels));
    std::string error;
    const auto image = VQImageUtil::imageWithContentsOfFile(c.path, &error, c.maxPixels);
    EXPECT_EQ(image.has_value(), c.read);
    // The text starts empty for each row, so a successful read must also leave it untouched.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace vqsdk
