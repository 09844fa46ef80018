// The bidirectional helper's guard: whatever explicit direction controls a
// paragraph holds, what the helper hands the library never opens past the
// algorithm's depth and never closes what is not open, and the levels are
// the algorithm's. The algorithm's explicit rules are restated here on
// their own (ExplicitRules below) as the tests' reference: every strong
// character's level follows from its explicit level and its type, so the
// reference checks the helper's levels, and it tells which input needs no
// guard, where the helper must answer what the library answers alone.
#include <fribidi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/platform/uikit/DirectionControls.h"
#include "tests/support/TestEnvironment.h"

namespace uikit {
namespace {

using uikittest::crashSequence;
using uikittest::kALM;
using uikittest::kControls;
using uikittest::kFSI;
using uikittest::kLRE;
using uikittest::kLRI;
using uikittest::kLRM;
using uikittest::kLRO;
using uikittest::kPDF;
using uikittest::kPDI;
using uikittest::kRLE;
using uikittest::kRLI;
using uikittest::kRLM;
using uikittest::kRLO;
using uikittest::randomControls;
using uikittest::utf8;

// Letters of both directions, a space and a digit among them.
constexpr char32_t kText[] = {U'a', U'א', U'ا', U' ', U'1'};

enum class Strong { None, Left, Right };

Strong strongOf(char32_t c) {
  if (c == U'a' || c == kLRM) return Strong::Left;
  if (c == U'א' || c == U'ا' || c == kRLM || c == kALM) return Strong::Right;
  return Strong::None;
}

// The algorithm's rules X1-X8 for text of the characters above: each
// strong character's level after them (and I1-I2), the openers it ignores
// for their depth and the closers that have nothing to close.
class ExplicitRules {
 public:
  ExplicitRules(const std::vector<char32_t>& text, bool rightToLeft) : levels(text.size(), -1), text_(text) {
    stack_.push_back({rightToLeft ? 1 : 0, Strong::None, false});
    for (i_ = 0; i_ < text.size(); ++i_) step(text[i_]);
  }

  std::vector<int> levels;  // of the strong characters; -1 for the rest
  int overflowed = 0;
  int stray = 0;
  std::vector<std::size_t> ignored;  // where the overflowed openers and stray closers stand

 private:
  struct Entry {
    int level;
    Strong override;
    bool isolate;
  };

  void step(char32_t c) {
    if (const Strong strong = strongOf(c); strong != Strong::None) {
      const Entry& top = stack_.back();
      const bool right = (top.override == Strong::None ? strong : top.override) == Strong::Right;
      levels[i_] = top.level + ((top.level & 1) != (right ? 1 : 0) ? 1 : 0);
    } else if (c == kLRE || c == kRLE || c == kLRO || c == kRLO) {
      const Strong override = c == kLRO ? Strong::Left : c == kRLO ? Strong::Right : Strong::None;
      if (!open(c == kRLE || c == kRLO, override, false) && overflowIsolates_ == 0) ++overflowEmbeddings_;
    } else if (c == kLRI || c == kRLI || c == kFSI) {
      if (open(c == kRLI || (c == kFSI && firstStrongIsRight()), Strong::None, true)) {
        ++validIsolates_;
      } else {
        ++overflowIsolates_;
      }
    } else if (c == kPDI) {
      if (overflowIsolates_ > 0) {
        --overflowIsolates_;
      } else if (validIsolates_ == 0) {
        strayAt();
      } else {
        overflowEmbeddings_ = 0;
        while (!stack_.back().isolate) stack_.pop_back();
        stack_.pop_back();
        --validIsolates_;
      }
    } else if (c == kPDF && overflowIsolates_ == 0) {
      if (overflowEmbeddings_ > 0) {
        --overflowEmbeddings_;
      } else if (!stack_.back().isolate && stack_.size() >= 2) {
        stack_.pop_back();
      } else {
        strayAt();
      }
    }
  }

  void strayAt() {
    ++stray;
    ignored.push_back(i_);
  }

  bool open(bool rightToLeft, Strong override, bool isolate) {
    const int level = rightToLeft ? (stack_.back().level + 1) | 1 : (stack_.back().level + 2) & ~1;
    if (level > kMostBidiDepth || overflowIsolates_ > 0 || overflowEmbeddings_ > 0) {
      ++overflowed;
      ignored.push_back(i_);
      return false;
    }
    stack_.push_back({level, override, isolate});
    return true;
  }

  // Rules P2-P3 over the first-strong isolate at i_, up to its closer.
  bool firstStrongIsRight() const {
    int depth = 0;
    for (std::size_t j = i_ + 1; j < text_.size(); ++j) {
      const char32_t c = text_[j];
      if (c == kLRI || c == kRLI || c == kFSI) ++depth;
      if (c == kPDI && depth-- == 0) return false;
      if (depth == 0 && strongOf(c) != Strong::None) return strongOf(c) == Strong::Right;
    }
    return false;
  }

