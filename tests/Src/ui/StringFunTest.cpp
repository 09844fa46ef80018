/*
 * Pins the text helpers: measuring, trimming, display length, paths, highlighting, hit testing and
 * JSON, then the pattern and link checks of RegFun. The measured values rest on a 14-point font
 * whose line is 18.3203 points high, so a change in font metrics shows up here too. Helpers that
 * take a label write the text and the new size into it as well as returning a number, so both are
 * checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Src/ui/RegFun.h"
#include "Src/ui/StringFun.h"

using uikit::CGRectMake;
using uikit::UIFont;

namespace {

// Rounding comes after the lines are added up: three lines are 54.96 and give 55, not 3 * 19 = 57.
constexpr float kLine14 = 19;  // one 14-point line, rounded up

TEST(StringFunMeasureTest, HeightsAndWidths) {
  const auto font = UIFont::systemFontOfSize(14);
  // Empty text, an empty Value and a number all measure 0 instead of failing.
  EXPECT_EQ(StringFun::getHeightWithText("", {300, 40}, font), 0);
  EXPECT_EQ(StringFun::getHeightWithText(foundation::Value(), {300, 40}, font), 0);
  EXPECT_EQ(StringFun::getHeightWithText(foundation::Value(5), {300, 40}, font), 0);
  EXPECT_EQ(StringFun::getHeightWithText("Hello", {300, 40}, font), kLine14);
  // The width of 100 wraps the text into three lines. The result of 55 is above the 40 passed in,
  // so that height is no cap.
  EXPECT_EQ(StringFun::getHeightWithText("The quick brown fox jumps", {100, 40}, font), std::ceil(3 * 18.3203f));
  EXPECT_EQ(StringFun::getWidthWithString("Hello", {300, 40}, font), 36);
  // Two 14-point characters fit in a width of 30, so six of them need three lines.
  EXPECT_EQ(StringFun::getTheHeightWithText("你好世界你好", 30, font), std::ceil(3 * 18.3203f));
  const uikit::CGSize styled = StringFun::getSizeWithText("A\nB", {300, 2000}, font);
  // The caller passes no spacing, so the 7 and 21 come from the style the function applies: 36.64
  // + 28 = 64.64.
  EXPECT_NEAR(styled.height, 2 * 18.3203 + 7 + 21, 0.001);  // line and paragraph spacing
  EXPECT_GT(styled.width, 36);                             // first-line head indent
}

TEST(StringFunLabelTest, LabelHeightWithAndWithoutMaximum) {
  uikit::UILabel label(CGRectMake(0, 0, 100, 10));
  label.setFont(UIFont::systemFontOfSize(14));
  const std::string three = "The quick brown fox jumps";
  const float measured = std::ceil(3 * 18.3203f);
  // A maximum of zero or less means no limit. 500 lies above the measured 55 and changes nothing,
  // while 30 cuts the height.
  const std::vector<std::pair<float, float>> maxToHeight = {{0, measured}, {-4, measured}, {500, measured}, {30, 30}};
  for (const auto& [maximum, height] : maxToHeight) {
    EXPECT_EQ(StringFun::handleTheLabelHeight(label, three, maximum), height) << maximum;
    EXPECT_EQ(label.frame().size.height, height);
  }
  EXPECT_EQ(StringFun::handleTheLabelHeight(label, "Hi"), kLine14);
  EXPECT_EQ(label.text(), "Hi");
  EXPECT_EQ(StringFun::handleTheLabelWidth(label, "Hello", 10), 36);
  // The 10 is added to the frame only: the call returns the measured 36 and the label becomes 46
  // wide.
  EXPECT_EQ(label.frame().size.width, 46);
}

TEST(StringFunTextTest, TrimmingKeepsInnerBreaks) {
  EXPECT_EQ(StringFun::removeCharacterSpace(" \t a b \t"), "a b");
  // The full-width space U+3000 is trimmed like an ordinary one.
  EXPECT_EQ(StringFun::removeCharacterSpace("\u3000中文\u3000"), "中文");
  // Trimming breaks stops at the first space, so the spaces inside them stay.
  EXPECT_EQ(StringFun::removeCharacterEnter("\n\r a \n"), " a ");
  EXPECT_EQ(StringFun::removeCharacterSpaceAndEnter(" \n a\nb \t\n"), "a\nb");
}

TEST(StringFunTextTest, DisplayLength) {
  // Counts in halves and rounds up: a Latin letter is one half and a Chinese character two. So
  // "abc" is 3 halves and gives 2, as does "a中", and the emoji is 4 halves.
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 0}, {"a", 1}, {"ab", 1}, {"abc", 2}, {"中", 1}, {"中文", 2}, {"a中", 2}, {"😀", 2}};
  for (const auto& [text, length] : cases) EXPECT_EQ(StringFun::strLength(text), length) << text;
}

TEST(StringFunTextTest, PathsAndEscaping) {
  EXPECT_EQ(StringFun::getFolderOfTheFile("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(StringFun::getLastStringFromSlash("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(StringFun::getFolderOfTheFile("c.txt"), std::nullopt);
  EXPECT_EQ(StringFun::getLastStringFromSlash("c.txt"), std::nullopt);
  EXPECT_EQ(StringFun::getTrueDocName("file:///a/b/photo.jpg"), "photo");
  // Only the last dot ends the name, so earlier dots stay part of it.
  EXPECT_EQ(StringFun::getTrueDocName("/a/b/my.photo.jpg"), "my.photo");
  EXPECT_EQ(StringFun::getTrueDocName("/a/b/README"), std::nullopt);
  // A name with no slash before it gives no result, even though it has an extension.
  EXPECT_EQ(StringFun::getTrueDocName("photo.jpg"), std::nullopt);
  // Only the ending is cut. Removing every "jpg" would leave nothing of this name.
  EXPECT_EQ(StringFun::getTrueDocName("/a/jpg.jpg"), "jpg");
  // The space and the three UTF-8 bytes of 中 are escaped, while the separators / ? = & keep their
  // meaning.
  EXPECT_EQ(StringFun::convertStringToUTF8("a b/c?d=1&e=中"), "a%20b/c?d=1&e=%E4%B8%AD");
}

TEST(StringFunAttributedTest, HighlightsTheFirstOccurrenceOnly) {
  const auto font = UIFont::boldSystemFontOfSize(20);
  const auto red = uikit::UIColor::redColor();
  auto text = StringFun::getAtrStringWithAllString("12 of 12", "12", font, red);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->attributesAtIndex(1).font, font);
  // Index 6 is the start of the second "12", which must stay plain.
  EXPECT_FALSE(text->attributesAtIndex(6).font);
  EXPECT_FALSE(StringFun::getAtrStringWithAllString(foundation::Value(), "12", font, red));
  EXPECT_FALSE(StringFun::getAtrStringWithAllString("x", foundation::Value(), font, red));
  // A part that is not found is no failure: the text comes back as a single run. Only an empty
  // Value gives null.
  auto missing = StringFun::getAtrStringWithAllString("abc", "z", font, red);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->runs().size(), 1u);

  auto spaced = StringFun::getAtrStringWithAllString("rank 3", "3", nullptr, red, 4);
  ASSERT_TRUE(spaced);
  ASSERT_TRUE(spaced->attributesAtIndex(0).paragraphStyle);
  EXPECT_EQ(spaced->attributesAtIndex(0).paragraphStyle->paragraphSpacing, 12);
  // Without a match the spacing is not applied either.
  EXPECT_FALSE(StringFun::getAtrStringWithAllString("rank 3", "9", nullptr, red, 4)->attributesAtIndex(0).paragraphStyle);

  auto both = StringFun::getAtrStringWithAllString("3 and 5", "3", "5", nullptr, red);
  ASSERT_TRUE(both);
  // Index 6 is the "5", so the second part is coloured as well as the first.
  EXPECT_TRUE(both->attributesAtIndex(6).foregroundColor);
  EXPECT_FALSE(StringFun::getAtrStringWithAllString("3 and 5", "3", foundation::Value(), nullptr, red));
}

TEST(StringFunHitTest, CharacterAtPoint) {
  uikit::UILabel label(CGRectMake(0, 0, 100, 80));
  label.setFont(UIFont::systemFontOfSize(14));
  label.setNumberOfLines(0);
  auto style = std::make_shared<uikit::NSParagraphStyle>();
  style->lineSpacing = 10;
  uikit::NSAttributedString text("你好世界\n中文", {UIFont::systemFontOfSize(14), nullptr, style});
  label.setAttributedText(text);
  // Lines laid from the top: line 1 spans y 0..18.3, a 10-point gap, line 2.
  EXPECT_EQ(StringFun::characterIndexAtPoint({3, 8}, label), 0u);
  // The first character is 14 points wide, so x = 17 falls on the second.
  EXPECT_EQ(StringFun::characterIndexAtPoint({17, 8}, label), 1u);
  // The second line spans y 28.3 to 46.6. Its first character is index 5, because the line break
  // takes index 4.
  EXPECT_EQ(StringFun::characterIndexAtPoint({3, 36}, label), 5u);  // 中 on the second line
  EXPECT_EQ(StringFun::characterIndexAtPoint({3, 23}, label), uikit::NSNotFound);   // in the gap
  EXPECT_EQ(StringFun::characterIndexAtPoint({80, 8}, label), uikit::NSNotFound);   // right of the text
  EXPECT_EQ(StringFun::characterIndexAtPoint({3, 200}, label), uikit::NSNotFound);  // outside the label
  // With one line allowed, the point that hit index 5 above has no text under it.
  label.setNumberOfLines(1);
  EXPECT_EQ(StringFun::characterIndexAtPoint({3, 36}, label), uikit::NSNotFound);
}

TEST(StringFunJsonTest, ArraysAndDictionaries) {
  foundation::Value dict = foundation::Value::makeDictionary();
  dict.setObject("v", "k");
  // Looks only for the key, and below for the opening bracket, so the spacing of the JSON text is
  // left open.
  EXPECT_NE(StringFun::getJSonStrFromDict(dict).find("\"k\""), std::string::npos);
  EXPECT_EQ(StringFun::getJSONStrFromArray(foundation::Value::makeArray()).front(), '[');
}

TEST(RegFunTest, Patterns) {
  struct Case {
    std::string text;
    bool email, phone, number;
  };
  // The empty text counts as a number, since it holds nothing but digits, yet it is no phone
  // number. Ten digits are a number but too short for a phone.
  const std::vector<Case> cases = {
      {"a.b@example.com", true, false, false},
      {"a@b", false, false, false},
      {"13800138000", false, true, true},
      {"19912345678", false, true, true},  // any 11 digits starting with 1
      {"2380013800", false, false, true},
      {"1380013800a", false, false, false},
      {"", false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegFun::isValidateEmail(c.text), c.email) << c.text;
    EXPECT_EQ(RegFun::checkPhoneLegal(c.text), c.phone) << c.text;
    EXPECT_EQ(RegFun::checkIsNumber(c.text), c.number) << c.text;
  }
}

TEST(RegFunTest, SisterSiteLinks) {
  const std::string s = RegFun::kSiteRootURL;
  const std::string a = RegFun::kSiteAPIURL;
  EXPECT_EQ(RegFun::validateUrl(s + "Journal/getInfo/id/123/x"), "123");
  EXPECT_EQ(RegFun::validateUrl(a + "m=Share&a=journalShareNew&id=77"), "77");
  // The id alone is not enough; the query must also name journalShareNew.
  EXPECT_EQ(RegFun::validateUrl(a + "m=Share&id=77"), std::nullopt);
  EXPECT_EQ(RegFun::validateUrl(s + "Group/info/id/9"), "9");
  EXPECT_EQ(RegFun::validateUrl("http://elsewhere.com/1"), std::nullopt);

  struct Link {
    std::string link;
    int kind;
    std::optional<std::string> id;
  };
  // The query parameters may come in either order. The bare site root is kind 2 with an empty id,
  // unlike a foreign link, which is kind 0 with no id at all.
  const std::vector<Link> links = {
      {s + "Journal/getInfo/id/123", 1, "123"}, {a + "a=journalShareNew&m=Share&id=5", 1, "5"},
      {s + "456", 2, "456"},                     {s, 2, ""},
      {s + "zp88", 4, "88"},                     {s + "user/31", 3, "31"},
      {s + "Info/detail/id/12", 5, "12"},        {"http://elsewhere.com/1", 0, std::nullopt},
  };
  for (const Link& l : links) {
    // The checks inside the callback would pass unseen if it never ran, so the calls are counted.
    int calls = 0;
    RegFun::validateUrl(l.link, [&](int kind, const std::optional<std::string>& id) {
      ++calls;
      EXPECT_EQ(kind, l.kind) << l.link;
      EXPECT_EQ(id, l.id) << l.link;
    });
    EXPECT_EQ(calls, 1) << l.link;
  }
  int calls = 0;
  // A link of a known form whose id is not digits makes no call, not even one with kind 0.
  RegFun::validateUrl(s + "Info/detail/id/abc", [&](int, const std::optional<std::string>&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
