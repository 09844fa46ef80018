#include "tools/demo/monkey/OddText.h"

#include <random>
#include <vector>

#include "platform/foundation/Unicode.h"
#include "tools/demo/monkey/SeededDraws.h"

namespace monkey {
namespace {

using Pieces = std::vector<const char*>;

const Pieces kEmoji = {
    "👨‍👩‍👧‍👦",
    "👩🏽‍💻",
    "🏳️‍🌈",
    "🇨🇳",
    "🇮🇹",
    "🇧🇷",
    "🇮🇳",
    "👍🏿",
    "1️⃣",
    "#️⃣",
    "❤️",
    "🧑‍🤝‍🧑",
    "🏴󠁧󠁢󠁳󠁣󠁴󠁿",  // a flag of tag characters
    "🇦",                             // one regional indicator, half a flag
    "\u200D",                        // a joiner with nothing to join
    "🏻",                          // a skin tone on nothing
    "☺︎",                        // text presentation
    "🫠",
    "😀",
    " ",
};

const Pieces kRightToLeft = {
    "مرحبا",  "بالعالم", "السلام عليكم", "שלום", "עולם", "ـــ", "۱۲۳", "ﷺ", "123", "abc", "Mia", "(", ")", "!", " ",
    "\u202E",  // right-to-left override
    "\u202C",  // pop directional formatting, sometimes with nothing to pop
    "\u200F",  // right-to-left mark
    "\u200E",  // left-to-right mark
    "\u2067",  // right-to-left isolate
    "\u2069",  // pop directional isolate
};

const Pieces kBases = {"a", "e", "o", "Z", "ก", "क", "中", "ع", ""};

const Pieces kScripts = {
    "สวัสดีครับ", "नमस्ते दुनिया", "안녕하세요", "Привет", "Γειά σου", "こんにちは", "你好世界",
    "ሰላም",     "ᚠᛇᚻ",        "𝕳𝖊𝖑𝖑𝖔",      "𠜎𠜱",   "ñ",        " ",
};

const Pieces kInvisible = {
    "\u200B",  // zero-width space
    "\uFEFF",  // byte order mark
    "\u00A0",  // no-break space
    "\t",     " ",
    "\u2028",  // line separator
    "\u2029",  // paragraph separator
    "\u3000",  // ideographic space
    "\u00AD",  // soft hyphen
    "\u2060",  // word joiner
    "\uFFFC", "\uFFFD", ".",
};

// Code point ranges a long mixed text draws from, all in the basic plane so
// that each is one UTF-16 code unit.
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kLongRanges[] = {
    {U'a', U'z'},     {0x4E00, 0x9FFF}, {0x0627, 0x064A}, {0x05D0, 0x05EA},
    {0x0300, 0x036F}, {0x0E01, 0x0E2E}, {U' ', U' '},
};
// Combining marks heaped on letters.
constexpr Range kMarks[] = {{0x0300, 0x036F}, {0x20D0, 0x20F0}};

class Chance {
 public:
  explicit Chance(std::uint32_t seed) : engine_(seed) {}
  std::size_t below(std::size_t n) { return scaled(static_cast<std::uint32_t>(engine_()), n); }
  char32_t in(const Range& range) { return range.first + static_cast<char32_t>(below(range.last - range.first + 1)); }
  const char* of(const Pieces& pieces) { return pieces[below(pieces.size())]; }

 private:
  std::mt19937 engine_;
};

std::string joined(Chance& chance, const Pieces& pieces) {
  std::string text;
  const std::size_t count = 1 + chance.below(OddText::kMostPieces);
  for (std::size_t i = 0; i < count; ++i) text += chance.of(pieces);
  return text;
}

std::string heapedMarks(Chance& chance) {
  std::string text;
  const std::size_t letters = 1 + chance.below(OddText::kMostPieces);
  for (std::size_t i = 0; i < letters; ++i) {
    text += chance.of(kBases);
    const std::size_t marks = 1 + chance.below(OddText::kMostMarks);
    for (std::size_t m = 0; m < marks; ++m) {
      foundation::UTF8::append(text, chance.in(kMarks[chance.below(std::size(kMarks))]));
    }
  }
  return text;
}

// kLongTextCharacters characters: mixed from every range, or one letter
// over and over (a word no line can break).
std::string longText(Chance& chance) {
  std::string text;
  const bool oneWord = chance.below(2) == 0;
  const char32_t letter = chance.in(kLongRanges[0]);
  for (std::size_t i = 0; i < OddText::kLongTextCharacters; ++i) {
    foundation::UTF8::append(text, oneWord ? letter : chance.in(kLongRanges[chance.below(std::size(kLongRanges))]));
  }
  return text;
}

}  // namespace

OddText::Kind OddText::kindOf(std::uint32_t draw) {
  return static_cast<Kind>(scaled(draw, static_cast<std::size_t>(Kind::Count)));
}

std::string OddText::make(std::uint32_t draw) {
  Chance chance(draw);
  switch (kindOf(draw)) {
    case Kind::Emoji:
      return joined(chance, kEmoji);
    case Kind::RightToLeft:
      return joined(chance, kRightToLeft);
    case Kind::Combining:
      return heapedMarks(chance);
    case Kind::Scripts:
      return joined(chance, kScripts);
    case Kind::Invisible:
      return joined(chance, kInvisible);
    default:
      return longText(chance);
  }
}

}  // namespace monkey
