// Chat rows: what a model reads from each body kind, and the coloured row
// text of each room message kind as read (the isolates that keep each
// stranger's field apart are drawn, with the rows, in the room's
// strangers' fields test).
#include <gtest/gtest.h>

#include <fstream>

#include "Src/live/session/LiveChatTextCell.h"
#include "Src/live/session/MessageModel.h"
#include "Src/live/session/VelqMacroFile.h"
#include "tests/support/TestEnvironment.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/FieldIsolate.h"

namespace {

using foundation::Value;
using vqsdk::VQMessage;

// Builds messages received from bob in room1, turns them into a MessageModel and checks the fields
// it fills in. For room rows, handelMessageModelAttrBodyWithModel then works on the model, setting
// attrBody and often the nickname from the message's extension, and piecesOf flattens that
// attributed text into comparable text and colour runs. The order is fixed: model first, then its
// row text, then the cell that shows it. The last test needs no model, only a cell inside a view
// that catches its event.
vqsdk::VQMessagePtr received(std::shared_ptr<vqsdk::VQMessageBody> body, const Value& ext = Value()) {
  auto message = std::make_shared<VQMessage>("room1", "bob", "room1", std::move(body), ext);
  message->setDirection(vqsdk::VQMessageDirectionReceive);
  return message;
}

vqsdk::VQMessagePtr textMessage(const std::string& text, const Value& ext) {
  return received(std::make_shared<vqsdk::VQTextMessageBody>(text), ext);
}

Value senderInfo(const std::string& name) {
  Value info = Value::makeDictionary();
  info.setObject("7", extUserInfoUid);
  info.setObject(name, extUserInfoNickName);
  return info;
}

// A null userInfo or detail leaves its key out, which is a different input from an empty
// dictionary; the row cases use both forms.
Value ext(int type, const Value& userInfo, const Value& detail) {
  Value ext = Value::makeDictionary();
  ext.setObject(type, extMsgType);
  ext.setObject(0, extMesIsNoNeedShow);
  if (!userInfo.isNull()) ext.setObject(userInfo, extMsgUserInfo);
  if (!detail.isNull()) ext.setObject(detail, extMsgDetailInfo);
  return ext;
}

// (text, red, green, blue) of each run of a row, attachments as "<image>".
struct Piece {
  std::string text;
  int red, green, blue;
  bool operator==(const Piece&) const = default;
};

// Run ranges count UTF-16 units, so the text is cut as UTF-16 before it becomes UTF-8: U+1F60A
// takes two units there but four bytes in UTF-8. Adding 0.5 rounds each channel, so a component
// that comes back as 231.99 still reads 232.
std::vector<Piece> piecesOf(const uikit::NSAttributedString& row) {
  std::vector<Piece> pieces;
  for (const auto& run : row.runs()) {
    // Attachments are handled first because the code below dereferences the foreground colour,
    // which a run without text need not have. No real colour channel can equal -1.
    if (run.attributes.attachment) {
      pieces.push_back({"<image>", -1, -1, -1});
      continue;
    }
    const auto& color = *run.attributes.foregroundColor;
    const std::u16string part = row.utf16().substr(run.range.location, run.range.length);
    pieces.push_back({uikit::withoutIsolates(foundation::UTF16::toUTF8(part)), static_cast<int>(color.red() * 255 + 0.5),
                      static_cast<int>(color.green() * 255 + 0.5), static_cast<int>(color.blue() * 255 + 0.5)});
  }
  return pieces;
}

class ChatRowTest : public ::testing::Test {
 protected:
  supporttest::TestEnvironment environment_;
};

TEST_F(ChatRowTest, TextModelRestoresEmojiAndStartsUnmeasuredAndHidden) {
  // With no extension the nickname falls back to the sender's id, and the code [(D)] in the text
  // becomes the emoji it stands for.
  MessageModel model(textMessage("[(D)] ok", Value()));
  EXPECT_EQ(model.text, "\U0001F44D ok");
  EXPECT_EQ(model.nickname, "bob");
  EXPECT_FALSE(model.isSender);
  EXPECT_FALSE(model.isNeedShow);
  EXPECT_EQ(model.cellHeight, -1);
  EXPECT_EQ(model.bodyType(), vqsdk::VQMessageBodyTypeText);
}

TEST_F(ChatRowTest, FileSizeTexts) {
  const std::pair<double, std::string> cases[] = {
      {0, "0.000000B"},          {1023, "1023.000000B"},       {1024, "1.00kB"},
      {1048575, "1024.00kB"},    {1048576, "1.00MB"},          {2111832063, "2014.00MB"},
      {2111832064, ""},
  };
  // The unit is chosen before rounding: 1048575 is still below 1024 * 1024, so it is shown in kB,
  // and 1023.999 rounds to 1024.00kB. The upper limit is 2014 * 1048576 = 2111832064 bytes; one
  // byte less rounds to 2014.00MB, while the limit itself gives an empty text.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(MessageModel::fileSizeDescription(bytes), text) << bytes;
  auto body = std::make_shared<vqsdk::VQFileMessageBody>("/nowhere/report.pdf", "report.pdf");
  // Nothing is put at the body's path, so the size text has to come from this stored length.
  body->setFileLength(1024);
  MessageModel model(received(body));
  EXPECT_EQ(model.fileName, "report.pdf");
  EXPECT_EQ(model.fileIconName, "chat_item_file");
  EXPECT_EQ(model.fileSizeDes, "1.00kB");
  EXPECT_TRUE(model.fileLocalPath.empty());
}

TEST_F(ChatRowTest, ImageWithoutThumbnailPathGetsATenthSizedThumbnail) {
  const std::string path = environment_.home() + "/picture.png";
  const auto picture = uikit::UIImage::imageWithColor(10, 20, 30, 255, {200, 100});
  const foundation::Data png = uikit::UIImagePNGRepresentation(*picture);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the model reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  auto body = std::make_shared<vqsdk::VQImageMessageBody>(path, "picture.png");
  // Without a thumbnail path the model has to scale the full picture itself: 200 x 100 becomes 20
  // x 10.
  body->setThumbnailLocalPath("");
  body->setRemotePath("http://pictures/1.png");
  MessageModel model(received(body));
  ASSERT_NE(model.image, nullptr);
  EXPECT_EQ(model.image->size().width, 200);
  ASSERT_NE(model.thumbnailImage, nullptr);
  EXPECT_EQ(model.thumbnailImageSize.width, 20);
  EXPECT_EQ(model.thumbnailImageSize.height, 10);
  EXPECT_EQ(model.fileURLPath, "http://pictures/1.png");
}

TEST_F(ChatRowTest, RowTextOfEachMessageKind) {
  constexpr int kGold[] = {232, 166, 40};
  Value praise = Value::makeDictionary();
  praise.setObject("3", extPraiseInfoPraiseId);
  Value gift = Value::makeDictionary();
  gift.setObject("送了一个飞机", "viewer_text");
  gift.setObject("收到一个飞机", "liver_text");
  struct Case {
    const char* name;
    Value ext;
    std::string text;
    bool isPlayer;
    std::string nickname;
    std::vector<Piece> pieces;
    bool fromRoomAdministrator = true;
  };
  const Piece name{"amy:", kGold[0], kGold[1], kGold[2]};
  const Piece space{" ", kGold[0], kGold[1], kGold[2]};
  // Each model starts with the nickname bob, so the nickname column shows what building the row
  // changed: the name from the sender info, an empty string when there is none, or the system
  // label. An unknown kind leaves bob in place and gives an empty row. An empty name also drops
  // the "name:" piece, and isPlayer picks viewer_text over liver_text for gifts.
  const std::vector<Case> cases = {
      {"chat", ext(0, senderInfo("amy"), Value()), "hi [):]", true, "amy",
       {name, {"hi \U0001F60A", 255, 255, 255}}},
      {"chat without sender info", ext(0, Value::makeDictionary(), Value()), "hi", true, "",
       {{"hi", 255, 255, 255}}},
      {"system", ext(1, Value(), Value::makeDictionary()), "开始了", true, "直播消息:",
       {{"直播消息:", kGold[0], kGold[1], kGold[2]}, {"开始了", 156, 118, 250}}},
      {"system without text", ext(1, Value(), Value()), "", true, "直播消息:",
       {{"直播消息:", kGold[0], kGold[1], kGold[2]}}},
      {"praise", ext(2, senderInfo("amy"), praise), "我点亮了", true, "amy",
       {name, {"我点亮了", 255, 255, 255}, space, {"<image>", -1, -1, -1}, space}},
      {"gift to a viewer", ext(3, senderInfo("amy"), gift), "", true, "amy",
       {name, {"送了一个飞机", 255, 63, 43}}},
      {"gift to the host", ext(3, senderInfo("amy"), gift), "", false, "amy",
       {name, {"收到一个飞机", 255, 63, 43}}},
      {"gift without texts", ext(3, senderInfo("amy"), Value::makeDictionary()), "", true, "amy", {name}},
      {"unknown kind", ext(9, senderInfo("amy"), Value()), "x", true, "bob", {}},
      // From anyone but the room's administrator, system and gift rows are chat.
      {"system from a member", ext(1, Value(), Value::makeDictionary()), "开始了", true, "",
       {{"开始了", 255, 255, 255}}, false},
      {"system from a named member", ext(1, senderInfo("amy"), Value::makeDictionary()), "点我", true, "amy",
       {name, {"点我", 255, 255, 255}}, false},
      {"gift from a member", ext(3, senderInfo("amy"), gift), "", true, "amy", {name}, false},
  };
  for (const Case& c : cases) {
    MessageModel model(textMessage(c.text, c.ext));
    // Must be set before the row is built, since it decides whether types 1 and 3 get their own
    // look or are treated as chat.
    model.isFromRoomAdministrator = c.fromRoomAdministrator;
    VelqMacroFile::handelMessageModelAttrBodyWithModel(model, c.isPlayer);
    ASSERT_NE(model.attrBody, nullptr) << c.name;
    EXPECT_EQ(model.nickname, c.nickname) << c.name;
    EXPECT_EQ(piecesOf(*model.attrBody), c.pieces) << c.name;
  }
}

TEST_F(ChatRowTest, PraiseHeartIsAFifteenPointAttachmentEvenWithoutAnId) {
  // The detail dictionary is there but holds no praise id, so the attachment keeps its size and
  // mode while its image stays null.
  MessageModel model(textMessage("我点亮了", ext(2, senderInfo("amy"), Value::makeDictionary())));
  VelqMacroFile::handelMessageModelAttrBodyWithModel(model, true);
  const auto& runs = model.attrBody->runs();
  const auto heart = std::find_if(runs.begin(), runs.end(), [](const auto& run) { return run.attributes.attachment; });
  ASSERT_NE(heart, runs.end());
  EXPECT_EQ(heart->attributes.attachment->bounds.size.width, 15);
  EXPECT_EQ(heart->attributes.attachment->bounds.size.height, 15);
  EXPECT_EQ(heart->attributes.attachment->contentMode, uikit::UIViewContentMode::ScaleAspectFill);
  EXPECT_EQ(heart->attributes.attachment->image, nullptr);
}

// Catches the router events that climb to it.
class EventCatcher : public uikit::UIView {
 public:
  void routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo& userInfo) override {
    events.push_back(eventName);
    // A plain pointer that does not keep the cell alive; the test holds the cell itself while it
    // compares the two.
    cell = userInfo.responder(kLiveShouldResendCell);
  }
  std::vector<std::string> events;
  uikit::UIResponder* cell = nullptr;
};

