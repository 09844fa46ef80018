/*
 * Wraps a serialised request in an envelope and turns it into a length-prefixed frame, or parses a
 * received frame body back into an envelope. The public builders go through one private
 * constructor, and the login builder then adds the user and auth text. A body that does not parse
 * leaves the message pointer null, which the readers test before they touch it. Serialising and
 * taking the payload both change the message, so a log text that needs the payload must get it
 * from the caller.
 */
#include "engine/protocol/MSync.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <string_view>

#include "engine/protocol/WireSize.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/runtime/VQTunables.h"

namespace velquo::protocol {

namespace {

using google::protobuf::internal::WireFormatLite;

// Indexed by the wire number of the command, so the order must follow the enumeration; debugText()
// prints a number past the end as digits.
constexpr std::string_view kCommandNames[] = {"SYNC", "UNREAD", "NOTICE", "PROVISION"};
constexpr int kCommandFieldNumber = pb::MSync::kCommandFieldNumber;

// A command number outside the enumeration is kept among the unrecognised
// bytes; the last occurrence of field 8 there is the command that was sent.
int unrecognisedCommand(const std::string& unknown) {
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(unknown.data()),
                                            static_cast<int>(unknown.size()));
  int command = -1;
  // ReadTag() returns 0 at the end of the bytes and also on a malformed tag, so either ends the
  // scan with the last command found so far, or -1.
  for (uint32_t tag = in.ReadTag(); tag != 0; tag = in.ReadTag()) {
    if (WireFormatLite::GetTagFieldNumber(tag) == kCommandFieldNumber &&
        WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_VARINT) {
      uint32_t value = 0;
      if (!in.ReadVarint32(&value)) break;
      command = static_cast<int>(value);
    } else if (!WireFormatLite::SkipField(&in, tag)) {
      break;
    }
  }
  return command;
}

void writeBigEndian32(uint32_t value, char* out) {
  out[0] = static_cast<char>(value >> 24);
  out[1] = static_cast<char>(value >> 16);
  out[2] = static_cast<char>(value >> 8);
  out[3] = static_cast<char>(value);
}

// payload() returns a reference, so without a message it needs a string that outlives the call.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

MSync::MSync(pb::MSync_Command command, std::string payload, int compressType)
    : pb_(std::make_unique<pb::MSync>()) {
  pb_->set_version(pb::MSync::MSYNC_V1);
  pb_->set_command(command);
  pb_->set_payload(std::move(payload));
  pb_->set_compress_algorimth(static_cast<uint32_t>(compressType));
}

MSync::MSync(const SyncUL& sync, int compressType)
    : MSync(pb::MSync::SYNC, sync.serialize(), compressType) {}

MSync::MSync(const UnreadUL& unread, int compressType)
    : MSync(pb::MSync::UNREAD, unread.serialize(), compressType) {}

MSync::MSync(const Provision& provision, int compressType)
    : MSync(pb::MSync::PROVISION, provision.serialize(), compressType) {}

MSync::MSync(const Provision& provision, const JID& guid, const std::string& auth,
             int compressType)
    : MSync(provision, compressType) {
  *pb_->mutable_guid() = guid.pb();
  pb_->set_auth(auth);
}

MSync::MSync(std::string_view frameBody) : pb_(std::make_unique<pb::MSync>()) {
  if (!pb_->ParseFromArray(frameBody.data(), static_cast<int>(frameBody.size()))) pb_.reset();
}

int MSync::command() const {
  if (!pb_) return -1;
  if (pb_->has_command()) return pb_->command();
  return unrecognisedCommand(pb_->unknown_fields());
}

uint32_t MSync::compressAlgorithm() const { return pb_ ? pb_->compress_algorimth() : 0; }

const std::string& MSync::payload() const { return pb_ ? pb_->payload() : emptyText(); }

bool MSync::uploadFits(const Meta& meta) { return uploadFits(meta.pb().ByteSizeLong()); }

bool MSync::uploadFits(size_t itemBytes) {
  // The item is measured from the inside out: first as the meta field of a sync, then that sync as
  // the payload field of the envelope.
  const size_t syncBytes = delimitedFieldBytes(pb::CommSyncUL::kMetaFieldNumber, itemBytes);
  // The envelope as sent compressed, without its payload.
  MSync envelope(pb::MSync::SYNC, std::string(), pb::Provision::COMPRESS_ZLIB);
  // The builder leaves an empty payload field present; its tag and length would be counted on top
  // of the payload field measured next.
  envelope.pb_->clear_payload();
  const size_t bodyBytes =
      envelope.pb_->ByteSizeLong() + delimitedFieldBytes(pb::MSync::kPayloadFieldNumber, syncBytes);
  return bodyBytes <= static_cast<size_t>(VQTunables::current().maxFrameBytes);
}

// Call it once for each message: after a successful compression the algorithm stays set, so a
// second call would compress the compressed payload again.
std::string MSync::serializeFrame(const CompressionBase* compressor) {
  if (!pb_) return {};
  std::string compressed;
  if (compressor != nullptr && pb_->compress_algorimth() > 0 &&
      compressor->compress(pb_->payload(), compressed)) {
    pb_->set_payload(std::move(compressed));
  } else {
    // The peer must not try to inflate a plain payload, so the mark goes when there is no
    // compressor, when none was asked for and when compress() returns false.
    pb_->clear_compress_algorimth();
  }
  // ByteSizeLong() also caches the nested sizes that SerializeWithCachedSizesToArray() relies on,
  // so the message must not change between the two calls.
  size_t bodySize = pb_->ByteSizeLong();
  std::string frame(kFrameHeaderBytes + bodySize, '\0');
  // The prefix counts the body without its own four bytes: a body of 300 bytes starts with 0, 0,
  // 1, 44.
  writeBigEndian32(static_cast<uint32_t>(bodySize), frame.data());
  pb_->SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(frame.data() + kFrameHeaderBytes));
  return frame;
}

