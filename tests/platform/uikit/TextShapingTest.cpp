#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "platform/foundation/Unicode.h"
#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/ScriptRuns.h"
#include "platform/uikit/TextFitting.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/TextShaper.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Timeouts.h"

namespace uikit {
namespace {

constexpr double kSize = 24;
constexpr double kTolerance = 0.001;
const char* const kFlag = "🇫🇷";                                     // two regional indicators
const char* const kFamily = "👨\u200D👩\u200D👧";                      // three people joined
const char* const kThumbSkinTone = "👍🏽";                              // a thumb and a skin tone
const char* const kArabicName = "محمد علي";                          // Muhammad Ali, right to left
const char* const kThai = "สวัสดีชาวโลก";                              // hello, world: words without spaces
const char* const kHindi = "नमस्ते दुनिया";                            // hello, world, with joined letters
const char* const kNoFontHas = "\U0010FFFD";                        // private use: no face has it

NSAttributedString styled(const std::string& text, NSLineBreakMode mode = NSLineBreakMode::ByTruncatingTail) {
  auto style = std::make_shared<NSParagraphStyle>();
  style->lineBreakMode = mode;
  return NSAttributedString(text, {UIFont::systemFontOfSize(kSize), UIColor::blackColor(), style});
}

double widthOf(const std::string& text) {
  return TextLayout(styled(text), TextLayout::kUnbounded).usedSize().width;
}

// An emoji sequence is one picture: as wide as one emoji, one cluster that
// no line splits, drawn whole or not at all.
TEST(TextShapingTest, AnEmojiSequenceIsOnePictureOneEmojiWide) {
  const double emoji = widthOf("😀");
  for (const char* sequence : {kFlag, kFamily, kThumbSkinTone, "\u2764\uFE0F\u200D\U0001F525"}) {
    SCOPED_TRACE(sequence);
    EXPECT_NEAR(widthOf(sequence), emoji, kTolerance);
    EXPECT_NEAR(UIFont::systemFontOfSize(kSize)->advanceOfText(sequence), emoji, kTolerance);
    const NSAttributedString text = styled(std::string(sequence) + sequence);
    const TextLayout narrow(text, emoji * 1.5);
    ASSERT_EQ(narrow.lines().size(), 2u) << "each line holds one whole sequence";
    EXPECT_EQ(narrow.lines()[0].clusters.size(), 1u);
    EXPECT_EQ(narrow.lines()[0].range.length * 2, text.length());
    const TextLayout one(text, TextLayout::kUnbounded, 1);
    EXPECT_EQ(fittedText(text, fitLines(text, one, {emoji * 1.9, kSize * 2})), std::string(sequence) + "…");
  }
}

// Arabic runs right to left with its letters in their joined forms: a
// letter inside a word is drawn with another glyph than alone, the first
// letter sits rightmost, Latin around it stays left to right, and the
// touch on the first letter finds it.
TEST(TextShapingTest, ArabicRunsRightToLeftWithJoinedLetters) {
  const TextLayout word(styled("سلم"), TextLayout::kUnbounded);  // seen, lam, meem
  const TextLine& line = word.lines().at(0);
  ASSERT_EQ(line.clusters.size(), 3u);
  EXPECT_TRUE(line.rightToLeft);
  EXPECT_EQ(line.clusters.back().index, 0u) << "the first letter is drawn rightmost";
  EXPECT_EQ(line.clusters.front().index, 2u);
  const TextLayout alone(styled("ل"), TextLayout::kUnbounded);
  const LineCluster& medial = line.clusters[1];
  ASSERT_EQ(medial.index, 1u);
  ASSERT_EQ(medial.glyphCount, 1u);
  EXPECT_NE(medial.glyphs[0].index, alone.lines().at(0).clusters.at(0).glyphs[0].index) << "lam takes its medial form";
  EXPECT_EQ(line.stringIndexForPosition(line.width - 1), 0u);
  EXPECT_EQ(line.stringIndexForPosition(1), 3u);

  const TextLayout mixed(styled("ab سلم cd"), TextLayout::kUnbounded);
  std::vector<uint64_t> order;
  for (const LineCluster& cluster : mixed.lines().at(0).clusters) order.push_back(cluster.index);
  EXPECT_EQ(order, (std::vector<uint64_t>{0, 1, 2, 5, 4, 3, 6, 7, 8}));
  EXPECT_FALSE(mixed.lines().at(0).rightToLeft);
}

// The bidirectional algorithm of the toolkit's lines: a paragraph's
// direction given or taken from its first strong letter, and each run at a
// level or above reversed to show.
TEST(TextShapingTest, BidiLevelsFollowTheParagraphsDirectionAndOrderRunsByLevel) {
  const std::vector<char32_t> hello = {U'H', U'i', U' ', U'y', U'o', U'u', U'!'};
  const BidiParagraph natural = bidiParagraph(hello, BidiDirection::Natural);
  EXPECT_FALSE(natural.rightToLeft);
  EXPECT_EQ(natural.levels, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0}));
  const BidiParagraph rightToLeft = bidiParagraph(hello, BidiDirection::RightToLeft);
  EXPECT_TRUE(rightToLeft.rightToLeft);
  EXPECT_EQ(rightToLeft.levels, (std::vector<uint8_t>{2, 2, 2, 2, 2, 2, 1}))
      << "the mark ends the sentence on the left";
  EXPECT_EQ(bidiVisualOrder(rightToLeft.levels), (std::vector<size_t>{6, 0, 1, 2, 3, 4, 5}));
  // Hebrew first: the paragraph runs right to left, its number left to right.
  const std::vector<char32_t> hebrew = {U'א', U'ב', U' ', U'1', U'2'};
  const BidiParagraph first = bidiParagraph(hebrew, BidiDirection::Natural);
  EXPECT_TRUE(first.rightToLeft);
  EXPECT_EQ(bidiVisualOrder(first.levels), (std::vector<size_t>{3, 4, 2, 1, 0}));
}

