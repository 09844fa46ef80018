/*
 * Each test calls the static helpers of Common directly and compares the result with a worked
 * value, so there is no fixture and the order of tests does not matter. The random helpers cannot
 * be compared with fixed values; they are called repeatedly and checked for range or shape. The
 * view helpers are judged by what they leave on the view and its layer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Src/ui/Common.h"
#include "platform/uikit/UIStoryboard.h"

using uikit::CGRectMake;

namespace {

TEST(CommonMd5Test, KnownVectorsInLowerCaseHex) {
  // The entry with a zero byte is built with an explicit length of 5; from a plain literal the
  // string itself would already end at "ab" and md5 would never see the rest.
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
      {std::string("ab\0cd", 5), "187ef4436122d1cc2f40dc2b92f0eba0"},  // stops at the zero byte: md5("ab")
  };
  for (const auto& [text, digest] : vectors) EXPECT_EQ(Common::md5(text), digest) << text;
  // A double digest is the digest of the digest text.
  EXPECT_EQ(Common::md5(Common::md5("abc")), Common::md5("900150983cd24fb0d6963f7d28e17f72"));
}

// Equal bounds leave one possible result. The last call has no expectation on its value: any
// 32-bit number is right, and a division by zero would end the test program.
TEST(CommonRandomTest, BoundsAreInclusiveAndTheFullRangeWorks) {
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(Common::getRandomNumber(5, 5), 5);
    const int32_t n = Common::getRandomNumber(1000, 9999);
    EXPECT_GE(n, 1000);
    EXPECT_LE(n, 9999);
  }
  // The span of the whole 32-bit range wraps to 0; it must not divide by it.
  Common::getRandomNumber(INT32_MIN, INT32_MAX);
}

// Whether every character of `text` is one of the characters allowed at its
// place (one string of allowed characters per place).
bool matchesPlaces(const std::string& text, const std::vector<std::string>& places) {
  // Comparing lengths first keeps the index within both lists and stops a text that is too short
  // or too long from passing on its matching part.
  if (text.size() != places.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (places[i].find(text[i]) == std::string::npos) return false;
  }
  return true;
}

TEST(CommonRandomTest, MaskedSampleNumbers) {
  const std::string digits = "0123456789";
  const std::string nonZero = "123456789";
  // 1, one of 358, one of 0256789, four stars, a non-zero digit, three digits.
  const std::vector<std::string> phone = {"1",  "358", "0256789", "*",   "*",   "*",
                                          "*",  nonZero, digits,   digits, digits};
  for (int i = 0; i < 50; ++i) {
    const std::string phoneNumber = Common::getARadomPhoneNum();
    EXPECT_TRUE(matchesPlaces(phoneNumber, phone)) << phoneNumber;
    // A non-zero digit, two to five digits, four stars.
    const std::string qq = Common::getARadomQQNum();
    bool matched = false;
    // The number of middle digits varies, so each length is tried, for totals of 7 to 10
    // characters. A text can match one of them at most.
    for (size_t middle = 2; middle <= 5; ++middle) {
      std::vector<std::string> places = {nonZero};
      places.insert(places.end(), middle, digits);
      places.insert(places.end(), 4, "*");
      matched = matched || matchesPlaces(qq, places);
    }
    EXPECT_TRUE(matched) << qq;
  }
}

TEST(CommonJsonTest, PrettyPrintsAndRefusesWhatJsonCannotHold) {
  foundation::Value list = foundation::Value::makeArray();
  list.addObject(1);
  list.addObject("a");
  // Only the line break and the quoted element are looked for, so the exact indentation stays
  // free.
  const std::string json = Common::convertArrayToJsonWithArray(list);
  EXPECT_NE(json.find('\n'), std::string::npos);
  EXPECT_NE(json.find("\"a\""), std::string::npos);
  // Raw bytes have no JSON form, and the refusal is reported as an empty string.
  EXPECT_EQ(Common::convertArrayToJsonWithArray(foundation::Value(foundation::Data{1})), "");
}

// One input and the expected components, each from 0 to 1.
struct HexColour {
  const char* text;
  float r, g, b, a;
};

TEST(CommonColourTest, HexForms) {
  // Three digits are doubled one by one, so "abc" reads as aabbcc, and six digits get full alpha.
  // "12345" is read as the number 0x00012345 and split into bytes from the top: red 00, green 01,
  // blue 23, alpha 45.
  const std::vector<HexColour> cases = {
      {"#abc", 0xaa / 255.f, 0xbb / 255.f, 0xcc / 255.f, 1},
      {"aabbccff", 0xaa / 255.f, 0xbb / 255.f, 0xcc / 255.f, 1},
      {"FF0000", 1, 0, 0, 1},
      {"FF000080", 1, 0, 0, 128 / 255.f},
      {"##ff0000", 1, 0, 0, 1},
      {"0x00ff00ff", 0, 1, 0, 1},                              // the scanner takes a leading 0x
      {"12345", 0, 0x01 / 255.f, 0x23 / 255.f, 0x45 / 255.f},  // other lengths: right-aligned
      {"zz", 0, 0, 0, 0},                                      // no number: clear
      {"123456789", 1, 1, 1, 1},                               // overflow: all ones
  };
  for (const HexColour& c : cases) {
    const auto colour = Common::colorFromHexString(c.text);
    EXPECT_FLOAT_EQ(colour->red(), c.r) << c.text;
    EXPECT_FLOAT_EQ(colour->green(), c.g) << c.text;
    EXPECT_FLOAT_EQ(colour->blue(), c.b) << c.text;
    EXPECT_FLOAT_EQ(colour->alpha(), c.a) << c.text;
  }
}

// Two squares 10 wide cross when the second starts at 10, but not when it starts at 11.
TEST(CommonGeometryTest, CrossingCountsTouchingEdges) {
  const std::vector<std::tuple<uikit::CGRect, uikit::CGRect, bool>> cases = {
      {CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10), true},
      {CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 10, 10), true},   // shared edge
      {CGRectMake(0, 0, 10, 10), CGRectMake(11, 0, 10, 10), false},  // one point apart
      {CGRectMake(0, 0, 10, 10), CGRectMake(0, 11, 10, 10), false},
  };
  for (const auto& [a, b, cross] : cases) EXPECT_EQ(Common::checkCrossWithFrame(a, b), cross);
}

TEST(CommonGeometryTest, MovingTheAnchorKeepsATransformedViewInPlace) {
  uikit::UIView view(CGRectMake(40, 60, 100, 50));
  // Rotation with uneven scaling makes the test strict. Moving the anchor from the centre to the
  // corner shifts it by (-50, -25) in the view's own coordinates, and that shift has to go through
  // the transform before it is added to the position.
  view.setTransform(uikit::CGAffineTransform::makeRotation(0.5).concat(uikit::CGAffineTransform::makeScale(1.5, 0.8)));
  const uikit::CGRect before = view.frame();
  Common::setAnchorPoint({0, 0}, view);
  const uikit::CGRect after = view.frame();
  EXPECT_EQ(view.layer()->anchorPoint(), uikit::CGPointMake(0, 0));
  // The frame of a rotated view is a computed bounding box, so it is compared with a small
  // tolerance for rounding.
  EXPECT_NEAR(after.origin.x, before.origin.x, 1e-9);
  EXPECT_NEAR(after.origin.y, before.origin.y, 1e-9);
  EXPECT_NEAR(after.size.width, before.size.width, 1e-9);
}

TEST(CommonLayerTest, DecorationsSetOnlyWhatIsGiven) {
  uikit::UIView view(CGRectMake(0, 0, 40, 20));
  Common::handleCorner(6, 2, uikit::UIColor::redColor(), view);
  // Zero values and a null colour mean "leave as is": the radius, width and colour from the call
  // before must survive.
  Common::handleCorner(0, 0, nullptr, view);
  EXPECT_EQ(view.layer()->cornerRadius(), 6);
  EXPECT_EQ(view.layer()->borderWidth(), 2);
  EXPECT_TRUE(uikit::sameColor(view.layer()->borderColor(), uikit::UIColor::redColor()));
  // Rounding the corners must not switch on clipping, which would cut off a shadow drawn outside
  // the bounds.
  EXPECT_FALSE(view.clipsToBounds());

  Common::handleShadeWithColor(uikit::UIColor::blackColor(), {0, 2}, 4, 0.5f, view);
  EXPECT_EQ(view.layer()->shadowRadius(), 4);
  EXPECT_EQ(view.layer()->shadowOpacity(), 0.5f);

  Common::cornerForView(view, 8, uikit::UIRectCornerTopLeft | uikit::UIRectCornerBottomRight);
  auto mask = std::dynamic_pointer_cast<uikit::CAShapeLayer>(view.layer()->mask());
  ASSERT_NE(mask, nullptr);
  // A mask is placed in its layer's own coordinates, so it has to match the bounds and not the
  // frame.
  EXPECT_EQ(mask->frame(), view.bounds());
  // The corner flags are bits: top left is 1 and bottom right is 8, together 9.
  EXPECT_EQ(mask->path().corners, 9u);
  EXPECT_EQ(mask->path().cornerRadii, uikit::CGSizeMake(8, 8));
}

// Both names must match a registered screen. If either is unknown the result is null, so callers
// have to check it.
TEST(CommonStoryboardTest, LooksUpRegisteredScreens) {
  uikit::UIStoryboard::registerViewController("Lookup", "Card", [] { return std::make_shared<uikit::UIViewController>(); });
  EXPECT_NE(Common::getVCWithSotryBoardName("Lookup", "Card"), nullptr);
  EXPECT_EQ(Common::getVCWithSotryBoardName("Lookup", "Nope"), nullptr);
  EXPECT_EQ(Common::getVCWithSotryBoardName("Nope", "Card"), nullptr);
}

}  // namespace
