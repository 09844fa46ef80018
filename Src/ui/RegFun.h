#pragma once
// Whole-text pattern checks (e-mail, mobile number, digits) and the
// recognition of links to the community's sister web site.
//
// Thread safety: stateless; callable from any thread.

#include <functional>
#include <optional>
#include <string>

class RegFun {
 public:
  // Root address of the sister site (ends in "/") and its API address
  // (ends in "/?").
  static constexpr const char* kSiteRootURL = "http://www.zavevoza.com/";
  static constexpr const char* kSiteAPIURL = "http://www.zavevoza.com/api/?";

  // Link kinds of validateUrl with a callback.
  enum LinkKind : int { kLinkNone = 0, kLinkJournal = 1, kLinkNumber = 2, kLinkUser = 3, kLinkZp = 4, kLinkInfo = 5 };
  using ValidateBlock = std::function<void(int kind, const std::optional<std::string>& identifier)>;

  static bool isValidateEmail(const std::string& text);
  // Any of the carriers' patterns; the first accepts every 11-digit number
  // starting with 1.
  static bool checkPhoneLegal(const std::string& text);
  // Digits only; the empty text too.
  static bool checkIsNumber(const std::string& text);
  // The journal or group identifier in a sister-site link, or nullopt.
  static std::optional<std::string> validateUrl(const std::string& link);
  // Calls `block` once with the first matching kind and its identifier;
  // no call for an info link whose remainder is not numeric.
  static void validateUrl(const std::string& link, const ValidateBlock& block);
};
