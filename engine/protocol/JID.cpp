/*
 * Wraps a protobuf JID message and renders it as text. The constructor leaves empty arguments
 * unset in the message, and the text forms leave out the separators of absent parts.
 */
#include "engine/protocol/JID.h"

#include "engine/protocol/generated/jid.pb.h"

namespace velquo::protocol {

JID::JID(const std::string& name) : JID(name, "", "", "") {}

JID::JID(const std::string& name, const std::string& appKey, const std::string& domain,
         const std::string& resource) {
  if (!name.empty()) pb_->set_name(name);
  if (!appKey.empty()) pb_->set_app_key(appKey);
  if (!domain.empty()) pb_->set_domain(domain);
  if (!resource.empty()) pb_->set_client_resource(resource);
}

JID::JID(const pb::JID& wire) : pb_(wire) {}

void JID::setDomain(const std::string& domain) { pb_->set_domain(domain); }

// App key k, name n and domain d give k_n@d; without the key the result is n@d.
std::string JID::bare() const {
  std::string text = pb_->app_key();
  if (!text.empty() && !pb_->name().empty()) text += '_';
  text += pb_->name();
  if (!pb_->domain().empty()) {
    text += '@';
    text += pb_->domain();
  }
  return text;
}

std::string JID::full() const {
  std::string text = bare();
  // Resource r is appended after a slash, as in n@d/r, but stands alone when the bare text is
  // empty.
  if (!text.empty() && !pb_->client_resource().empty()) text += '/';
  text += pb_->client_resource();
  return text;
}

JID::JID() = default;
JID::JID(const JID& other) = default;
JID& JID::operator=(const JID& other) = default;
JID::~JID() = default;
const std::string& JID::name() const { return pb_->name(); }
const pb::JID& JID::pb() const { return *pb_; }
pb::JID JID::copyPb() const { return *pb_; }

}  // namespace velquo::protocol
