#pragma once
// Deployment settings of the app's messaging session: the messaging
// service's application key ("organisation#application"), the push
// certificate name, the account the service's administrators send their
// commands from, and the 11-character text that gift announcements'
// check values end with (the application server holds the same text).
//
// Each value has a default and may be replaced through the process
// environment when the process starts. The check text is shared with the
// server; nothing prints or logs it.
//
// Thread safety: a plain value; fromEnvironment() may be called from any
// thread.

#include <string>

struct LiveSessionSettings {
  static constexpr const char* kDefaultAppkey = "rovalo#travellive";
  static constexpr const char* kDefaultApnsCertName = "";
  static constexpr const char* kDefaultAdministratorName = "admin";
  // 11 ASCII letters.
  static constexpr const char* kDefaultGiftCheckText = "RovaloGifts";

  static constexpr const char* kAppkeyVariable = "TL_MSG_APPKEY";
  static constexpr const char* kApnsCertNameVariable = "TL_MSG_APNS_CERT_NAME";
  static constexpr const char* kAdministratorNameVariable = "TL_MSG_ADMINISTRATOR";
  static constexpr const char* kGiftCheckTextVariable = "TL_GIFT_CHECK_TEXT";
  // A private deployment: the messaging server as "host:port" and the REST
  // server as "http://host:port" or "https://host:port". Empty (the
  // default): the engine finds both through its server list.
  static constexpr const char* kChatServerVariable = "TL_MSG_CHAT_SERVER";
  static constexpr const char* kRestServerVariable = "TL_MSG_REST_SERVER";

  std::string appkey = kDefaultAppkey;
  std::string apnsCertName = kDefaultApnsCertName;
  std::string administratorName = kDefaultAdministratorName;
  std::string giftCheckText = kDefaultGiftCheckText;
  std::string chatServer;
  std::string restServer;

  // The defaults, each replaced by its environment variable when set and
  // not empty.
  static LiveSessionSettings fromEnvironment();
};
