#pragma once
// Chat items as the local messaging server queues them for a receiver, built
// from protocol bodies, for tests that hand a receiver what no client of
// ours would send.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/protocol/MessageBody.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"

namespace velquo::protocoltest {

// A chat item from `from` to `to`; with an `ackId`, an acknowledgement of
// that id instead of a content.
inline pb::Meta chatItem(uint64_t id, const std::string& from, const std::string& to, int bodyType,
                         std::unique_ptr<protocol::MessageBodyContent> content, uint64_t ackId = 0) {
  pb::Meta meta;
  meta.set_id(id);
  meta.set_ns(pb::Meta::CHAT);
  meta.set_timestamp(1700000000000 + id);
  meta.mutable_from()->set_name(from);
  meta.mutable_to()->set_name(to);
  if (ackId != 0) {
    meta.set_payload(protocol::MessageBody(bodyType, protocol::JID(from), protocol::JID(to), ackId)
                         .serialize());
  } else {
    meta.set_payload(protocol::MessageBody(bodyType, protocol::JID(from), protocol::JID(to),
                                           std::move(content))
                         .serialize());
  }
  return meta;
}

inline std::unique_ptr<protocol::MessageBodyContent> textContent(const std::string& text) {
  auto content = std::make_unique<protocol::MessageBodyContent>(pb::MessageBody_Content::TEXT);
  content->setText(text);
  return content;
}

}  // namespace velquo::protocoltest
