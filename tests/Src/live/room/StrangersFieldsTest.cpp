// A stranger's field keeps its place in every line of the room the app
// composes from it: each kind of row, the notices and the gift banners,
// given a field that turns text around (an override, an embedding or an
// isolate left open, a right-to-left name or text, an isolate closer with
// nothing open, 500 direction controls), draws as it draws with the field
// isolated by hand, and where the field reads as plain left-to-right
// letters, as it draws with those letters; the app's own words keep their
// order. A follow notice draws so whether its sender isolated the name or
// sent it raw, as an app that composed it with a fixed buffer did.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Src/live/room/LiveGiftViews.h"
#include "Src/live/session/LiveChatTextCell.h"
#include "Src/live/session/MessageModel.h"
#include "Src/live/session/VelqMacroFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UILabel.h"
#include "tests/platform/uikit/DirectionControls.h"
#include "tests/platform/uikit/golden/InkProfile.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/TestEnvironment.h"

namespace {

using foundation::Value;
using uikittest::kPDF;
using uikittest::isolatedByHand;
using uikittest::kPDI;
using uikittest::kRLE;
using uikittest::kRLI;
using uikittest::kRLO;
using uikittest::utf8;

// How alike a row drawn from a raw field and from the field isolated by hand must be.
constexpr double kLeastCorrelation = 0.98;
// The room's dark video behind the rows (RGBA).
constexpr std::uint32_t kRoomBackground = 0x1f3b5eff;
// Wide enough for any row of the table on one line.
constexpr double kLineWidth = 560;
constexpr double kLineHeight = 24;
// The room rows' width on a phone, for the screen reference.
constexpr double kRowWidth = 320;
constexpr double kRowHeight = 30;
// What a row holds beside the field under test.
constexpr const char* kOtherName = "amy";
constexpr const char* kOtherText = "hello 123";
constexpr const char* kAnimatedGift = "8";
constexpr double kBannerFontSize = 15;

// 500 embeddings, overrides, their closers and marks, past the algorithm's depth.
std::string fiveHundredControls() {
  constexpr char32_t kKinds[] = {uikittest::kLRE, kRLE, kPDF, uikittest::kLRO, kRLO,
                                 uikittest::kLRM, uikittest::kRLM, uikittest::kALM};
  std::mt19937 random(500);
  std::vector<char32_t> controls(500);
  for (char32_t& c : controls) c = kKinds[random() % std::size(kKinds)];
  return utf8(controls);
}

struct Field {
  const char* name;
  std::string raw;
  std::string byHand;                // the field isolated as a person means it
  std::optional<std::string> shown;  // plain letters that read as the field does, where there are such
};

std::vector<Field> fields() {
  return {
      {"an override", utf8({kRLO}) + "Mia abc", isolatedByHand(utf8({kRLO}) + "Mia abc" + utf8({kPDF})), "cba aiM"},
      {"an embedding never closed", utf8({kRLE}) + "שלום Mia",
       isolatedByHand(utf8({kRLE}) + "שלום Mia" + utf8({kPDF})), std::nullopt},
      {"an isolate never closed", utf8({kRLI}) + "שלום Mia", isolatedByHand(utf8({kRLI}) + "שלום Mia" + utf8({kPDI})),
       std::nullopt},
      {"a right-to-left name", "مرحبا بكم", isolatedByHand("مرحبا بكم"), std::nullopt},
      {"an Arabic name", "سارا", isolatedByHand("سارا"), std::nullopt},
      {"a Hebrew name with a number", "רונית 7", isolatedByHand("רונית 7"), std::nullopt},
      {"a right-to-left text", "שלום עולם 123 ok", isolatedByHand("שלום עולם 123 ok"), std::nullopt},
      // Taken as it stands, the closer would end the field's isolate and
      // let the override run over the rest of the line.
      {"an isolate closer with nothing open", utf8({kPDI, kRLO}) + "Mia abc",
       isolatedByHand(utf8({kRLO}) + "Mia abc" + utf8({kPDF})), "cba aiM"},
      {"a name of 500 controls", fiveHundredControls() + "Mia", isolatedByHand(fiveHundredControls() + "Mia"),
       std::nullopt},
  };
}

Value senderInfo(const std::string& name) {
  Value info = Value::makeDictionary();
  info.setObject("7", extUserInfoUid);
  info.setObject(name, extUserInfoNickName);
  return info;
}

Value roomExt(int type, const std::string& name, const Value& detail) {
  Value ext = Value::makeDictionary();
  ext.setObject(type, extMsgType);
  ext.setObject(0, extMesIsNoNeedShow);
  if (type != RoomMessageTypeSystem) ext.setObject(senderInfo(name), extMsgUserInfo);
  ext.setObject(detail, extMsgDetailInfo);
  return ext;
}

Value giftDetail() {
  Value detail = Value::makeDictionary();
  detail.setObject(kAnimatedGift, "gift_id");
  detail.setObject("玫瑰", "name");
  detail.setObject("送了一朵玫瑰", "viewer_text");
  detail.setObject("送给你一朵玫瑰", "liver_text");
  return detail;
}

// A row of the room, as the room chat builds it from a message.
std::shared_ptr<MessageModel> rowOf(const std::string& text, const Value& ext, bool fromAdministrator, bool isPlayer) {
  auto message = std::make_shared<vqsdk::VQMessage>("room1", "bob", "room1",
                                                    std::make_shared<vqsdk::VQTextMessageBody>(text), ext);
  message->setDirection(vqsdk::VQMessageDirectionReceive);
  auto model = std::make_shared<MessageModel>(message);
  model->isFromRoomAdministrator = fromAdministrator;
  VelqMacroFile::handelMessageModelAttrBodyWithModel(*model, isPlayer);
  return model;
}

// A row from an administrators' or a member's message of that type.
std::shared_ptr<MessageModel> roomRow(int type, const std::string& name, const std::string& text, bool isPlayer) {
  Value detail = type == RoomMessageTypeGift ? giftDetail() : Value::makeDictionary();
  if (type == RoomMessageTypePraise) detail.setObject("3", extPraiseInfoPraiseId);
  return rowOf(text, roomExt(type, name, detail), true, isPlayer);
}

// The row of a follow notice with that text, as a member's app sends it.
std::shared_ptr<MessageModel> followRow(const std::string& text) {
  Value detail = Value::makeDictionary();
  detail.setObject(kRoomNoticeSysType, extSysMsgSysType);
  return rowOf(text, roomExt(RoomMessageTypeSystem, "", detail), false, true);
}

// A room's notice row, made on the device from an administrators' command.
std::shared_ptr<MessageModel> noticeRow(const std::string& notice) {
  return roomRow(RoomMessageTypeSystem, "", notice, true);
}

// The text one kind of line shows for a field.
struct Kind {
  const char* name;
  std::function<uikit::NSAttributedString(const std::string& field)> line;
};

std::function<uikit::NSAttributedString(const std::string&)> rowWithName(int type, bool isPlayer = true) {
  return [type, isPlayer](const std::string& field) {
    return *roomRow(type, field, type == RoomMessageTypePraise ? kPraiseMessageText : kOtherText, isPlayer)->attrBody;
  };
}

std::function<uikit::NSAttributedString(const std::string&)> rowWithText(int type) {
  return [type](const std::string& field) { return *roomRow(type, kOtherName, field, true)->attrBody; };
}

uikit::NSAttributedString bannerLine(const std::string& text) {
  return uikit::NSAttributedString(text,
                                   {uikit::UIFont::systemFontOfSize(kBannerFontSize), uikit::UIColor::whiteColor()});
}

Value giftNamed(const std::string& giftName) {
  Value detail = giftDetail();
  detail.setObject(giftName, "name");
  return detail;
}

uikit::NSAttributedString bigGiftBanner(const std::string& field) {
  return bannerLine(LiveBigGiftView::bannerText(roomExt(RoomMessageTypeGift, field, giftDetail())));
}

uikit::NSAttributedString bigGiftBannerGift(const std::string& field) {
  return bannerLine(LiveBigGiftView::bannerText(roomExt(RoomMessageTypeGift, kOtherName, giftNamed(field))));
}

// The gift text of a lane's banner, as its label shows it.
uikit::NSAttributedString laneBannerGift(const std::string& field) {
  auto banner = LiveSmallGiftAnimationView::create(uikit::CGRectMake(0, 0, kLineWidth, kLineHeight));
  banner->showWithExtDic(roomExt(RoomMessageTypeGift, kOtherName, giftNamed(field)), false, 1);
  const auto label = banner->giftInfoLabel.lock();
  return uikit::NSAttributedString(label->text(), {label->font(), uikit::UIColor::whiteColor()});
}

// A follow notice as an app that shows a member's message as one field
// shows it.
uikit::NSAttributedString followNoticeAsOneField(const std::string& field) {
  const std::string shown = uikit::isolatedField(VelqMacroFile::followNoticeWithName(field));
  return *VelqMacroFile::getAttributedStringWithFontSize(VelqMacroFile::kRowFontSize, uikit::UIColor::whiteColor(),
                                                         Value(shown));
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"chat row, the sender's name", rowWithName(RoomMessageTypeChat)},
      {"chat row, the message", rowWithText(RoomMessageTypeChat)},
      {"heart row, the sender's name", rowWithName(RoomMessageTypePraise)},
      {"heart row, the message", rowWithText(RoomMessageTypePraise)},
      {"gift row to a viewer, the sender's name", rowWithName(RoomMessageTypeGift)},
      {"gift row to the host, the sender's name", rowWithName(RoomMessageTypeGift, false)},
      {"system row, the notice", rowWithText(RoomMessageTypeSystem)},
      {"big gift banner, the sender's name", bigGiftBanner},
      {"big gift banner, the gift's name", bigGiftBannerGift},
      {"gift lane banner, the gift's name", laneBannerGift},
      {"ban notice, the member's name",
       [](const std::string& field) { return *noticeRow(VelqMacroFile::talkBanNoticeWithName(field, false))->attrBody; }},
      {"notice of the right given back, the member's name",
       [](const std::string& field) { return *noticeRow(VelqMacroFile::talkBanNoticeWithName(field, true))->attrBody; }},
      {"follow notice from an app that sends the name raw",
       [](const std::string& field) { return *followRow(field + kFollowNoticeWords)->attrBody; }},
      {"follow notice from this app",
       [](const std::string& field) { return *followRow(VelqMacroFile::followNoticeWithName(field))->attrBody; }},
      {"follow notice from this app, shown as one field", followNoticeAsOneField},
  };
  return all;
}

