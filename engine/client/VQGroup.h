#pragma once
// The interface's group values:
// - VQGroupOptions: a group's style (0 private, owner invites; 1 private,
//   members invite; 2 public, joining needs approval; 3 public, open) and
//   its maximum number of users (never below 3).
// - VQCursorResult: one page of a paged list and the cursor of the next.
// - vqsdk::VQGroup: the app's view of one engine group. It shares the engine
//   group and reads it afresh on every property, so it always shows the
//   engine's current state; a new wrapper is made for each call and event
//   (compare groupId, not identity).
//
// Thread safety: VQGroup reads take the engine group's lock once per field;
// VQGroupOptions and VQCursorResult are plain values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velquo {
class VQGroup;
class VQGroupSetting;
}  // namespace velquo

namespace vqsdk {

class VQGroupOptions {
 public:
  static constexpr int kDefaultMaxUsersCount = 200;
  static constexpr int64_t kMinimumMaxUsersCount = 3;

  int32_t style() const { return style_; }
  void setStyle(int32_t style) { style_ = style; }
  int64_t maxUsersCount() const { return maxUsersCount_; }
  // Values below 3 are stored as 3.
  void setMaxUsersCount(int64_t count) { maxUsersCount_ = count < kMinimumMaxUsersCount ? kMinimumMaxUsersCount : count; }

 private:
  int32_t style_ = 0;
  int64_t maxUsersCount_ = kDefaultMaxUsersCount;
};

// A page of a list; the elements are the list's own interface objects.
template <typename Element>
class VQCursorResult {
 public:
  static std::shared_ptr<VQCursorResult> cursorResultWithList(std::vector<Element> list, std::string cursor) {
    auto result = std::make_shared<VQCursorResult>();
    result->list = std::move(list);
    result->cursor = std::move(cursor);
    return result;
  }

  std::vector<Element> list;
  std::string cursor;
};

class VQGroup {
 public:
  // A wrapper without an engine group reads as nil, 0 and NO.
  explicit VQGroup(std::shared_ptr<velquo::VQGroup> impl) : impl_(std::move(impl)) {}
  // Null for a null engine group.
  static std::shared_ptr<VQGroup> groupWithCoreImpl(const std::shared_ptr<velquo::VQGroup>& impl);
  // The engine setting of the options; null gives style 0 and 200 users.
  static velquo::VQGroupSetting translateGroupSetting(const std::shared_ptr<VQGroupOptions>& options);

  std::shared_ptr<velquo::VQGroup> impl() const;
  void setImpl(std::shared_ptr<velquo::VQGroup> impl);

  std::optional<std::string> groupId() const;
  std::optional<std::string> subject() const;
  std::optional<std::string> description() const;
  std::optional<std::string> owner() const;
  int64_t occupantsCount() const;
  // Null without an engine setting.
  std::shared_ptr<VQGroupOptions> setting() const;
  // Nothing when the engine group has no member (or ban) list.
  std::optional<std::vector<std::string>> members() const;
  std::optional<std::vector<std::string>> bans() const;
  // The owner (when known) followed by the members; nothing without a
  // member list.
  std::optional<std::vector<std::string>> occupants() const;
  bool isBlocked() const;
  // Styles 2 and 3.
  bool isPublic() const;
  // False exactly when the group is among the logged-in user's ignored
  // groups of the shared client.
  bool isPushNotificationEnabled() const;

 private:
  std::shared_ptr<velquo::VQGroup> impl_;
};

using VQGroupPtr = std::shared_ptr<VQGroup>;
using VQGroupArray = std::vector<VQGroupPtr>;

}  // namespace vqsdk
