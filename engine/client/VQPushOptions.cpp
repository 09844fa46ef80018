/*
 * Keeps a user's push settings in memory and converts them between the server's record and a
 * request body. setPushOptionsWithDictionary fills the fields from a record, the setters change
 * them one by one, and parametersFromPushOptions writes out those that are set. Both conversions
 * hold the one mutex throughout, so they read or replace the settings as a group. The static
 * functions use no object state: they pick the record out of a server reply and keep the ignored
 * groups as one comma-joined string in the user defaults.
 */
#include "engine/client/VQPushOptions.h"

#include "engine/runtime/VQUtils.h"
#include "platform/foundation/JSONSerialization.h"

namespace vqsdk {

namespace {

using foundation::Value;

// An hour the server accepts: 0 to 24 (a negative one never passes).
bool isHour(int64_t hour) { return static_cast<uint32_t>(hour) <= VQPushOptions::kLastHour; }

}  // namespace

std::string VQPushOptions::nickname() const {
  std::lock_guard lock(mutex_);
  return nickname_;
}

void VQPushOptions::setNickname(const std::string& nickname) {
  std::lock_guard lock(mutex_);
  nickname_ = nickname;
}

int32_t VQPushOptions::displayStyle() const {
  std::lock_guard lock(mutex_);
  return displayStyle_;
}

void VQPushOptions::setDisplayStyle(int32_t style) {
  std::lock_guard lock(mutex_);
  displayStyle_ = style;
}

int32_t VQPushOptions::noDisturbStatus() const {
  std::lock_guard lock(mutex_);
  return noDisturbStatus_;
}

void VQPushOptions::setNoDisturbStatus(int32_t status) {
  std::lock_guard lock(mutex_);
  noDisturbStatus_ = status;
}

int64_t VQPushOptions::noDisturbingStartH() const {
  std::lock_guard lock(mutex_);
  return noDisturbingStartH_;
}

// Accepts the number unchecked, since the range test is applied when the request body is built.
// The no-disturb status does not follow from the hours here and has to be set separately.
void VQPushOptions::setNoDisturbingStartH(int64_t hour) {
  std::lock_guard lock(mutex_);
  noDisturbingStartH_ = hour;
}

int64_t VQPushOptions::noDisturbingEndH() const {
  std::lock_guard lock(mutex_);
  return noDisturbingEndH_;
}

void VQPushOptions::setNoDisturbingEndH(int64_t hour) {
  std::lock_guard lock(mutex_);
  noDisturbingEndH_ = hour;
}

void VQPushOptions::setPushOptionsWithDictionary(const Value& record) {
  if (record.count() == 0) return;
  std::lock_guard lock(mutex_);
  const Value& nickname = record.objectForKey(VQPushKeys::kNickname);
  // A nickname that is missing, or is neither text nor number, clears the old one.
  nickname_ = nickname.isString() || nickname.isNumber() ? nickname.stringValue() : std::string();
  displayStyle_ = record.objectForKey(VQPushKeys::kDisplayStyle).intValue();
  if (record.objectForKey(VQPushKeys::kNoDisturbing).boolValue()) {
    const Value& start = record.objectForKey(VQPushKeys::kNoDisturbingStart);
    const Value& end = record.objectForKey(VQPushKeys::kNoDisturbingEnd);
    // An hour missing from the record keeps its earlier value, and the status is computed from the
    // result. Start 0 with end 24 gives all day; 22 with 7 gives hours.
    if (!start.isNull()) noDisturbingStartH_ = start.integerValue();
    if (!end.isNull()) noDisturbingEndH_ = end.integerValue();
    noDisturbStatus_ =
        noDisturbingStartH_ == 0 && noDisturbingEndH_ == kLastHour ? kNoDisturbAllDay : kNoDisturbHours;
  } else {
    // Forgetting the hours as well means a later record that switches no-disturb on without naming
    // hours starts from -1, not from stale values.
    noDisturbingStartH_ = kNotSet;
    noDisturbingEndH_ = kNotSet;
    noDisturbStatus_ = kNoDisturbOff;
  }
}

Value VQPushOptions::parametersFromPushOptions() const {
  std::lock_guard lock(mutex_);
  Value body = Value::makeDictionary();
  if (!nickname_.empty()) body.setObject(nickname_, VQPushKeys::kNickname);
  if (displayStyle_ >= 0) body.setObject(static_cast<int>(displayStyle_), VQPushKeys::kDisplayStyle);
  // Both active states send the same flag, 1, so the hours below are what tells them apart in the
  // request. An unset status writes no flag.
  if (noDisturbStatus_ == kNoDisturbAllDay || noDisturbStatus_ == kNoDisturbHours) {
    body.setObject(1, VQPushKeys::kNoDisturbing);
  } else if (noDisturbStatus_ == kNoDisturbOff) {
    body.setObject(0, VQPushKeys::kNoDisturbing);
  }
  // The hours go out as a pair or not at all. 22 and 7 are sent; 8 and 8 are dropped as equal; an
  // unset -1 turns into 4294967295 in isHour, which is above 24, and drops both.
  if (noDisturbStatus_ != kNoDisturbOff && noDisturbingStartH_ != noDisturbingEndH_ && isHour(noDisturbingStartH_) &&
      isHour(noDisturbingEndH_)) {
    body.setObject(static_cast<int>(noDisturbingStartH_), VQPushKeys::kNoDisturbingStart);
    body.setObject(static_cast<int>(noDisturbingEndH_), VQPushKeys::kNoDisturbingEnd);
  }
  return body;
}

Value VQPushOptions::lastEntityOfReply(const std::string& reply) {
  const auto parsed = foundation::JSONSerialization::JSONObjectWithData(reply);
  if (!parsed.ok() || !parsed.value.isDictionary()) return Value();
  const Value& entities = parsed.value.objectForKey(VQPushKeys::kEntities);
  if (!entities.isArray() || entities.count() == 0) return Value();
  // The subtraction relies on the empty array having been turned away above.
  return entities.objectAtIndex(entities.count() - 1);
}

std::string VQPushOptions::ignoredGroupIdsKey(const std::string& username) {
  return username + VQPushKeys::kIgnoredGroupIdsSuffix;
}

std::optional<std::vector<std::string>> VQPushOptions::ignoredGroupIds(const foundation::UserDefaults& defaults,
                                                                       const std::string& username) {
  if (username.empty()) return std::nullopt;
  const std::string stored = defaults.stringForKey(ignoredGroupIdsKey(username));
  if (stored.empty()) return std::nullopt;
  std::vector<std::string> ids;
  size_t start = 0;
  // For "12,,34" the loop adds "12" and an empty part, and the push after it adds "34". That last
  // push is also what returns a single id, which has no comma.
  for (size_t comma = stored.find(','); comma != std::string::npos; comma = stored.find(',', start)) {
    ids.push_back(stored.substr(start, comma - start));
    start = comma + 1;
  }
  ids.push_back(stored.substr(start));
  return ids;
}

void VQPushOptions::setIgnoredGroupIdsWithDictionary(const Value& record, const std::string& currentUsername,
                                                     foundation::UserDefaults& defaults) {
  if (record.count() == 0 || currentUsername.empty() || !record.isDictionary()) return;
  const std::string prefix = VQPushKeys::kIgnorePrefix;
  std::string ids;
  // The list is rebuilt from nothing, so a group that is absent from the record or has a false
  // value drops out of the stored list.
  for (const auto& [key, value] : record.dictionaryValue()) {
    if (velquo::VQUtils::toLower(key).find(prefix) == std::string::npos || !value.boolValue()) continue;
    if (!ids.empty()) ids += ",";
    // Matching uses a lowercased copy, but the id is cut from the original key, so its letter case
    // survives: "Notification_Ignore_Ab7" loses 20 characters and gives "Ab7".
    ids += key.substr(std::min(key.size(), prefix.size()));
  }
  const std::string key = ignoredGroupIdsKey(currentUsername);
  if (ids.empty()) {
    defaults.removeObjectForKey(key);
  } else {
    defaults.setObject(ids, key);
  }
}

}  // namespace vqsdk
