#pragma once
// AccountDefaults: the values of the standard user defaults that belong to
// the person logged in: the social platforms' ids, names and tokens, and
// what web pages stored through the script bridge (keys beginning with
// kPageValuePrefix, one scope per user). Log-out removes them all, so
// nothing of one person is left on the device for the next.
//
// Thread safety: every member may be called from any thread.

#include <string>

struct AccountDefaults {
  // Weibo: the user's id, token, token lifetimes and screen name.
  static constexpr const char* kWeiboUid = "com.sina.uid";
  static constexpr const char* kWeiboAccessToken = "com.sina.access_token";
  static constexpr const char* kWeiboExpiresIn = "com.sina.expires_in";
  static constexpr const char* kWeiboRemindIn = "com.sina.remind_in";
  static constexpr const char* kWeiboScreenName = "com.sina.screenname";
  // QQ: the token, the user's openId and the token's expiry.
  static constexpr const char* kQQAccessToken = "com.tencent.QQ.accessToken";
  static constexpr const char* kQQOpenId = "com.tencent.QQ.openId";
  static constexpr const char* kQQExpirationDate = "com.tencent.QQ.expirationDate";
  // Values web pages store begin with this.
  static constexpr const char* kPageValuePrefix = "WebViewToLocalKeyPrefix";

  // Removes every value above from the standard user defaults; false when
  // the defaults file could not be written.
  static bool removeAll();
};
