#pragma once
// BadWordsManager: the words a room chat text may not contain. The list
// starts as the built-in one, is replaced by each non-empty list the
// application server sends (kept in the key-value store under
// "DenyWordsArrayLocalKey", so a later launch starts from it), and answers
// which listed word a text about to be sent contains.
//
// Entries of a server list that are not texts, or are empty, are skipped:
// an empty word would refuse every text. The app's instance is the
// receiver of the login session's daily download (BadWordsReceiver).
//
// Thread safety: main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Src/core/BadWordsReceiver.h"
#include "platform/foundation/Value.h"

class BadWordsManager : public BadWordsReceiver {
 public:
  static constexpr const char* kDenyWordsArrayLocalKey = "DenyWordsArrayLocalKey";
  static constexpr const char* kDenyKey = "deny";

  // The app's list, created on first use and installed as the login
  // session's BadWordsReceiver.
  static std::shared_ptr<BadWordsManager> sharedInstance();
  // The stored server list when the store holds one, else the built-in list.
  BadWordsManager();

  static const std::vector<std::string>& builtInWords();

  // Takes the reply's "deny" list when it has at least one entry, and
  // stores it; anything else changes nothing.
  void handleWhenGetBadWordsDic(const foundation::Value& reply) override;
  // The first listed word, in list order, that occurs in the text
  // (case-sensitive substring); nothing when none does.
  std::optional<std::string> handleCanSendWithSendText(const std::string& text) const;

  const std::vector<std::string>& denyWordsArray() const { return denyWordsArray_; }

 private:
  static std::vector<std::string> wordsOf(const foundation::Value& list);

  std::vector<std::string> denyWordsArray_;
};
