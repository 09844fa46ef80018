/*
 * Wraps one wire queue item, gives items built for sending their ids and renders items as debug
 * text. The sending constructor draws from one process-wide generator when its id is 0, while the
 * receiving constructor copies the wire item unchanged. toString() leaves the payload to the
 * virtual payloadText(), whose base version picks a body class by namespace and parses the bytes
 * on each call.
 */
#include "engine/protocol/Meta.h"

#include <string_view>

#include "engine/protocol/Check.h"
#include "engine/protocol/MUCBody.h"
#include "engine/protocol/MessageBody.h"
#include "engine/protocol/RosterBody.h"
#include "engine/protocol/Statistics.h"
#include "engine/protocol/generated/msync.pb.h"
#include "platform/foundation/Clock.h"

namespace velquo::protocol {

namespace {

// Indexed by the namespace number in toString(), so the order must follow pb::Meta_NameSpace.
constexpr std::string_view kNameSpaceNames[] = {"STATISTIC", "CHAT", "MUC", "ROSTER",
                                                "CONFERENCE"};

// Prefix bits: the high nibble of the low byte is always set, so a prefix is
// never 0 and marks the generator as started.
constexpr uint16_t kPrefixBase = 0xF0;
constexpr int64_t kPrefixSecondsMask = 0x0F;
constexpr int kCounterShift = 8;

// The result of parse() is not consulted: after a failure the text shows whatever the body still
// holds.
template <typename Body>
std::string bodyText(const std::string& payload) {
  Body body;
  body.parse(payload);
  return body.toString();
}

}  // namespace

MetaIdGenerator::MetaIdGenerator(std::function<int64_t()> secondsNow)
    : secondsNow_(std::move(secondsNow)) {}

// One lock covers prefix and counter, so concurrent callers get different ids. If the clock reads
// 37 at the first draw, 37 & 0x0F is 5 and the prefix 0xF5; the first id is 0xF5 + 256 = 501, the
// second 757.
uint64_t MetaIdGenerator::next() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (prefix_ == 0) prefix_ = kPrefixBase | static_cast<uint16_t>(secondsNow_() & kPrefixSecondsMask);
  uint64_t id = prefix_ | (counter_ << kCounterShift);
  ++counter_;
  return id;
}

uint64_t Meta::nextId() {
  static MetaIdGenerator generator(
      [] { return static_cast<int64_t>(foundation::Clock::current()); });
  return generator.next();
}

Meta::Meta(const pb::Meta& wire) : pb_(wire) {}

Meta::Meta(int ns, uint64_t id) {
  VQ_CHECK(pb::Meta_NameSpace_IsValid(ns));
  pb_->set_ns(static_cast<pb::Meta_NameSpace>(ns));
  // A drawn id has a low byte of at least 0xF0, so it is never the 0 that requests a draw.
  pb_->set_id(id != 0 ? id : nextId());
}

std::string Meta::toString() const {
  beginObject();
  if (pb_->has_id()) unsignedField("id", pb_->id());
  if (pb_->has_from()) textField("from", JID(pb_->from()).toString());
  if (pb_->has_to()) textField("to", JID(pb_->to()).toString());
  if (pb_->has_timestamp()) signedField("timestamp", static_cast<int64_t>(pb_->timestamp()));
  if (pb_->has_ns()) {
    key("ns");
    nameValue(kNameSpaceNames[pb_->ns()]);
  }
  if (pb_->has_payload()) textField("payload", payloadText());
  endObject();
  return BaseNode::toString();
}

std::string Meta::payloadText() const {
  // An absent namespace would otherwise read as the enum's default and select a body class.
  if (!pb_->has_ns() || !pb_->has_payload()) return {};
  switch (pb_->ns()) {
    case pb::Meta::STATISTIC: return StatisticsBody(pb_->payload()).toString();
    case pb::Meta::CHAT: return bodyText<MessageBody>(pb_->payload());
    case pb::Meta::MUC: return bodyText<MUCBody>(pb_->payload());
    case pb::Meta::ROSTER: return bodyText<RosterBody>(pb_->payload());
    default: return {};
  }
}

Meta::Meta(const Meta& other) = default;
Meta& Meta::operator=(const Meta& other) = default;
Meta::~Meta() = default;
uint64_t Meta::id() const { return pb_->id(); }
void Meta::setId(uint64_t id) { pb_->set_id(id); }
JID Meta::from() const { return JID(pb_->from()); }
JID Meta::to() const { return JID(pb_->to()); }
void Meta::setTo(const JID& to) { *pb_->mutable_to() = to.pb(); }
uint64_t Meta::timestamp() const { return pb_->timestamp(); }
int Meta::ns() const { return pb_->has_ns() ? pb_->ns() : -1; }
const std::string& Meta::payload() const { return pb_->payload(); }
void Meta::setPayload(const std::string& payload) { pb_->set_payload(payload); }
void Meta::clearPayload() { pb_->clear_payload(); }
const pb::Meta& Meta::pb() const { return *pb_; }
// Returns an independent copy, unlike pb(), whose reference follows later changes to this node.
pb::Meta Meta::copyMessage() const { return *pb_; }

}  // namespace velquo::protocol
