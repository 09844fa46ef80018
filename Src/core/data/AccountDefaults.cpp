/*
 * Clears one person's values from the standard user defaults in two passes, fixed platform keys
 * first, then page keys, and writes the result out once at the end.
 */
#include "Src/core/data/AccountDefaults.h"

#include "platform/foundation/UserDefaults.h"

bool AccountDefaults::removeAll() {
  const auto defaults = foundation::UserDefaults::standardUserDefaults();
  for (const char* key : {kWeiboUid, kWeiboAccessToken, kWeiboExpiresIn, kWeiboRemindIn, kWeiboScreenName,
                          kQQAccessToken, kQQOpenId, kQQExpirationDate}) {
    defaults->removeObjectForKey(key);
  }
  // Page keys have varying endings, so they are found by prefix.
  const foundation::Value stored = defaults->dictionaryRepresentation();
  for (const auto& [key, value] : stored.dictionaryValue()) {
    if (key.starts_with(kPageValuePrefix)) defaults->removeObjectForKey(key);
  }
  return defaults->synchronize();
}