class StrangersFieldsTest : public ::testing::Test {
 protected:
  // Where the ink of the line falls, drawn on one line over the room's background.
  static std::vector<double> profileOf(const uikit::NSAttributedString& line) {
    return screens::textProfile(line, {kLineWidth, kLineHeight}, kRoomBackground);
  }

  supporttest::TestEnvironment environment_;
};

TEST_F(StrangersFieldsTest, EveryLineDrawsARawFieldAsTheFieldIsolatedByHand) {
  for (const Kind& kind : kinds()) {
    for (const Field& field : fields()) {
      SCOPED_TRACE(std::string(kind.name) + ", " + field.name);
      const std::vector<double> raw = profileOf(kind.line(field.raw));
      EXPECT_GE(screens::correlation(raw, profileOf(kind.line(field.byHand))), kLeastCorrelation);
      if (field.shown) EXPECT_GE(screens::correlation(raw, profileOf(kind.line(*field.shown))), kLeastCorrelation);
    }
  }
}

// Only the row shown takes the isolates: the model keeps the sender's name
// and the message's text as they came, as the message keeps them.
TEST_F(StrangersFieldsTest, TheModelAndTheMessageKeepEachFieldAsItCame) {
  const std::string name = utf8({kPDI, kRLO}) + "Mia abc";
  const std::string text = "שלום " + utf8({kRLE}) + "123";
  const auto model = roomRow(RoomMessageTypeChat, name, text, true);
  EXPECT_EQ(model->nickname, name);
  EXPECT_EQ(model->text, text);
  EXPECT_EQ(model->message()->ext()[extMsgUserInfo][extUserInfoNickName].stringValue(), name);
  EXPECT_EQ(std::static_pointer_cast<vqsdk::VQTextMessageBody>(model->message()->body())->text(), text);
}