// Lines of several scripts that a reader meets: each word is shaped in its
// own script's rules (Arabic joined after Hebrew as alone), so it has the
// glyphs it has alone, whatever stands beside it.
TEST(TextShapingTest, EachWordOfAMixedLineIsShapedInItsOwnScript) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"Hebrew then Arabic", {"שלום", "مرحبا"}},
      {"Arabic then Hebrew", {"مرحبا", "שלום"}},
      {"Thai, Arabic and Hebrew", {"สวัสดี", "مرحبا", "שלום"}},
      {"Persian with digits", {"سلام", "۱۲۳", "دنیا", "2024"}},
      {"Arabic with emoji", {"مرحبا", "😀", "بكم"}},
      {"Hebrew with Arabic in brackets", {"שלום", "(مرحبا)"}},
  };
  TextShaper& shaper = TextShaper::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string line;
    std::vector<std::size_t> starts;
    for (const std::string& word : c.words) {
      if (!line.empty()) line += u' ';
      starts.push_back(line.size());
      line += foundation::UTF16::fromUTF8(word);
    }
    const auto shaped = shaper.shape(line, 0, line.size());
    for (std::size_t w = 0; w < c.words.size(); ++w) {
      const std::u16string word = foundation::UTF16::fromUTF8(c.words[w]);
      const auto alone = shaper.shape(word, 0, word.size());
      std::vector<unsigned> inLine;
      std::vector<unsigned> byItself;
      for (const ShapedCluster& cluster : shaped->clusters) {
        if (cluster.index < starts[w] || cluster.index >= starts[w] + word.size()) continue;
        for (uint32_t g = 0; g < cluster.glyphCount; ++g) inLine.push_back(shaped->glyphs[cluster.glyph + g].index);
      }
      for (const ShapedCluster& cluster : alone->clusters) {
        for (uint32_t g = 0; g < cluster.glyphCount; ++g) byItself.push_back(alone->glyphs[cluster.glyph + g].index);
      }
      EXPECT_EQ(inLine, byItself) << c.words[w];
    }
  }
}

// Script runs: spaces, punctuation, digits and marks take the script
// before them (at the start, the first after them); a closing bracket takes
// its opening one's.
TEST(TextShapingTest, SpacesPunctuationAndMarksJoinTheScriptBesideThem) {
  const auto runsOf = [](const std::string& text) {
    std::string runs;
    for (const int script : scriptsOf(foundation::UTF8::codePoints(text))) runs += scriptCode(script)[0];
    return runs;
  };
  EXPECT_EQ(runsOf("ab שלום"), "LLLHHHH");
  EXPECT_EQ(runsOf("1. שלום"), "HHHHHHH") << "the start takes the first script after it";
  EXPECT_EQ(runsOf("א (b) ג"), "HHHLHHH") << "the closing bracket takes the opening one's";
  EXPECT_EQ(runsOf("مرحبا, ab"), "AAAAAAALL");
  EXPECT_EQ(runsOf("e\u0301א"), "LLH") << "a mark takes its base's";
  EXPECT_EQ(runsOf("!?"), "ZZ") << "no script of its own: Common";
  EXPECT_EQ(likelyLanguage(scriptsOf({U'ا'})[0]), "ar");
  EXPECT_EQ(likelyLanguage(scriptsOf({U'!'})[0]), "");
}

