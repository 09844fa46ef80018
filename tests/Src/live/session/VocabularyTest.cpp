// The room message vocabulary without a server: the emoji text codes, the
// row texts of each message kind, the heart image names and the gift
// check value.
#include <gtest/gtest.h>

#include <set>

#include "Src/live/session/EmojiTextCodes.h"
#include "Src/live/session/MessageModel.h"
#include "Src/live/session/VelqMacroFile.h"
#include "tests/support/TestEnvironment.h"
#include "platform/foundation/Unicode.h"

namespace {

using foundation::Value;

TEST(EmojiTextCodesTest, TableHasEveryCodeOnceAndOneCodePointPerEmoji) {
  const auto& table = EmojiTextCodes::table();
  ASSERT_EQ(table.size(), 35u);
  std::set<std::string_view> codes;
  for (const auto& [emoji, code] : table) {
    size_t size = 0;
    // Decodes only the first code point. Its size must cover the whole entry, so an emoji made of
    // several code points, such as one with a variation selector, may not be added to the table.
    foundation::UTF8::decode(emoji, 0, size);
    EXPECT_EQ(size, emoji.size()) << code;
    codes.insert(code);
  }
  // The set drops repeats, so equal sizes mean that no code is used twice. A repeated code could
  // not be turned back into one certain emoji.
  EXPECT_EQ(codes.size(), table.size());
  EXPECT_EQ(table.front().first, "\U0001F60A");
  EXPECT_EQ(table.back().second, "[(D)]");
}

// Runs each pair in both directions. Neighbouring codes have no separator, as in "[):][):]", so
// the reverse has to split them at the brackets and leave the text around them as it is.
TEST(EmojiTextCodesTest, ConversionsBothWays) {
  struct Case {
    std::string typed;
    std::string sent;
  };
  const Case cases[] = {
      {"\U0001F60A", "[):]"},
      {"\U0001F44D ok", "[(D)] ok"},
      {"好\U0001F60A\U0001F60A了", "好[):][):]了"},
      {"no emoji", "no emoji"},
      {"\U0001F385\U0001F634", "[<o)][|-)]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EmojiTextCodes::convertToTextCodes(c.typed), c.sent);
    EXPECT_EQ(EmojiTextCodes::convertToEmoji(Value(c.sent)), c.typed);
  }
}

// Null, a number and a dictionary all give an empty string, so callers can pass an extension value
// without checking its kind first.
TEST(EmojiTextCodesTest, ReverseOfSomethingThatIsNotTextIsEmpty) {
  EXPECT_EQ(EmojiTextCodes::convertToEmoji(Value()), "");
  EXPECT_EQ(EmojiTextCodes::convertToEmoji(Value(7)), "");
  EXPECT_EQ(EmojiTextCodes::convertToEmoji(Value::makeDictionary()), "");
  EXPECT_EQ(EmojiTextCodes::convertToEmoji(Value("")), "");
}

TEST(VelqMacroFileTest, HeartImageNames) {
  EXPECT_EQ(VelqMacroFile::accordPraiseHeartImageIdCreateImageName("3"), "praise_heart_3");
  // An empty id is not refused; the bare prefix comes back.
  EXPECT_EQ(VelqMacroFile::accordPraiseHeartImageIdCreateImageName(""), "praise_heart_");
}

TEST(VelqMacroFileTest, GiftCheckValueIsTheDoubleDigestOfTheFieldsAndTheCheckText) {
  // The digest joins message id, gift id, price, type and check text in that order, whatever the
  // order of setting: "m-42", "8", "1314" and "1" give "m-42813141" before the check text.
  Value detail = Value::makeDictionary();
  detail.setObject("m-42", "messageId");
  detail.setObject("8", "gift_id");
  detail.setObject("1314", "price");
  detail.setObject(1, "type");
  // md5(md5("m-4281314" "1" "RovaloGifts")), computed outside this code.
  EXPECT_EQ(VelqMacroFile::giftCheckValueWithDetail(detail, "RovaloGifts"), "671aa1893cc18b027c3067e0dca2cd0f");
  // Numbers count by their text, the type by its integer.
  detail.setObject(1314, "price");
  // Price and type have now swapped kinds, number for text and text for number, and the digest
  // must not change.
  detail.setObject("1", "type");
  EXPECT_EQ(VelqMacroFile::giftCheckValueWithDetail(detail, "RovaloGifts"), "671aa1893cc18b027c3067e0dca2cd0f");
  detail.setObject("m-43", "messageId");
  EXPECT_NE(VelqMacroFile::giftCheckValueWithDetail(detail, "RovaloGifts"), "671aa1893cc18b027c3067e0dca2cd0f");
}

TEST(VelqMacroFileTest, AttributedStringCarriesFontColourSpacingAndShadow) {
  const auto text = VelqMacroFile::getAttributedStringWithFontSize(15, uikit::UIColor::redColor(), Value(12));
  EXPECT_EQ(text->string(), "12");
  const auto attributes = text->attributesAtIndex(0);
  EXPECT_EQ(attributes.font->pointSize(), 15);
  EXPECT_TRUE(uikit::sameColor(attributes.foregroundColor, uikit::UIColor::redColor()));
  EXPECT_EQ(attributes.paragraphStyle->lineSpacing, 2);
  // Fatal, because the lines below read through the pointer.
  ASSERT_NE(attributes.shadow, nullptr);
  EXPECT_TRUE(uikit::sameColor(attributes.shadow->shadowColor, uikit::UIColor::blackColor()));
  EXPECT_EQ(attributes.shadow->shadowOffset.width, 0.5);
  EXPECT_EQ(attributes.shadow->shadowOffset.height, 0.5);
  EXPECT_EQ(attributes.shadow->shadowBlurRadius, 1);
  // A null colour is accepted, and a null value is shown as the text "(null)", not as an empty
  // string.
  EXPECT_EQ(VelqMacroFile::getAttributedStringWithFontSize(15, nullptr, Value())->string(), "(null)");
}

}  // namespace
