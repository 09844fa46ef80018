/*
 * Checks texts against fixed patterns and sorts site links by kind, pulling out the id. Both
 * validateUrl forms first try the journal path and then the journal share link, through the same
 * helpers. After that the returning form tries group links, while the block form tells number, zp,
 * user and info links apart.
 */
#include "Src/ui/RegFun.h"

#include <array>
#include <vector>

#include "platform/foundation/Text.h"

namespace {

// The part after the last dot takes two to four letters: "info" matches, "museum" does not.
constexpr const char* kEmailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
constexpr std::array<const char*, 4> kPhonePatterns = {
    "^1\\d{10}$",
    "^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\\d)\\d{7}$",
    "^1(3[0-2]|5[256]|8[56])\\d{8}$",
    "^1((33|53|8[09])[0-9]|349)\\d{7}$",
};
// The star also accepts an empty text, unlike the plus below, which keeps empty link components
// from passing as an id.
constexpr const char* kNumberPattern = "^[0-9]*$";
constexpr const char* kNumericComponentPattern = "^[0-9]+$";
constexpr const char* kJournalPath = "Journal/getInfo/id/";
constexpr const char* kGroupPath = "Group/info/id/";
constexpr const char* kUserPath = "user/";
constexpr const char* kInfoPath = "Info/detail/id/";
constexpr const char* kZpPrefix = "zp";

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Keeps empty parts: "a//b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The first "/"-separated component of the link made only of digits.
std::optional<std::string> firstNumericComponent(const std::string& link) {
  for (const std::string& part : split(link, '/')) {
    if (foundation::RegularExpression::wholeMatch(kNumericComponentPattern, part)) return part;
  }
  return std::nullopt;
}

// The "id=" value of an API share link of a journal.
std::optional<std::string> journalShareId(const std::string& link) {
  const std::string api = RegFun::kSiteAPIURL;
  if (!startsWith(link, api)) return std::nullopt;
  // Parts are compared whole and in no fixed order, so the API URL must end right where the first
  // parameter begins. A rest of "m=Share&a=journalShareNew&id=57" gives "57"; without both markers
  // the id is dropped.
  const std::vector<std::string> parts = split(link.substr(api.size()), '&');
  bool share = false;
  bool journal = false;
  std::optional<std::string> id;
  for (const std::string& part : parts) {
    share = share || part == "m=Share";
    journal = journal || part == "a=journalShareNew";
    if (!id && startsWith(part, "id=")) id = part.substr(3);
  }
  return share && journal ? id : std::nullopt;
}

std::optional<std::string> journalLinkId(const std::string& link) {
  if (!startsWith(link, std::string(RegFun::kSiteRootURL) + kJournalPath)) return std::nullopt;
  return firstNumericComponent(link);
}

}  // namespace

bool RegFun::isValidateEmail(const std::string& text) {
  return foundation::RegularExpression::wholeMatch(kEmailPattern, text);
}

bool RegFun::checkPhoneLegal(const std::string& text) {
  for (const char* pattern : kPhonePatterns) {
    if (foundation::RegularExpression::wholeMatch(pattern, text)) return true;
  }
  return false;
}

bool RegFun::checkIsNumber(const std::string& text) {
  return foundation::RegularExpression::wholeMatch(kNumberPattern, text);
}

std::optional<std::string> RegFun::validateUrl(const std::string& link) {
  // A journal path without a numeric component falls through to the next checks instead of ending
  // the search.
  if (auto id = journalLinkId(link)) return id;
  if (auto id = journalShareId(link)) return id;
  if (startsWith(link, std::string(kSiteRootURL) + kGroupPath)) return firstNumericComponent(link);
  return std::nullopt;
}

void RegFun::validateUrl(const std::string& link, const ValidateBlock& block) {
  if (!block) return;
  // Each hit returns at once, so the block runs at most once per link.
  if (auto id = journalLinkId(link)) return block(kLinkJournal, id);
  if (auto id = journalShareId(link)) return block(kLinkJournal, id);
  const std::string root = kSiteRootURL;
  if (startsWith(link, root)) {
    const std::string rest = link.substr(root.size());
    if (checkIsNumber(rest)) return block(kLinkNumber, rest);
    // A rest of "zp12" reports "12"; what follows the prefix is not checked for digits.
    if (startsWith(rest, kZpPrefix)) return block(kLinkZp, rest.substr(std::string(kZpPrefix).size()));
    const std::string user = root + kUserPath;
    if (startsWith(link, user) && checkIsNumber(link.substr(user.size()))) {
      return block(kLinkUser, link.substr(user.size()));
    }
  }
  const std::string info = root + kInfoPath;
  if (startsWith(link, info)) {
    const std::string rest = link.substr(info.size());
    // An info link whose rest is not numeric returns without calling the block, so callers cannot
    // count on a call.
    if (checkIsNumber(rest)) block(kLinkInfo, rest);
    return;
  }
  block(kLinkNone, std::nullopt);
}
