/*
 * Wraps one wire login message for both directions. The setters fill it and serialize() turns it
 * into bytes, while the constructor from bytes parses an answer and copies its status, when
 * present, into a separate node. toString() writes out just the fields that are present and then
 * returns the text through BaseNode.
 */
#include "engine/protocol/Provision.h"

#include "engine/protocol/Check.h"
#include "engine/protocol/generated/msync.pb.h"

namespace velquo::protocol {

Provision::Provision() = default;

Provision::Provision(const std::string& bytes) {
  pb_->ParseFromString(bytes);
  if (pb_->has_status()) status_ = std::make_unique<Status>(pb_->status());
}

void Provision::setOsType(int osType) {
  VQ_CHECK(pb::Provision_OsType_IsValid(osType));
  pb_->set_os_type(static_cast<pb::Provision_OsType>(osType));
}

// An empty list and a list that starts with 0 give the same result.
int Provision::firstCompressType() const {
  return pb_->compress_type_size() > 0 ? pb_->compress_type(0) : 0;
}

void Provision::setCompressType(int compressType) {
  VQ_CHECK(pb::Provision_CompressType_IsValid(compressType));
  // The field is a list on the wire, so it is emptied first: setting 0 and then 1 leaves [1], not
  // [0, 1].
  pb_->clear_compress_type();
  pb_->add_compress_type(static_cast<pb::Provision_CompressType>(compressType));
}

std::string Provision::toString() const {
  beginObject();
  if (pb_->has_os_type()) signedField("os_type", pb_->os_type());
  if (pb_->has_version()) textField("version", pb_->version());
  if (pb_->has_network_type()) signedField("network_type", pb_->network_type());
  if (pb_->has_app_sign()) textField("app_sign", pb_->app_sign());
  if (pb_->compress_type_size() > 0) {
    key("compress_type");
    beginList();
    for (int type : pb_->compress_type()) nameValue(pb::Provision_CompressType_Name(type));
    endList();
  }
  if (pb_->encrypt_type_size() > 0) {
    key("encrypt_type");
    beginList();
    for (int type : pb_->encrypt_type()) signedValue(type);
    endList();
  }
  // The text shows that a key is present, with the mask in place of its value.
  if (pb_->has_encrypt_key()) textField("encrypt_key", kMaskedSecret);
  if (status_) textField("status", status_->toString());
  endObject();
  return BaseNode::toString();
}

Provision::~Provision() = default;
void Provision::setVersion(const std::string& version) { pb_->set_version(version); }
std::string Provision::serialize() const { return pb_->SerializeAsString(); }
const pb::Provision& Provision::pb() const { return *pb_; }

}  // namespace velquo::protocol
