#pragma once
// ServerReply: what one reply of the application server says, read from its
// body bytes and its "sign" header. The body is the flat JSON envelope:
// "flag", "msg" and the payload's keys beside them. The server vouches for a
// reply when it carries a non-null "nosign" or when its "sign" header is the
// MD5 (as hex) of the MD5 (as hex) of the body followed by the reply-signing
// phrase; the digest covers every byte of the body.
//
// Reading is meant for the transport's worker thread: a large body is parsed
// there, never on the main thread.
//
// Thread safety: a plain value; read() is stateless and callable from any thread.

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

struct ServerReply {
  // The parsed body; null when it is not JSON (a body that is not UTF-8 text
  // included), so its flag reads 0.
  foundation::Value json;
  int flag = 0;
  std::string msg;
  // The server signed the body with the shared phrase or said it is unsigned.
  bool vouched = false;

  static ServerReply read(std::string_view body, std::string_view signHeader, std::string_view replySignPhrase);
};
