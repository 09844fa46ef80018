#pragma once
// VQGroupPrivateListener: the back-channel from one group's or chat room's
// request channel to the manager that attached it. The group manager uses
// the leave notification and the user-name query; the chat-room manager
// uses all four.
//
// Thread safety: implementations may be called from any thread.

#include <string>

#include "engine/store/VQGroup.h"

namespace velquo {

class VQGroupPrivateListener {
 public:
  virtual ~VQGroupPrivateListener() = default;
  // The user left the group or room; reason 0 removed, any other destroyed.
  virtual void onLeave(VQGroupPrivate& /*group*/, int /*reason*/) {}
  virtual std::string currentUserName() = 0;
  virtual void onMemberJoin(VQGroupPrivate& /*group*/, const std::string& /*userName*/) {}
  virtual void onMemberLeave(VQGroupPrivate& /*group*/, const std::string& /*userName*/) {}
};

}  // namespace velquo
