#pragma once
// JID: the address of a user, group, chat room, sync queue or the server,
// wrapping one wire pb::JID. Text forms: bare is "appkey_name@domain", full
// adds "/resource"; absent parts and their separators are left out.
//
// Thread safety: a plain value; not shared between threads.

#include <string>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class JID;
}  // namespace velquo::pb

namespace velquo::protocol {

class JID : public BaseNode {
 public:
  JID(const JID& other);
  JID& operator=(const JID& other);
  ~JID() override;

  JID();
  // Sets only the parts whose text is not empty. Nothing is parsed: a text
  // form passed as the name stays one name.
  explicit JID(const std::string& name);
  JID(const std::string& name, const std::string& appKey, const std::string& domain,
      const std::string& resource);
  explicit JID(const pb::JID& wire);

  const std::string& name() const;
  // The domain is present afterwards, also when the text is empty.
  void setDomain(const std::string& domain);

  std::string bare() const;
  std::string full() const;
  std::string toString() const override { return full(); }

  const pb::JID& pb() const;
  pb::JID copyPb() const;

 private:
  WireHolder<pb::JID> pb_;
};

}  // namespace velquo::protocol
