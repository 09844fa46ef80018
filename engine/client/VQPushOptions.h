#pragma once
// VQPushOptions: the user's push display settings as the messaging server
// keeps them in the user's record: the nickname shown in notifications, the
// display style and the no-disturb state and hours. -1 means "not set".
// Also reads and writes the per-user list of groups whose pushes are ignored
// ("<user>_IgnoredGroupIds" in the user defaults, ids joined by ",").
//
// Thread safety: every property may be read and written from any thread;
// a read sees one consistent value per property.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace vqsdk {

// Keys of the user's record on the server and of the local settings.
namespace VQPushKeys {
inline constexpr const char* kNickname = "nickname";
inline constexpr const char* kDisplayStyle = "notification_display_style";
inline constexpr const char* kNoDisturbing = "notification_no_disturbing";
inline constexpr const char* kNoDisturbingStart = "notification_no_disturbing_start";
inline constexpr const char* kNoDisturbingEnd = "notification_no_disturbing_end";
inline constexpr const char* kIgnorePrefix = "notification_ignore_";
inline constexpr const char* kEntities = "entities";
inline constexpr const char* kIgnoredGroupIdsSuffix = "_IgnoredGroupIds";
inline constexpr const char* kServerUnknownError = "Server unknown error";
}  // namespace VQPushKeys

class VQPushOptions {
 public:
  static constexpr int32_t kNotSet = -1;
  // No-disturb states.
  static constexpr int32_t kNoDisturbAllDay = 0;
  static constexpr int32_t kNoDisturbHours = 1;
  static constexpr int32_t kNoDisturbOff = 2;
  static constexpr int64_t kLastHour = 24;

  std::string nickname() const;
  void setNickname(const std::string& nickname);
  int32_t displayStyle() const;
  void setDisplayStyle(int32_t style);
  int32_t noDisturbStatus() const;
  void setNoDisturbStatus(int32_t status);
  int64_t noDisturbingStartH() const;
  void setNoDisturbingStartH(int64_t hour);
  int64_t noDisturbingEndH() const;
  void setNoDisturbingEndH(int64_t hour);

  // Takes the settings of a user record; an empty record changes nothing.
  void setPushOptionsWithDictionary(const foundation::Value& record);
  // The attributes a write of these settings sends; empty when nothing is set.
  foundation::Value parametersFromPushOptions() const;

  // The last element of the reply's "entities", or null when the reply is
  // not a JSON object with a non-empty "entities" array.
  static foundation::Value lastEntityOfReply(const std::string& reply);
  // Rewrites the user's ignored group ids from a record's
  // "notification_ignore_<id>" keys whose value is true (the key's prefix
  // compared without regard to case); none removes the key. Nothing happens
  // for an empty record or user name.
  static void setIgnoredGroupIdsWithDictionary(const foundation::Value& record, const std::string& currentUsername,
                                               foundation::UserDefaults& defaults);
  // "<user>_IgnoredGroupIds".
  static std::string ignoredGroupIdsKey(const std::string& username);
  // The user's ignored group ids in stored order (empty parts kept);
  // nothing when none are stored or the user name is empty.
  static std::optional<std::vector<std::string>> ignoredGroupIds(const foundation::UserDefaults& defaults,
                                                                 const std::string& username);

 private:
  mutable std::mutex mutex_;
  int32_t displayStyle_ = kNotSet;
  int32_t noDisturbStatus_ = kNotSet;
  std::string nickname_;
  int64_t noDisturbingStartH_ = kNotSet;
  int64_t noDisturbingEndH_ = kNotSet;
};

}  // namespace vqsdk