  const std::vector<char32_t>& text_;
  std::vector<Entry> stack_;
  std::size_t i_ = 0;
  int overflowIsolates_ = 0;
  int overflowEmbeddings_ = 0;
  int validIsolates_ = 0;
};

// The library's levels for `text` alone, with no guard.
std::vector<uint8_t> libraryLevels(const std::vector<char32_t>& text, bool rightToLeft) {
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<uint8_t> levels(text.size());
  fribidi_get_bidi_types(chars, n, types.data());
  fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
  FriBidiParType base = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base,
                                                reinterpret_cast<FriBidiLevel*>(levels.data())),
            0);
  return levels;
}

// Each strong character's level is the one the algorithm gives it.
void expectTheAlgorithmsLevels(const std::vector<char32_t>& text, bool rightToLeft) {
  const std::vector<uint8_t> levels =
      bidiParagraph(text, rightToLeft ? BidiDirection::RightToLeft : BidiDirection::LeftToRight).levels;
  const ExplicitRules rules(text, rightToLeft);
  ASSERT_EQ(levels.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (rules.levels[i] >= 0) ASSERT_EQ(levels[i], rules.levels[i]) << "at " << i;
  }
}

// Random paragraphs of controls among letters, up to 600 characters, and
// well-formed ones (no closer with nothing open, nothing past the depth):
// the library is handed only well-formed paragraphs, each strong
// character takes the algorithm's level, and a paragraph that needs no
// guard takes the library's own levels. (The helper resolves first-strong
// isolates itself, as the algorithm does; the library's own resolution of
// one nested in embeddings differs, so a paragraph with one is compared
// with the reference alone.)
TEST(BidiLevelsTest, TheLibraryIsHandedOnlyWellFormedParagraphsAndTheLevelsAreTheAlgorithms) {
  constexpr int kParagraphs = 1500;
  constexpr std::size_t kLongest = 600;
  std::mt19937 random(20261216);
  int unguarded = 0;
  for (int p = 0; p < kParagraphs; ++p) {
    const bool rightToLeft = (p & 1) != 0;
    const bool wellFormed = (p & 2) != 0;
    const bool firstStrongIsolates = (p & 4) != 0;
    std::vector<char32_t> text(random() % kLongest);
    for (char32_t& c : text) {
      c = random() % 3 != 0 ? kControls[random() % std::size(kControls)] : kText[random() % std::size(kText)];
      if (c == kFSI && !firstStrongIsolates) c = U'a';
    }
    // A letter for each control the algorithm ignores, until none is left.
    for (bool mended = !wellFormed; !mended;) {
      const ExplicitRules rules(text, rightToLeft);
      for (const std::size_t i : rules.ignored) text[i] = U'a';
      mended = rules.ignored.empty();
    }
    SCOPED_TRACE(testing::Message() << "paragraph " << p << " of " << text.size());
    const BidiGuarded guarded =
        bidiGuarded(text, rightToLeft ? BidiDirection::RightToLeft : BidiDirection::LeftToRight);
    ASSERT_EQ(guarded.points.size(), text.size());
    EXPECT_EQ(guarded.rightToLeft, rightToLeft);
    const ExplicitRules handed(guarded.points, rightToLeft);
    EXPECT_EQ(handed.overflowed, 0);
    EXPECT_EQ(handed.stray, 0);
    expectTheAlgorithmsLevels(text, rightToLeft);
    const ExplicitRules alone(text, rightToLeft);
    if (alone.overflowed == 0 && alone.stray == 0 && std::find(text.begin(), text.end(), kFSI) == text.end()) {
      ++unguarded;
      EXPECT_EQ(bidiParagraph(text, rightToLeft ? BidiDirection::RightToLeft : BidiDirection::LeftToRight).levels,
                libraryLevels(text, rightToLeft));
    }
  }
  EXPECT_GT(unguarded, kParagraphs / 8) << "enough paragraphs need no guard";
}

