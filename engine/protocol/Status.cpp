/*
 * Gives read access to a private copy of a wire status, mapping absent codes, hosts and ports to
 * fixed defaults, and renders the fields that are present as text.
 */
#include "engine/protocol/Status.h"

#include "engine/protocol/generated/msync.pb.h"

namespace velquo::protocol {

Status::Status(const pb::Status& wire) : pb_(wire) {}

int Status::errorCode() const { return pb_->has_error_code() ? pb_->error_code() : -1; }

Status::RedirectInfo Status::redirectInfoAt(int index) const {
  RedirectInfo info;
  // With two entries, indexes 0 and 1 are read, while -1 and 2 return the defaults. A caller can
  // therefore ask for entry 0 without checking the count.
  if (index < 0 || index >= pb_->redirect_info_size()) return info;
  const pb::RedirectInfo& entry = pb_->redirect_info(index);
  // Each field is copied only when present, so an entry with just a host keeps port -1.
  if (entry.has_host()) info.host = entry.host();
  if (entry.has_port()) info.port = static_cast<int>(entry.port());
  return info;
}

std::string Status::toString() const {
  beginObject();
  if (pb_->has_error_code()) unsignedField("error_code", pb_->error_code());
  if (pb_->has_reason()) textField("reason", pb_->reason());
  if (pb_->redirect_info_size() > 0) {
    key("redirect_info");
    beginList();
    for (const pb::RedirectInfo& entry : pb_->redirect_info()) {
      beginObject();
      if (entry.has_host()) textField("host", entry.host());
      if (entry.has_port()) unsignedField("port", entry.port());
      endObject();
    }
    endList();
  }
  endObject();
  return BaseNode::toString();
}

Status::Status(const Status& other) = default;
Status& Status::operator=(const Status& other) = default;
Status::~Status() = default;
const std::string& Status::reason() const { return pb_->reason(); }
int Status::redirectInfoCount() const { return pb_->redirect_info_size(); }

}  // namespace velquo::protocol
