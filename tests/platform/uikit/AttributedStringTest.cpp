/*
 * Builds one string from text, an attachment and more text, then checks that each piece keeps its
 * own attributes and reports the range they cover.
 */
#include <gtest/gtest.h>

#include "platform/uikit/NSAttributedString.h"

namespace uikit {
namespace {

TEST(AttributedStringTest, AppendKeepsEachPieceItsAttributesAndAttachmentsTakeOneCharacter) {
  NSMutableAttributedString text("名字:", {nullptr, UIColor::redColor(), nullptr, nullptr, nullptr});
  auto shadow = std::make_shared<NSShadow>();
  // Covers only the text present now, so the pieces appended later get no shadow.
  text.setShadow(shadow, {0, text.length()});
  auto attachment = std::make_shared<NSTextAttachment>();
  attachment->bounds = {{0, -3}, {15, 15}};
  text.appendAttributedString(NSAttributedString::attributedStringWithAttachment(attachment));
  text.appendAttributedString(NSAttributedString("ok", {nullptr, UIColor::whiteColor(), nullptr, nullptr, nullptr}));

  // Three characters, one for the attachment and two for "ok"; the runs therefore start at 0, 3
  // and 4.
  ASSERT_EQ(text.length(), 6u);
  EXPECT_EQ(text.utf16()[3], NSAttachmentCharacter);
  NSRange range;
  EXPECT_EQ(text.attributesAtIndex(1, &range).shadow, shadow);
  EXPECT_EQ(range, (NSRange{0, 3}));
  EXPECT_EQ(text.attributesAtIndex(3, &range).attachment, attachment);
  EXPECT_EQ(range, (NSRange{3, 1}));
  EXPECT_TRUE(sameColor(text.attributesAtIndex(4, &range).foregroundColor, UIColor::whiteColor()));
  EXPECT_EQ(range, (NSRange{4, 2}));
  EXPECT_EQ(text.attributesAtIndex(5).shadow, nullptr);
}

}  // namespace
}  // namespace uikit