// At the algorithm's depth: the opener past it is ignored and so is the
// closer that matches it; an isolate past it keeps everything inside it at
// its level; a closer with nothing open is ignored; a paragraph separator
// closes everything; a first-strong isolate runs as its first letter does.
TEST(BidiLevelsTest, ControlsTheAlgorithmIgnoresChangeNoLevel) {
  const auto repeated = [](char32_t c, int times) { return std::vector<char32_t>(times, c); };
  const auto concat = [](std::vector<std::vector<char32_t>> parts) {
    std::vector<char32_t> text;
    for (const auto& part : parts) text.insert(text.end(), part.begin(), part.end());
    return text;
  };
  struct Case {
    const char* name;
    std::vector<char32_t> text;
    std::size_t at;  // the letter whose level is checked
    uint8_t level;
  };
  const std::vector<char32_t> deepest = repeated(kLRE, 62);  // level 124
  const Case cases[] = {
      {"63 embeddings reach the depth", concat({repeated(kRLE, 63), {U'a'}}), 63, 126},
      {"the 64th is ignored", concat({repeated(kRLE, 64), {U'a'}}), 64, 126},
      {"its closer is ignored too", concat({repeated(kRLE, 64), {kPDF, U'a'}}), 65, 126},
      {"the next closer closes", concat({repeated(kRLE, 64), {kPDF, kPDF, U'a'}}), 66, 124},
      {"an isolate reaches the depth", concat({deepest, {kRLI, U'a', kPDI, U'b'}}), 63, 126},
      {"after it the level is back", concat({deepest, {kRLI, U'a', kPDI, U'b'}}), 65, 124},
      {"an isolate past the depth", concat({deepest, {kLRI, U'a'}}), 63, 124},
      {"ignores embeddings and closers inside",
       concat({deepest, {kLRI, kRLE, kPDF, kPDI, kPDF, U'b'}}), 67, 122},
      {"a closer with nothing open", {kPDF, kPDI, U'a'}, 2, 0},
      {"an isolate's closer closes its embeddings", {kRLI, kLRE, kLRE, kPDI, U'a'}, 4, 0},
      {"a paragraph separator closes everything", concat({repeated(kRLE, 80), {U'\u2029', U'a'}}), 81, 0},
      {"a first-strong isolate runs as its first letter", {kFSI, kRLI, U'a', kPDI, U'א', kPDI}, 4, 1},
      {"a first-strong isolate with no letter runs left to right", {kFSI, U'1', kPDI, U'א'}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BidiParagraph paragraph = bidiParagraph(c.text, BidiDirection::LeftToRight);
    ASSERT_LT(c.at, paragraph.levels.size());
    EXPECT_EQ(paragraph.levels[c.at], c.level);
  }
}

// Right-to-left letters and marks, Arabic numbers and the controls that
// open right to left may run right to left, and a text with none of them
// shows left to right throughout: random texts of letters, digits, marks
// and controls. Two Arabic-Indic digits turn the space between them right
// to left with no right-to-left letter anywhere.
TEST(BidiLevelsTest, ATextWithNothingThatMayRunRightToLeftShowsLeftToRight) {
  constexpr int kTexts = 2000;
  constexpr std::size_t kLongest = 12;
  const std::vector<char32_t> alphabet = [] {
    std::vector<char32_t> letters = {U'a', U'1', U' ', U'(', U'א', U'ب', U'٣', U'中', U'\u0301', U'\u2029'};
    letters.insert(letters.end(), std::begin(kControls), std::end(kControls));
    return letters;
  }();
  const auto hasOdd = [](const std::vector<uint8_t>& levels) {
    return std::any_of(levels.begin(), levels.end(), [](uint8_t level) { return level & 1; });
  };
  for (const char32_t c : {U'א', U'ب', U'٣', U'\u0600', kRLM, kALM, kRLE, kRLO, kRLI, kFSI}) {
    EXPECT_TRUE(bidiMayRunRightToLeft(c)) << static_cast<unsigned>(c);
  }
  EXPECT_TRUE(hasOdd(bidiParagraph({U'١', U' ', U'٢'}, BidiDirection::Natural).levels));
  std::mt19937 random(5);
  int checked = 0;
  for (int t = 0; t < kTexts; ++t) {
    std::vector<char32_t> text(1 + random() % kLongest);
    for (char32_t& c : text) c = alphabet[random() % alphabet.size()];
    if (std::any_of(text.begin(), text.end(), bidiMayRunRightToLeft)) continue;
    ++checked;
    EXPECT_FALSE(hasOdd(bidiParagraph(text, BidiDirection::Natural).levels)) << utf8(text);
  }
  EXPECT_GT(checked, kTexts / 10);
}

// The sequence that broke the library, in both directions and as a label's
// text: drawn, with the algorithm's levels.
TEST(BidiLevelsTest, TheSequenceThatBrokeTheLibraryDrawsWithTheAlgorithmsLevels) {
  supporttest::TestEnvironment environment;
  const std::vector<char32_t> text = crashSequence();
  for (const bool rightToLeft : {false, true}) expectTheAlgorithmsLevels(text, rightToLeft);
  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 200));
  label->setNumberOfLines(0);
  label->setText("x" + utf8(text) + "שלום");
  EXPECT_NE(renderToImage(*label, 1), nullptr);
}

// Random runs of controls alone, up to 10,000 of them, as a label's text:
// each is measured and drawn.
TEST(BidiLevelsTest, AnyRunOfControlsDrawsInALabel) {
  supporttest::TestEnvironment environment;
  constexpr int kRuns = 40;
  constexpr std::size_t kLongest = 10000;
  std::mt19937 random(7);
  for (int r = 0; r < kRuns; ++r) {
    const std::vector<char32_t> text = randomControls(random, 1 + random() % kLongest);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 120, 60));
    label->setNumberOfLines(0);
    label->setText(utf8(text));
    ASSERT_NE(renderToImage(*label, 1), nullptr) << "run " << r;
  }
}

}  // namespace
}  // namespace uikit