// Rows of the room with strangers' fields, in the room's cells over its
// dark video, as a person sees them; the follow notices from apps that send
// the name raw (an override, an Arabic name, a Hebrew name with a number, an
// embedding never closed) and from this app each read the name, then 关注了主播.
TEST_F(StrangersFieldsTest, RoomRowsWithStrangersFieldsOnScreen) {
  // The app's own pictures, for the heart.
  foundation::Bundle::setMainBundle(TL_APP_RESOURCE_DIR, foundation::Bundle::infoDictionary());
  const std::vector<std::shared_ptr<MessageModel>> rows = {
      roomRow(RoomMessageTypeChat, utf8({kRLO}) + "Mia abc", "hello 321", true),
      roomRow(RoomMessageTypeChat, "مرحبا بكم", "你好,巴黎 123 ok", true),
      roomRow(RoomMessageTypeChat, "amy", "שלום עולם 123 ok", true),
      roomRow(RoomMessageTypePraise, utf8({kRLO}) + "Mia abc", kPraiseMessageText, true),
      roomRow(RoomMessageTypeGift, utf8({kRLO}) + "Erik ok", "", false),
      followRow(utf8({kRLO}) + "Rena ok" + kFollowNoticeWords),
      followRow(std::string("سارا") + kFollowNoticeWords),
      followRow(std::string("רונית 7") + kFollowNoticeWords),
      followRow(utf8({kRLE}) + "שלום Mia" + kFollowNoticeWords),
      followRow(VelqMacroFile::followNoticeWithName("سارا")),
  };
  auto screen = std::make_shared<uikit::UIView>(
      uikit::CGRectMake(0, 0, kRowWidth, kRowHeight * static_cast<double>(rows.size())));
  screen->setBackgroundColor(uikit::UIColor::colorWithRed(0.12, 0.23, 0.37, 1));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto cell = LiveChatTextCell::create("chat");
    cell->setFrame(uikit::CGRectMake(0, kRowHeight * static_cast<double>(i), kRowWidth, kRowHeight));
    cell->setMessageModel(rows[i]);
    screen->addSubview(cell);
  }
  screen->layoutIfNeeded();
  EXPECT_TRUE(screens::matchesReference(*screen, "room-rows-strangers-fields"));
}

}  // namespace