// A right-to-left line cut at its end loses its left side: the ellipsis
// stands on the left, the name's start stays on the right.
TEST(TextShapingTest, ARightToLeftLineIsCutAtItsEndOnTheLeft) {
  const NSAttributedString text = styled(kArabicName);
  const TextLayout layout(text, TextLayout::kUnbounded, 1);
  const double box = layout.usedSize().width * 0.6;
  const std::vector<FittedLine> lines = fitLines(text, layout, {box, kSize * 2});
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_FALSE(lines[0].glyphs.empty());
  EXPECT_TRUE(lines[0].glyphs.front().ellipsis);
  EXPECT_EQ(lines[0].glyphs.back().index, 0u) << "the first letter is kept, on the right";
}

// Thai and Hindi are drawn from faces of their scripts: every cluster has
// glyphs, none of them a missing-glyph box, and measures what it draws.
TEST(TextShapingTest, ThaiAndHindiAreDrawnFromFacesOfTheirScripts) {
  for (const char* text : {kThai, kHindi}) {
    SCOPED_TRACE(text);
    const TextLayout layout(styled(text), TextLayout::kUnbounded);
    double drawn = 0;
    for (const LineCluster& cluster : layout.lines().at(0).clusters) {
      drawn += cluster.advance;
      if (cluster.space) continue;
      ASSERT_GT(cluster.glyphCount, 0u) << "at " << cluster.index;
      for (uint32_t g = 0; g < cluster.glyphCount; ++g) EXPECT_NE(cluster.glyphs[g].index, 0u) << "at " << cluster.index;
    }
    EXPECT_GT(drawn, 0);
    EXPECT_NEAR(UIFont::systemFontOfSize(kSize)->advanceOfText(text), drawn, kTolerance);
  }
}

// Every script a phone draws has a face here: a word of each is drawn with
// glyphs, none of them the missing-glyph box.
TEST(TextShapingTest, EveryScriptAPhoneDrawsHasAFace) {
  const char* const words[] = {
      "สวัสดี", "नमस्ते", "নমস্কার", "வணக்கம்", "నమస్కారం", "ನಮಸ್ಕಾರ", "നമസ്കാരം", "નમસ્તે", "ਸਤ ਸ੍ਰੀ", "ନମସ୍କାର",
      "ආයුබෝවන්", "សួស្តី", "ສະບາຍດີ", "မင်္ဂလာပါ", "བཀྲ་ཤིས", "ሰላም", "გამარჯობა", "Բարեւ", "שלום", "مرحبا",
      "سلام", "ܫܠܡܐ", "ދިވެހި", "안녕하세요", "こんにちは", "カタカナ", "你好", "Привет", "Γειά", "Xin chào",
      "ᏣᎳᎩ", "ᠮᠣᠩᠭᠣᠯ", "ᐃᓄᒃᑎᑐᑦ", "ⵜⴰⵎⴰⵣⵉⵖⵜ", "ꆈꌠꉙ", "ߒߞߏ", "ᮘᮞ ᮞᮥᮔ᮪ᮓ", "ꦧꦱꦗꦮ", "ᥖᥭᥰ", "ᱥᱟᱱᱛᱟᱲᱤ"};
  for (const char* word : words) {
    SCOPED_TRACE(word);
    const TextLayout layout(styled(word), TextLayout::kUnbounded);
    for (const LineCluster& cluster : layout.lines().at(0).clusters) {
      if (cluster.space) continue;
      ASSERT_GT(cluster.glyphCount, 0u) << "at " << cluster.index;
      for (uint32_t g = 0; g < cluster.glyphCount; ++g) EXPECT_NE(cluster.glyphs[g].index, 0u) << "at " << cluster.index;
    }
  }
}

// A character no face has is drawn as the missing-glyph box: one glyph,
// as wide as it measures, never nothing.
TEST(TextShapingTest, ACharacterNoFaceHasIsAMissingGlyphBox) {
  const TextLayout layout(styled(kNoFontHas), TextLayout::kUnbounded);
  const LineCluster& box = layout.lines().at(0).clusters.at(0);
  ASSERT_EQ(box.glyphCount, 1u);
  EXPECT_EQ(box.glyphs[0].index, 0u) << "the face's missing glyph";
  EXPECT_GT(box.advance, 0);
  EXPECT_NEAR(UIFont::systemFontOfSize(kSize)->advanceOfText(kNoFontHas), box.advance, kTolerance);
}

