/*
 * Builds the coloured text of a chat row out of a received room message. The message's extension
 * gives a type, which is first lowered to plain chat when the sender may not use it; the resulting
 * type then decides which pieces are appended and in which colour. Text from outside the app is
 * isolated piece by piece on the way into the row, while the app's own words are added bare. The
 * finished string and the nickname are written back into the caller's model, and nothing is kept
 * between calls.
 */
#include "Src/live/session/VelqMacroFile.h"

#include <optional>
#include <string_view>

#include "Src/live/session/MessageModel.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/FieldIsolate.h"

namespace {

using foundation::Value;
using uikit::NSMutableAttributedString;
using uikit::UIColor;
using uikit::UIColorPtr;

// Colours of the row pieces (0-255 components).
UIColorPtr rgb(int red, int green, int blue) { return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1); }
UIColorPtr goldColor() { return rgb(232, 166, 40); }
UIColorPtr systemTextColor() { return rgb(156, 118, 250); }
UIColorPtr giftTextColor() { return rgb(255, 63, 43); }

constexpr const char* kSystemRowName = "直播消息:";

// What "%@" prints for the value.
std::string descriptionOf(const Value& value) {
  // Null becomes the visible text "(null)", so a caller that wants no piece for a null value has
  // to test for it first. Dictionaries and arrays come out as JSON text.
  switch (value.type()) {
    case Value::Type::Null:
      return "(null)";
    case Value::Type::String:
    case Value::Type::Number:
      return value.stringValue();
    default:
      return foundation::JSONSerialization::dataWithJSONObject(value).text;
  }
}

// The follower's name of a follow notice as it came (raw from an app that
// sends it so, isolated from one that isolates it); nothing for any other
// message.
std::optional<std::string_view> followerOf(const MessageModel& model) {
  const Value ext = model.message()->ext();
  const std::string_view words = kFollowNoticeWords;
  const std::string_view text = model.text;
  // This reads the type in the message itself, not the type the row is drawn as. A follow notice
  // comes from a member's app, so shownRoomMessageType has already turned it into chat when
  // addMessage asks.
  const bool isNotice = ext[extMsgType].intValue() == RoomMessageTypeSystem &&
                        ext[extMsgDetailInfo][extSysMsgSysType].intValue() == kRoomNoticeSysType;
  if (!isNotice || !text.ends_with(words)) return std::nullopt;
  // For "Anna关注了主播" the result is "Anna". It is a view into model.text, so it must be used before
  // that text changes.
  return text.substr(0, text.size() - words.size());
}

// Appends pieces from left to right to one string; the order of the calls is the order on screen.
// row() hands out that same string, not a copy, so adding after row() would change a row already
// given away.
class RowBuilder {
 public:
  RowBuilder() : row_(std::make_shared<NSMutableAttributedString>()) {}

  void add(const UIColorPtr& color, const Value& text) {
    row_->appendAttributedString(*VelqMacroFile::getAttributedStringWithFontSize(VelqMacroFile::kRowFontSize, color, text));
  }
  // The "name:" piece, only for a name.
  void addName(const std::string& nickname) {
    // The colon stays outside the isolate, so it keeps its place after the name even when the name
    // is written right to left.
    if (!nickname.empty()) add(goldColor(), uikit::isolatedField(nickname) + ":");
  }
  // A text the row takes from outside the app, only when there is one.
  void addField(const UIColorPtr& color, const std::string& text) {
    if (!text.empty()) add(color, uikit::isolatedField(text));
  }
  // A member's message: a follow notice shows its name alone as the field,
  // the app's words after it; any other message is a field whole.
  void addMessage(const MessageModel& model) {
    if (const auto follower = followerOf(model)) {
      add(UIColor::whiteColor(), uikit::isolatedField(*follower) + kFollowNoticeWords);
    } else {
      addField(UIColor::whiteColor(), model.text);
    }
  }
  void addHeart(const std::string& imageName) {
    const auto font = uikit::UIFont::systemFontOfSize(VelqMacroFile::kRowFontSize);
    auto attachment = std::make_shared<uikit::NSTextAttachment>();
    attachment->image = uikit::UIImage::imageNamed(imageName);
    attachment->contentMode = uikit::UIViewContentMode::ScaleAspectFill;
    // Centred on the line of the row's font.
    const double side = VelqMacroFile::kHeartSide;
    attachment->bounds = {{0, (font->ascender() - font->descender() - side) / 2}, {side, side}};
    row_->appendAttributedString(uikit::NSAttributedString::attributedStringWithAttachment(attachment));
  }
  std::shared_ptr<NSMutableAttributedString> row() const { return row_; }

