/*
 * Builds and reads the statistics reports carried by STATISTIC queue items. For sending, a filled
 * body is handed to the item, which takes ownership and serialises it into its payload at once.
 * For a received item the path is reversed: the payload is parsed into a new body, and operation()
 * reads the result.
 */
#include "engine/protocol/Statistics.h"

#include "engine/protocol/Check.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/statisticsbody.pb.h"

namespace velquo::protocol {

StatisticsBody::StatisticsBody() = default;

StatisticsBody::StatisticsBody(const std::string& bytes) { pb_->ParseFromString(bytes); }

void StatisticsBody::setOperation(int operation) {
  VQ_CHECK(pb::StatisticsBody_Operation_IsValid(operation));
  pb_->set_operation(static_cast<pb::StatisticsBody_Operation>(operation));
}

std::string StatisticsBody::toString() const {
  beginObject();
  if (pb_->has_operation()) signedField("operation", pb_->operation());
  if (pb_->has_os()) signedField("os", pb_->os());
  if (pb_->has_version()) textField("version", pb_->version());
  if (pb_->has_network()) signedField("network", pb_->network());
  if (pb_->has_im_time()) unsignedField("im_time", pb_->im_time());
  if (pb_->has_chat_time()) unsignedField("chat_time", pb_->chat_time());
  endObject();
  return BaseNode::toString();
}

StatisticsBody::StatisticsBody(const StatisticsBody& other) = default;
StatisticsBody& StatisticsBody::operator=(const StatisticsBody& other) = default;
StatisticsBody::~StatisticsBody() = default;
// The cast keeps the low 32 bits, so values wrap at 4294967296 ms, about 49.7 days: 4294967301 is
// stored as 5.
void StatisticsBody::setImTime(uint64_t milliseconds) { pb_->set_im_time(static_cast<uint32_t>(milliseconds)); }
void StatisticsBody::setChatTime(uint64_t milliseconds) {
  pb_->set_chat_time(static_cast<uint32_t>(milliseconds));
}
std::string StatisticsBody::serialize() const { return pb_->SerializeAsString(); }
const pb::StatisticsBody& StatisticsBody::pb() const { return *pb_; }

Statistics::Statistics(std::unique_ptr<StatisticsBody> body)
    : Meta(pb::Meta::STATISTIC), body_(std::move(body)) {
  // The payload is fixed here, so the body's fields must be set before the item is built.
  if (body_) setPayload(body_->serialize());
}

Statistics::Statistics(const pb::Meta& wire) : Meta(wire) {
  // Unlike RosterMeta, the item gets a body whether or not the parse succeeds, so body() is null
  // only for other namespaces.
  if (ns() == pb::Meta::STATISTIC) body_ = std::make_unique<StatisticsBody>(payload());
}

int Statistics::operation() const {
  // Presence is tested because 0 is a valid operation and the generated getter returns a default
  // for an absent field.
  if (!body_ || !body_->pb().has_operation()) return -1;
  return body_->pb().operation();
}

std::string Statistics::payloadText() const { return body_ ? body_->toString() : std::string(); }

}  // namespace velquo::protocol
