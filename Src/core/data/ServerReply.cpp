/*
 * Parses a reply body, lifts out its flag and message, then settles whether the server vouches for
 * it.
 */
#include "Src/core/data/ServerReply.h"

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"

ServerReply ServerReply::read(std::string_view body, std::string_view signHeader, std::string_view replySignPhrase) {
  ServerReply reply;
  reply.json = foundation::JSONSerialization::JSONObjectWithData(body).value;
  reply.flag = reply.json["flag"].intValue();
  reply.msg = reply.json["msg"].stringValue();
  if (!reply.json["nosign"].isNull()) {
    reply.vouched = true;
  } else if (!signHeader.empty()) {
    std::string signedText(body);
    signedText += replySignPhrase;
    // The comparison is exact, letter case of the hex included. With no "nosign" and an empty
    // header, vouched keeps its false.
    reply.vouched = signHeader == foundation::Digest::md5(foundation::Digest::md5(signedText));
  }
  return reply;
}
