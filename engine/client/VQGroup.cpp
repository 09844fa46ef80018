/*
 * Wraps an engine group for the app and converts its fields on each read. Nothing is cached here:
 * every getter goes to impl_ again and answers with an empty value when there is no engine group.
 * Settings and name lists are copied into new objects, so the app can change them without touching
 * the engine's. The push state is the exception in its source, since it comes from the shared
 * client's stored options.
 */
#include "engine/client/VQGroup.h"

#include <algorithm>

#include "engine/client/VQClient.h"
#include "engine/client/VQPushOptions.h"
#include "engine/client/VQStringUtil.h"
#include "engine/store/VQGroup.h"

namespace vqsdk {

namespace {

// Both ends belong to the range that isPublic tests.
constexpr int kPublicStyleFirst = 2;
constexpr int kPublicStyleLast = 3;

}  // namespace

std::shared_ptr<VQGroup> VQGroup::groupWithCoreImpl(const std::shared_ptr<velquo::VQGroup>& impl) {
  return impl ? std::make_shared<VQGroup>(impl) : nullptr;
}

velquo::VQGroupSetting VQGroup::translateGroupSetting(const std::shared_ptr<VQGroupOptions>& options) {
  if (!options) return velquo::VQGroupSetting(0, VQGroupOptions::kDefaultMaxUsersCount);
  return velquo::VQGroupSetting(options->style(), static_cast<int32_t>(options->maxUsersCount()));
}

std::optional<std::string> VQGroup::groupId() const {
  if (!impl_) return std::nullopt;
  return VQStringUtil::stdToNSString(impl_->groupId());
}

std::optional<std::string> VQGroup::subject() const {
  if (!impl_) return std::nullopt;
  return VQStringUtil::stdToNSString(impl_->subject());
}

std::optional<std::string> VQGroup::description() const {
  if (!impl_) return std::nullopt;
  return VQStringUtil::stdToNSString(impl_->description());
}

std::optional<std::string> VQGroup::owner() const {
  if (!impl_) return std::nullopt;
  return VQStringUtil::stdToNSString(impl_->owner());
}

int64_t VQGroup::occupantsCount() const {
  // The engine count is unsigned 32-bit; it widens with its sign.
  return impl_ ? static_cast<int64_t>(impl_->occupantsCount()) : 0;
}

std::shared_ptr<VQGroupOptions> VQGroup::setting() const {
  // The setting is fetched once, so the null test and both reads below use the same object.
  const auto setting = impl_ ? impl_->setting() : nullptr;
  if (!setting) return nullptr;
  auto options = std::make_shared<VQGroupOptions>();
  options->setStyle(setting->style());
  // The setter raises small limits, so an engine limit of 2 shows as 3 here.
  options->setMaxUsersCount(setting->maxUsersCount());
  return options;
}

std::optional<std::vector<std::string>> VQGroup::members() const {
  const auto members = impl_ ? impl_->members() : nullptr;
  if (!members) return std::nullopt;
  return VQStringUtil::stdToNSStrings(*members);
}

std::optional<std::vector<std::string>> VQGroup::bans() const {
  const auto bans = impl_ ? impl_->bans() : nullptr;
  if (!bans) return std::nullopt;
  return VQStringUtil::stdToNSStrings(*bans);
}

std::optional<std::vector<std::string>> VQGroup::occupants() const {
  // members() returns its own copy, so inserting the owner below leaves the engine's list as it
  // was. With owner "ann" and members "bob" and "cy" the result is "ann", "bob", "cy".
  auto members = this->members();
  if (!members) return std::nullopt;
  const std::string owner = this->owner().value_or("");
  if (!owner.empty()) members->insert(members->begin(), owner);
  return members;
}

bool VQGroup::isBlocked() const { return impl_ && impl_->isBlocked(); }

bool VQGroup::isPublic() const {
  const auto setting = impl_ ? impl_->setting() : nullptr;
  return setting && setting->style() >= kPublicStyleFirst && setting->style() <= kPublicStyleLast;
}

bool VQGroup::isPushNotificationEnabled() const {
  const auto id = groupId();
  // Without an id, a logged-in user or options there is no ignored list to look in, and push
  // counts as enabled.
  if (!id) return true;
  const auto client = VQClient::sharedClient();
  if (!client->isLoggedIn() || !client->options()) return true;
  const auto ignored = VQPushOptions::ignoredGroupIds(*client->options()->userDefaults(), client->currentUsername());
  // A user with no stored list has ignored nothing.
  return !ignored || std::find(ignored->begin(), ignored->end(), *id) == ignored->end();
}

std::shared_ptr<velquo::VQGroup> VQGroup::impl() const { return impl_; }
void VQGroup::setImpl(std::shared_ptr<velquo::VQGroup> impl) { impl_ = std::move(impl); }

}  // namespace vqsdk