TEST_F(ChatRowTest, TextCellShowsTheRowTextAndPlacesTheActivityAreaWhereTheTextEnds) {
  auto model = std::make_shared<MessageModel>(textMessage("hi [(D)]", ext(0, senderInfo("amy"), Value())));
  VelqMacroFile::handelMessageModelAttrBodyWithModel(*model, true);
  // Set by hand to a value that no measurement has to reproduce; the activity area's x must then
  // equal it exactly.
  model->attrBodyTextWidth = 87;
  auto cell = LiveChatTextCell::create("chat");
  cell->setFrame(uikit::CGRectMake(0, 0, 240, 30));
  cell->setMessageModel(model);
  // Frames are settled during layout, so this has to run before the position of actBgView is read.
  cell->layoutIfNeeded();

  const auto label = cell->myLabel.lock();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(uikit::withoutIsolates(label->text()), "amy:hi 👍");
  EXPECT_EQ(cell->describedText(), "amy:hi 👍");
  EXPECT_EQ(label->numberOfLines(), 0);
  EXPECT_EQ(*cell->backgroundColor(), *uikit::UIColor::clearColor());
  EXPECT_EQ(cell->actBgView->frame().origin.x, 87);
  EXPECT_EQ(cell->messageModel(), model);
  EXPECT_TRUE(cell->retryButton->isHidden());
}

TEST_F(ChatRowTest, ResendButtonRaisesTheResendEventWithItsCell) {
  auto catcher = std::make_shared<EventCatcher>();
  auto cell = LiveChatTextCell::create("chat");
  catcher->addSubview(cell);
  // A tap needs both halves, the press and the release. The catcher is the cell's superview, so
  // the event reaches it by climbing from the button through the cell.
  cell->retryButton->touchDown();
  cell->retryButton->touchUp();
  EXPECT_EQ(catcher->events, std::vector<std::string>{kLiveResendButtonTapEventName});
  EXPECT_EQ(catcher->cell, cell.get());
}

}  // namespace
