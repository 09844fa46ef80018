#pragma once
// The script of each character of a paragraph, as text systems itemise
// text before shaping it, so each run is shaped with its own script's rules
// (Arabic joined after Hebrew, Thai beside both). Characters of no script
// of their own (spaces, punctuation, digits, emoji: the Common script) and
// those that take their base's (marks: Inherited) join the script before
// them, or at the paragraph's start the first one after them; a closing
// bracket takes the script of the bracket it closes (among the innermost
// kMostOpenBrackets still open), so a pair is shaped alike. Scripts are ICU's (UScriptCode); a paragraph with no script of its
// own is Common throughout.
//
// Thread safety: plain functions of their arguments.

#include <string>
#include <vector>

namespace uikit {

// One script for each code point of `points`.
std::vector<int> scriptsOf(const std::vector<char32_t>& points);

// The script's ISO 15924 code ("Arab"), and the language most likely
// written in it (BCP 47, "ar"; empty for Common).
std::string scriptCode(int script);
std::string likelyLanguage(int script);

}  // namespace uikit
