#pragma once
// The group and chat-room value objects the store reads and writes. Each id
// has one live object, held by the group or chat-room manager; the store's
// row readers update that object in place. This is the data the store needs;
// the group and chat-room managers add their server requests on top.
//
// Thread safety: every field lives in the private object and is read and
// written under its recursive lock (VQGroupPrivate::lock). Texts and lists
// are handed out as copies.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/runtime/VQBaseObject.h"

namespace velquo {

using VQNameList = std::vector<std::string>;

// A group's style and its maximum member count.
class VQGroupSetting {
 public:
  VQGroupSetting(int style, int maxUsersCount) : mStyle(style), mMaxUsersCount(maxUsersCount) {}
  int style() const { return mStyle; }
  void setStyle(int style) { mStyle = style; }
  int maxUsersCount() const { return mMaxUsersCount; }
  void setMaxUsersCount(int count) { mMaxUsersCount = count; }

 private:
  int mStyle;
  int mMaxUsersCount;
};

// Extra state the group and chat-room managers keep with one group or room
// (its request channel). Owned by the private state and destroyed first,
// while the data fields are still there.
class VQGroupPrivateExtension {
 public:
  virtual ~VQGroupPrivateExtension() = default;
};

// Private state of a group (kind 0) or chat room (kind 1).
class VQGroupPrivate {
 public:
  enum Kind : int { GROUP_KIND = 0, CHATROOM_KIND = 1 };

  VQGroupPrivate(Kind kind, const std::string& id) : mKind(kind), mId(id) {}
  virtual ~VQGroupPrivate() = default;

  std::recursive_mutex& lock() const { return mLock; }

  Kind kind() const { return mKind; }
  std::string id() const;
  std::string subject() const;
  void setSubject(const std::string& subject);
  std::string description() const;
  void setDescription(const std::string& description);
  std::string owner() const;
  void setOwner(const std::string& owner);
  int occupantsCount() const;
  void setOccupantsCount(int count);
  bool isBlocked() const;
  void setIsBlocked(bool blocked);
  // Null when the group has no setting.
  std::shared_ptr<const VQGroupSetting> setting() const;
  // Copies style and maximum into the held setting, or takes the given one
  // when none is held; null removes the held setting.
  void setSetting(std::unique_ptr<VQGroupSetting> setting);
  // Null when the group has no list.
  std::shared_ptr<const VQNameList> members() const;
  void setMembers(std::unique_ptr<VQNameList> members);
  std::shared_ptr<const VQNameList> bans() const;
  void setBans(std::unique_ptr<VQNameList> bans);
  // Under the lock: the held extension, made by `make` when there is none.
  template <typename Make>
  VQGroupPrivateExtension& extension(Make make) {
    std::lock_guard guard(mLock);
    if (!mExtension) mExtension = make();
    return *mExtension;
  }

 private:
  static std::shared_ptr<const VQNameList> copyOf(const std::unique_ptr<VQNameList>& list);
  static void replaceList(std::unique_ptr<VQNameList>& held, std::unique_ptr<VQNameList> given);

  mutable std::recursive_mutex mLock;
  const Kind mKind;
  const std::string mId;
  std::string mSubject;
  std::string mDescription;
  std::string mOwner;
  int mOccupantsCount = 0;
  bool mIsBlocked = false;
  std::unique_ptr<VQGroupSetting> mSetting;
  std::unique_ptr<VQNameList> mMembers;
  std::unique_ptr<VQNameList> mBans;
  std::unique_ptr<VQGroupPrivateExtension> mExtension;
};

class VQGroup : public VQBaseObject {
 public:
  explicit VQGroup(const std::string& groupId)
      : mPrivate(std::make_unique<VQGroupPrivate>(VQGroupPrivate::GROUP_KIND, groupId)) {}

  std::string groupId() const { return mPrivate->id(); }
  std::string subject() const { return mPrivate->subject(); }
  std::string description() const { return mPrivate->description(); }
  std::string owner() const { return mPrivate->owner(); }
  std::shared_ptr<const VQGroupSetting> setting() const { return mPrivate->setting(); }
  int occupantsCount() const { return mPrivate->occupantsCount(); }
  bool isBlocked() const { return mPrivate->isBlocked(); }
  std::shared_ptr<const VQNameList> members() const { return mPrivate->members(); }
  std::shared_ptr<const VQNameList> bans() const { return mPrivate->bans(); }

  VQGroupPrivate& privateData() const { return *mPrivate; }

 private:
  std::unique_ptr<VQGroupPrivate> mPrivate;
};

class VQChatroom : public VQBaseObject {
 public:
  explicit VQChatroom(const std::string& chatroomId)
      : mPrivate(std::make_unique<VQGroupPrivate>(VQGroupPrivate::CHATROOM_KIND, chatroomId)) {}

  std::string chatroomId() const { return mPrivate->id(); }
  std::string subject() const { return mPrivate->subject(); }
  std::string description() const { return mPrivate->description(); }
  std::string owner() const { return mPrivate->owner(); }

  VQGroupPrivate& privateData() const { return *mPrivate; }

 private:
  std::unique_ptr<VQGroupPrivate> mPrivate;
};

}  // namespace velquo
