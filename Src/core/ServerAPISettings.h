#pragma once
// Where and how the app reaches its application server: the API endpoint, the
// advert endpoints (fetch and click report, plain GETs), the
// two phrases it shares with the server (one signs requests, the other checks
// the server's reply signatures) and an extra certificate authority trusted
// for HTTPS besides the system's (certificate checks stay on either way).
//
// Each value has a default and may be replaced through the process
// environment when the process starts. The phrases are secrets shared with
// the server: nothing prints or logs them.
//
// Thread safety: a plain value; fromEnvironment() reads the environment and
// may be called from any thread.

#include <string>

struct ServerAPISettings {
  static constexpr const char* kDefaultBaseURL = "http://127.0.0.1:18650/?";
  // 15 ASCII letters and blanks.
  static constexpr const char* kDefaultRequestSignPhrase = "Wayfarer lights";
  // 13 ASCII letters and blanks.
  static constexpr const char* kDefaultReplySignPhrase = "Open road sky";
  static constexpr const char* kDefaultAdvertURL = "http://127.0.0.1:18650/ad/show";
  static constexpr const char* kDefaultAdvertClickURL = "http://127.0.0.1:18650/ad/click";

  // Environment variables that replace the defaults.
  static constexpr const char* kBaseURLVariable = "TL_API_BASE_URL";
  static constexpr const char* kRequestSignPhraseVariable = "TL_API_REQUEST_SIGN_PHRASE";
  static constexpr const char* kReplySignPhraseVariable = "TL_API_REPLY_SIGN_PHRASE";
  static constexpr const char* kExtraCaFileVariable = "TL_API_CA_FILE";
  static constexpr const char* kAdvertURLVariable = "TL_API_ADVERT_URL";
  static constexpr const char* kAdvertClickURLVariable = "TL_API_ADVERT_CLICK_URL";

  // An endpoint whose URL ends in "/?", so query pairs can follow directly.
  std::string baseURL = kDefaultBaseURL;
  std::string requestSignPhrase = kDefaultRequestSignPhrase;
  std::string replySignPhrase = kDefaultReplySignPhrase;
  // Fetch of one place's advert and report of an advert's click; the query
  // with the place or advert is appended after "?".
  std::string advertURL = kDefaultAdvertURL;
  std::string advertClickURL = kDefaultAdvertClickURL;
  // Empty: only the system's authorities.
  std::string extraCaFile;

  // The defaults, each replaced by its environment variable when set and not empty.
  static ServerAPISettings fromEnvironment();
};