 private:
  std::shared_ptr<NSMutableAttributedString> row_;
};

}  // namespace

std::string VelqMacroFile::accordPraiseHeartImageIdCreateImageName(const std::string& praiseId) {
  return "praise_heart_" + praiseId;
}

std::shared_ptr<NSMutableAttributedString> VelqMacroFile::getAttributedStringWithFontSize(double fontSize,
                                                                                        const UIColorPtr& color,
                                                                                        const Value& text) {
  auto style = std::make_shared<uikit::NSParagraphStyle>();
  style->lineSpacing = kRowLineSpacing;
  auto shadow = std::make_shared<uikit::NSShadow>();
  shadow->shadowColor = UIColor::blackColor();
  shadow->shadowOffset = {0.5, 0.5};
  shadow->shadowBlurRadius = 1;
  return std::make_shared<NSMutableAttributedString>(
      descriptionOf(text), uikit::TextAttributes{uikit::UIFont::systemFontOfSize(fontSize), color, style, shadow, nullptr});
}

void VelqMacroFile::handelMessageModelAttrBodyWithModel(MessageModel& model, bool isPlayer) {
  const Value ext = model.message()->ext();
  // detail may refer into ext, so ext is held in a local for the whole method.
  const Value& detail = ext[extMsgDetailInfo];
  const std::string senderName = ext[extMsgUserInfo][extUserInfoNickName].stringValue();
  RowBuilder row;
  // Switching on the shown type, not the raw one, is what keeps a member's system or gift message
  // out of the administrator's branches below.
  switch (shownRoomMessageType(model)) {
    case RoomMessageTypeChat:
      model.nickname = senderName;
      row.addName(model.nickname);
      row.addMessage(model);
      break;
    case RoomMessageTypeSystem:
      model.nickname = kSystemRowName;
      // The label is the app's own text, so it goes in without an isolate; the announcement after
      // it does not.
      row.add(goldColor(), kSystemRowName);
      row.addField(systemTextColor(), model.text);
      break;
    case RoomMessageTypePraise:
      model.nickname = senderName;
      row.addName(model.nickname);
      row.addField(UIColor::whiteColor(), model.text);
      row.add(goldColor(), " ");
      // The heart id may come as a number or as text: 3 and "3" both give "praise_heart_3".
      row.addHeart(accordPraiseHeartImageIdCreateImageName(descriptionOf(detail[extPraiseInfoPraiseId])));
      row.add(goldColor(), " ");
      break;
    case RoomMessageTypeGift: {
      model.nickname = senderName;
      row.addName(model.nickname);
      const Value& giftText = detail[isPlayer ? "viewer_text" : "liver_text"];
      // Tested before the conversion, because descriptionOf would turn a null into "(null)" and
      // addField would then show it.
      if (!giftText.isNull()) row.addField(giftTextColor(), descriptionOf(giftText));
      break;
    }
    default:
      // An unknown type leaves the nickname as it was and gives the model an empty row.
      break;
  }
  model.attrBody = row.row();
}

std::string VelqMacroFile::talkBanNoticeWithName(const std::string& nickname, bool mayTalk) {
  // The brackets are needed: + binds tighter than ?:, so without them the joined text would become
  // the condition. Both endings start with the quote that closes the name.
  return "'" + uikit::isolatedField(nickname) + (mayTalk ? "'被管理员解禁，重新获得发言的权利" : "'被管理员禁言了");
}

int VelqMacroFile::shownRoomMessageType(const MessageModel& model) {
  const int type = model.message()->ext()[extMsgType].intValue();
  const bool needsAdministrator = type == RoomMessageTypeSystem || type == RoomMessageTypeGift;
  // Type 3 from an ordinary member becomes 0, and from the room's administrator stays 3. Praise
  // (2) is kept whoever sent it.
  return needsAdministrator && !model.isFromRoomAdministrator ? RoomMessageTypeChat : type;
}

std::string VelqMacroFile::giftCheckValueWithDetail(const Value& detail, const std::string& checkText) {
  // The parts are joined without separators: messageId "5", gift_id "7", price "10" and type 1
  // give "57101" followed by the check text. Changing the order or the way a part is printed
  // changes the result, which would no longer match the server's.
  const std::string joined = detail["messageId"].stringValue() + detail["gift_id"].stringValue() +
                             detail["price"].stringValue() + std::to_string(detail["type"].integerValue()) +
                             checkText;
  return foundation::Digest::md5(foundation::Digest::md5(joined));
}