std::string MSync::takePayload() {
  if (!pb_) return {};
  std::string payload = std::move(*pb_->mutable_payload());
  // The move leaves the field present with unspecified content; clearing makes it absent.
  pb_->clear_payload();
  return payload;
}

std::string MSync::debugText(const std::string& payloadText) const {
  if (!pb_) return {};
  const pb::MSync& m = *pb_;
  beginObject();
  if (m.has_version()) {
    key("verison");
    nameValue(m.version() == pb::MSync::MSYNC_V1 ? "MSYNC_V1" : "MSYNC_V2");
  }
  if (m.has_guid()) textField("guid", JID(m.guid()).toString());
  if (m.has_auth()) textField("auth", kMaskedSecret);
  if (m.has_compress_algorimth()) unsignedField("compress_algorimth", m.compress_algorimth());
  if (m.has_crypto()) unsignedField("crypto", m.crypto());
  if (m.has_user_agent()) textField("user_agent", m.user_agent());
  if (m.has_pov()) unsignedField("pov", m.pov());
  int commandValue = command();
  // Negative means no command here, so the field is left out of the text.
  if (commandValue >= 0) {
    key("command");
    if (commandValue < static_cast<int>(std::size(kCommandNames)))
      nameValue(kCommandNames[commandValue]);
    else
      signedValue(commandValue);
  }
  if (m.has_device_id()) unsignedField("device_id", m.device_id());
  if (!payloadText.empty()) textField("payload", payloadText);
  endObject();
  return BaseNode::toString();
}

bool MSync::hasMessage() const { return pb_ != nullptr; }
const pb::MSync* MSync::pb() const { return pb_.get(); }

MSync::MSync(MSync&& other) = default;
MSync& MSync::operator=(MSync&& other) = default;
MSync::~MSync() = default;

}  // namespace velquo::protocol
