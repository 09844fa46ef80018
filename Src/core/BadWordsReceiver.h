#pragma once
// BadWordsReceiver: takes the server's sensitive-word list, which the login
// session downloads once a day. The keeper of the list used by the room chat
// implements it and installs its one instance at start-up with
// SharedInstance<BadWordsReceiver>::set; until then the download is not made.
//
// Thread safety: main thread only.

#include "platform/foundation/Value.h"

class BadWordsReceiver {
 public:
  virtual ~BadWordsReceiver() = default;
  // The accepted reply of "Index"/"badwords"; its "deny" entry, when a
  // non-empty list, replaces the sensitive words.
  virtual void handleWhenGetBadWordsDic(const foundation::Value& reply) = 0;
};
