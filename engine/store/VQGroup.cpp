/*
 * Guards the state shared by groups and chat rooms. Each accessor locks the object's recursive
 * mutex, so a caller can hold lock() around several setters to make them one step. Getters return
 * copies, which later changes do not reach.
 */
#include "engine/store/VQGroup.h"

namespace velquo {

// Needs no lock, since mId is const and set at construction.
std::string VQGroupPrivate::id() const { return mId; }

std::string VQGroupPrivate::subject() const {
  std::lock_guard guard(mLock);
  return mSubject;
}
void VQGroupPrivate::setSubject(const std::string& subject) {
  std::lock_guard guard(mLock);
  mSubject = subject;
}
std::string VQGroupPrivate::description() const {
  std::lock_guard guard(mLock);
  return mDescription;
}
void VQGroupPrivate::setDescription(const std::string& description) {
  std::lock_guard guard(mLock);
  mDescription = description;
}
std::string VQGroupPrivate::owner() const {
  std::lock_guard guard(mLock);
  return mOwner;
}
void VQGroupPrivate::setOwner(const std::string& owner) {
  std::lock_guard guard(mLock);
  mOwner = owner;
}
int VQGroupPrivate::occupantsCount() const {
  std::lock_guard guard(mLock);
  return mOccupantsCount;
}
void VQGroupPrivate::setOccupantsCount(int count) {
  std::lock_guard guard(mLock);
  mOccupantsCount = count;
}
bool VQGroupPrivate::isBlocked() const {
  std::lock_guard guard(mLock);
  return mIsBlocked;
}
void VQGroupPrivate::setIsBlocked(bool blocked) {
  std::lock_guard guard(mLock);
  mIsBlocked = blocked;
}

std::shared_ptr<const VQGroupSetting> VQGroupPrivate::setting() const {
  std::lock_guard guard(mLock);
  // The copy matters because setSetting changes the held object in place; a shared pointer to it
  // would change under the reader.
  return mSetting ? std::make_shared<const VQGroupSetting>(*mSetting) : nullptr;
}

void VQGroupPrivate::setSetting(std::unique_ptr<VQGroupSetting> setting) {
  std::lock_guard guard(mLock);
  if (setting && mSetting) {
    mSetting->setStyle(setting->style());
    mSetting->setMaxUsersCount(setting->maxUsersCount());
  } else {
    mSetting = std::move(setting);
  }
}

std::shared_ptr<const VQNameList> VQGroupPrivate::copyOf(const std::unique_ptr<VQNameList>& list) {
  return list ? std::make_shared<const VQNameList>(*list) : nullptr;
}

// Called with the lock held. When both lists exist, the contents move into the held one. Otherwise
// ownership moves, so a null argument drops the held list and a first list is adopted.
void VQGroupPrivate::replaceList(std::unique_ptr<VQNameList>& held,
                                 std::unique_ptr<VQNameList> given) {
  if (given && held) {
    *held = std::move(*given);
  } else {
    held = std::move(given);
  }
}

std::shared_ptr<const VQNameList> VQGroupPrivate::members() const {
  std::lock_guard guard(mLock);
  // Null stays distinct from an empty list here, so callers must test the pointer before using it.
  return copyOf(mMembers);
}
void VQGroupPrivate::setMembers(std::unique_ptr<VQNameList> members) {
  std::lock_guard guard(mLock);
  replaceList(mMembers, std::move(members));
}
std::shared_ptr<const VQNameList> VQGroupPrivate::bans() const {
  std::lock_guard guard(mLock);
  return copyOf(mBans);
}
void VQGroupPrivate::setBans(std::unique_ptr<VQNameList> bans) {
  std::lock_guard guard(mLock);
  replaceList(mBans, std::move(bans));
}

}  // namespace velquo
