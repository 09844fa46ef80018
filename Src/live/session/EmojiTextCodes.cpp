/*
 * Swaps emoji for bracketed codes and back. Both directions share one table and run one full
 * replacement pass per row, so a later row works on the output of the earlier ones.
 */
#include "Src/live/session/EmojiTextCodes.h"

namespace {

// `from` must not be empty, since an empty search text would match forever.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  while (at != std::string::npos) {
    text.replace(at, from.size(), to);
    // Searching resumes behind the inserted text, so a replacement is never matched again by the
    // same pass. In "a😊b" the match is at byte 1, four bytes become "[):]", and the search goes on
    // at byte 5.
    at = text.find(from, at + to.size());
  }
  return text;
}

}  // namespace

const std::vector<std::pair<std::string_view, std::string_view>>& EmojiTextCodes::table() {
  static const std::vector<std::pair<std::string_view, std::string_view>> rows = {
      {"\U0001F60A", "[):]"},   {"\U0001F603", "[:D]"},   {"\U0001F609", "[;)]"},   {"\U0001F62E", "[:-o]"},
      {"\U0001F60B", "[:p]"},   {"\U0001F60E", "[(H)]"},  {"\U0001F621", "[:@]"},   {"\U0001F616", "[:s]"},
      {"\U0001F633", "[:$]"},   {"\U0001F61E", "[:(]"},   {"\U0001F62D", "[:'(]"},  {"\U0001F610", "[:|]"},
      {"\U0001F607", "[(a)]"},  {"\U0001F62C", "[8o|]"},  {"\U0001F606", "[8-|]"},  {"\U0001F631", "[+o(]"},
      {"\U0001F385", "[<o)]"},  {"\U0001F634", "[|-)]"},  {"\U0001F615", "[*-)]"},  {"\U0001F637", "[:-#]"},
      {"\U0001F62F", "[:-*]"},  {"\U0001F60F", "[^o)]"},  {"\U0001F611", "[8-)]"},  {"\U0001F496", "[(|)]"},
      {"\U0001F494", "[(u)]"},  {"\U0001F319", "[(S)]"},  {"\U0001F31F", "[(*)]"},  {"\U0001F31E", "[(#)]"},
      {"\U0001F308", "[(R)]"},  {"\U0001F61A", "[(})]"},  {"\U0001F60D", "[({)]"},  {"\U0001F48B", "[(k)]"},
      {"\U0001F339", "[(F)]"},  {"\U0001F342", "[(W)]"},  {"\U0001F44D", "[(D)]"},
  };
  return rows;
}

std::string EmojiTextCodes::convertToTextCodes(const std::string& text) {
  std::string result = text;
  for (const auto& [emoji, code] : table()) result = replaceAll(std::move(result), emoji, code);
  return result;
}

std::string EmojiTextCodes::convertToEmoji(const foundation::Value& text) {
  if (!text.isString()) return std::string();
  std::string result = text.stringValue();
  // A code the sender typed by hand is replaced too: "[:D]" arrives as an emoji.
  for (const auto& [emoji, code] : table()) result = replaceAll(std::move(result), code, emoji);
  return result;
}