// The monospaced family draws Latin text in columns, every character one
// advance wide, and takes the system chain's faces for what its face lacks
// (CJK, emoji, Thai): those measure as in the system family and are drawn
// with glyphs, never the missing-glyph box.
TEST(TextShapingTest, MonospacedTextTakesItsFaceAndTheChainForTheRest) {
  const UIFontPtr mono = UIFont::monospacedSystemFontOfSize(kSize, false);
  const UIFontPtr system = UIFont::systemFontOfSize(kSize);
  EXPECT_NEAR(mono->advanceOfText("iiii"), mono->advanceOfText("WWWW"), kTolerance);
  EXPECT_NEAR(mono->advanceOfText("i"), mono->advance(U'W'), kTolerance);
  EXPECT_LT(system->advanceOfText("iiii") + kSize, system->advanceOfText("WWWW"));
  EXPECT_EQ(mono->lineHeight(), system->lineHeight()) << "lines of either family are as high";
  for (const char* text : {"你好", kFlag, kThai, "안녕"}) {
    SCOPED_TRACE(text);
    EXPECT_NEAR(mono->advanceOfText(text), system->advanceOfText(text), kTolerance);
    const TextLayout layout(NSAttributedString(text, {mono, UIColor::blackColor()}), TextLayout::kUnbounded);
    for (const LineCluster& cluster : layout.lines().at(0).clusters) {
      ASSERT_GT(cluster.glyphCount, 0u) << "at " << cluster.index;
      for (uint32_t g = 0; g < cluster.glyphCount; ++g) EXPECT_NE(cluster.glyphs[g].index, 0u) << "at " << cluster.index;
    }
  }
}

// The reference pictures: a flag, a family, an Arabic name, Thai, Hindi,
// Korean, Hebrew, Arabic and Thai on one line, and a character no face
// has, as the phone draws them.
TEST(TextShapingTest, ShapedTextMatchesItsReferencePictures) {
  supporttest::TestEnvironment environment;
  struct Case {
    const char* name;
    std::string text;
    UIFontPtr font = UIFont::systemFontOfSize(kSize);
  };
  for (const Case& c : {Case{"uikit-text-flag", std::string(kFlag) + " France"},
                        Case{"uikit-text-family", std::string(kFamily) + " " + kThumbSkinTone + " family"},
                        Case{"uikit-text-arabic", std::string(kArabicName) + " · Ali"},
                        Case{"uikit-text-thai", kThai},
                        Case{"uikit-text-hindi", kHindi},
                        Case{"uikit-text-korean", "안녕하세요 세계"},
                        Case{"uikit-text-mixed-scripts", "שלום مرحبا สวัสดี"},
                        Case{"uikit-text-missing-glyph", std::string("Box ") + kNoFontHas},
                        Case{"uikit-text-monospace", "iW 你好 🇫🇷", UIFont::monospacedSystemFontOfSize(kSize, false)}}) {
    SCOPED_TRACE(c.name);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 40));
    label->setBackgroundColor(UIColor::whiteColor());
    label->setFont(c.font);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(c.text);
    EXPECT_TRUE(screens::matchesReference(*label, c.name, 2));
  }
}

// A hostile text (a word of a million letters, ten thousand emoji) is laid
// out only as far as a layout takes in, and is measured and drawn in
// bounded time, however much of it is clipped away.
TEST(TextShapingTest, AHugeTextIsMeasuredAndDrawnInBoundedTime) {
  supporttest::TestEnvironment environment;
  // A guard for one measuring and drawing, far above what the bounded work
  // takes even in a sanitised build (well under a second), and below what
  // laying out the whole million-letter word took. It is read on the
  // thread's own processor clock, which other work on a busy machine does
  // not move.
  constexpr auto kGuard = supporttest::scaled(std::chrono::seconds(4));
  const auto threadTime = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  };
  std::string emoji;
  for (int i = 0; i < 10000; ++i) emoji += "😀";
  for (const std::string& text : {std::string(1 << 20, 'w'), emoji}) {
    SCOPED_TRACE(text.substr(0, 4));
    const TextLayout layout(styled(text), 300);
    ASSERT_FALSE(layout.lines().empty());
    EXPECT_LE(layout.lines().back().range.end(), TextLayout::kMostLaidOutUnits);
    for (const long lines : {1L, 0L}) {
      const auto start = threadTime();
      auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 300, 40));
      label->setNumberOfLines(lines);
      label->setText(text);
      EXPECT_GT(label->sizeThatFits({300, 0}).height, 0);
      const UIImagePtr image = renderToImage(*label, 2);
      ASSERT_NE(image, nullptr);
      EXPECT_LT(threadTime() - start, kGuard);
    }
  }
}

}  // namespace
}  // namespace uikit
