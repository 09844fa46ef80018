#pragma once
// Where and how the app reaches its application server: the API endpoint, the
// advert endpoints (fetch and click report, plain GETs), the
// two phrases it shares with the server (one signs requests, the other checks
// the server's reply signatures), an extra certificate authority trusted
// for HTTPS besides the system's (certificate checks stay on either way), and
// the transport's limits: how long a request may receive nothing, how long
// it may last in all and how large a reply may be.
//
// Each value has a default and may be replaced through the process
// environment when the process starts. The phrases are secrets shared with
// the server: nothing prints or logs them.
//
// Thread safety: a plain value; fromEnvironment() reads the environment and
// may be called from any thread.

#include <string>

#include "platform/net/HttpSession.h"

struct ServerAPISettings {
  static constexpr const char* kDefaultBaseURL = "https://127.0.0.1:18650/?";
  // 15 ASCII letters and blanks.
  static constexpr const char* kDefaultRequestSignPhrase = "Wayfarer lights";
  // 13 ASCII letters and blanks.
  static constexpr const char* kDefaultReplySignPhrase = "Open road sky";
  static constexpr const char* kDefaultAdvertURL = "https://127.0.0.1:18650/ad/show";
  static constexpr const char* kDefaultAdvertClickURL = "https://127.0.0.1:18650/ad/click";

  // Environment variables that replace the defaults.
  static constexpr const char* kBaseURLVariable = "TL_API_BASE_URL";
  static constexpr const char* kRequestSignPhraseVariable = "TL_API_REQUEST_SIGN_PHRASE";
  static constexpr const char* kReplySignPhraseVariable = "TL_API_REPLY_SIGN_PHRASE";
  static constexpr const char* kExtraCaFileVariable = "TL_API_CA_FILE";
  static constexpr const char* kAdvertURLVariable = "TL_API_ADVERT_URL";
  static constexpr const char* kAdvertClickURLVariable = "TL_API_ADVERT_CLICK_URL";
  static constexpr const char* kNoDataTimeoutVariable = "TL_API_NO_DATA_TIMEOUT_SECONDS";
  static constexpr const char* kMaxReplyBytesVariable = "TL_API_MAX_REPLY_BYTES";
  static constexpr const char* kRequestTimeoutVariable = "TL_API_REQUEST_TIMEOUT_SECONDS";

  // The platform's limit: a request that receives nothing for a minute fails.
  static constexpr long kDefaultNoDataTimeoutSeconds = 60;
  // A small JSON reply takes a second or two; a server that trickles one
  // byte now and then is cut off here.
  static constexpr long kDefaultRequestTimeoutSeconds = 90;
  // Every reply of the API is a small JSON text; a page of a list is a few
  // dozen kilobytes.
  static constexpr long kDefaultMaxReplyBytes = 4L * 1024 * 1024;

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
  // A request that moves no byte for this many seconds fails.
  long noDataTimeoutSeconds = kDefaultNoDataTimeoutSeconds;
  // A request not done, reply and all, within this many seconds fails.
  long requestTimeoutSeconds = kDefaultRequestTimeoutSeconds;
  // A reply body larger than this is one failure and is never parsed.
  long maxReplyBytes = kDefaultMaxReplyBytes;

  // The defaults, each replaced by its environment variable when set and not
  // empty (a number only by a positive whole number).
  static ServerAPISettings fromEnvironment();
  // The transport limits these settings ask for.
  net::HttpSessionOptions transportOptions() const;
};
