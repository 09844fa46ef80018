#pragma once
// VQGroupPrivateListener: the back-channel from one group's or chat room's
// request channel to the manager that attached it. The group manager uses
// the leave notification and the user-name query; the chat-room manager
// uses all four.
//
// Thread safety: implementations may be called from any thread.

#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/VQSTL.h"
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

// The entry of a manager's table (groups or rooms by id) whose request
// channel is `group`; null when none is.
template <typename Object>
std::shared_ptr<Object> findByPrivateData(VQMap<std::string, std::shared_ptr<Object>>& table,
                                          const VQGroupPrivate& group) {
  std::lock_guard lock(table.mutex);
  for (const auto& entry : table.items) {
    if (&entry.second->privateData() == &group) return entry.second;
  }
  return nullptr;
}

}  // namespace velquo
