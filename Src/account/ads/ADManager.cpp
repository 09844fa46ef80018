/*
 * Fetches adverts by place, keeps the latest ones in a list reloaded from the user defaults, and
 * decides whether one may be shown. A reply becomes an ADObj and may enter the queue; the launch
 * advert is later taken from that queue, not from the network. The list in memory changes first
 * and the store follows on a serial queue, so lookups see a new advert at once. Whoever shows an
 * advert has to record the showing, or the frequency check has nothing to count from.
 */
#include "Src/account/ads/ADManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Src/account/ads/LaunchADView.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/data/UserDataBasic.h"
#include "Src/core/data/ValueReading.h"
#include "Src/ui/TimeFun.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"

namespace {

// Percent-encodes everything but the unreserved characters, so a place or
// advert identifier cannot change the shape of the query.
std::string queryEscaped(const std::string& text) {
  std::string escaped;
  // The byte must be unsigned: isalnum is undefined for negative values, and %02X of a negative
  // char would give more than two digits. The byte 0xE4 becomes "%E4".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      escaped += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      escaped += hex;
    }
  }
  return escaped;
}

std::string withQuery(const std::string& url, const char* name, const std::string& value) {
  // An address that already has a query is continued with '&'. The name "ad_id" with the value "7
  // 8" gives "?ad_id=7%208" on a plain address.
  const char joiner = url.find('?') == std::string::npos ? '?' : '&';
  return url + joiner + name + "=" + queryEscaped(value);
}

}  // namespace

std::shared_ptr<ADManager> ADManager::sharedInstance() {
  return SharedInstance<ADManager>::get(
      [] { return std::make_shared<ADManager>(AFNetGetData::sharedInstance(), AuthorizeURL::sharedInstance().settings()); });
}

ADManager::ADManager(AFNetGetData& transport, ServerAPISettings settings)
    : transport_(transport),
      settings_(std::move(settings)),
      queue_(foundation::DispatchQueue::createSerial(kQueueLabel)),
      adQueue_(UserDataBasic::readObjectArrayForKey<ADObj>(kADQueueKey)) {}

// The queue is serial, so the empty block runs, and sync returns, only after the writes queued
// before it.
ADManager::~ADManager() { queue_->sync([] {}); }

void ADManager::getADWithPlaceId(const std::string& placeId, bool isNeedSaveToLocal, ADBlock adBlock) {
  transport_.startGet(withQuery(settings_.advertURL, kPlaceQueryName, placeId), true,
                      lifeline_.bind(this, [this, isNeedSaveToLocal, adBlock = std::move(adBlock)](
                                               const AFNetGetData::Task&, const foundation::Value& reply, bool success,
                                               const AFNetGetData::ErrorPtr&) {
                        if (!success) return;
                        // The reply is stored before the check, so a "no advert" answer for
                        // a place replaces the advert queued there and it stops showing. A
                        // reply that is no record at all (not an object) stores nothing.
                        const std::shared_ptr<ADObj> ad = createADObjWithInfo(reply);
                        if (isNeedSaveToLocal && reply.isDictionary() && !ad->placeId.empty()) addObjToADQueue(ad);
                        // The two limits differ because 0 is a valid type: flag 1 with type 0 is
                        // an advert, flag 0 with type 3 is not. Without an advert the block gets
                        // null, false and false.
                        const bool hasAD =
                            ValueReading::integer(reply, "flag") > 0 && ValueReading::integer(reply, "type") >= 0;
                        if (adBlock) adBlock(hasAD ? ad : nullptr, hasAD, hasAD && ad->isPadNeed);
                      }));
}

// The result is never null, even for a reply that is no record, so the caller has to check the
// reply itself.
std::shared_ptr<ADObj> ADManager::createADObjWithInfo(const foundation::Value& info) {
  auto ad = std::make_shared<ADObj>();
  ad->placeId = ValueReading::text(info, "adplace_id");
  ad->contentId = ValueReading::text(info, "ad_id");
  ad->goToType = ValueReading::integer(info, "type");
  ad->goToIdOrURL = ValueReading::text(info, "id");
  ad->goToName = ValueReading::text(info, "ad_name");
  ad->goToDes = ValueReading::text(info, "ad_desc");
  ad->picNormal = ValueReading::text(info, "pic");
  ad->pic4S = ValueReading::text(info, "iphone_pic");
  ad->pic5S = ValueReading::text(info, "iphone5_pic");
  ad->picPad = ValueReading::text(info, "pad_pic");
  ad->isPadNeed = ValueReading::flag(info, "has_pad");
  ad->pic6 = ValueReading::text(info, "iphone6_pic");
  ad->pic6P = ValueReading::text(info, "iphone6p_pic");
  ad->showFrequence = ValueReading::integer(info, "show_freq");
  return ad;
}

void ADManager::addObjToADQueue(const std::shared_ptr<ADObj>& obj) {
  if (!obj) return;
  auto same = std::find_if(adQueue_.begin(), adQueue_.end(),
                           [&](const std::shared_ptr<ADObj>& queued) { return queued->placeId == obj->placeId; });
  // With places 23 and 5 queued, a new advert for 23 leaves the order 5, 23.
  if (same != adQueue_.end()) adQueue_.erase(same);
  adQueue_.push_back(obj);
  saveADQueueToLocal();
}

void ADManager::saveADQueueToLocal() {
  std::vector<std::shared_ptr<ADObj>> copy;
  // The adverts themselves are copied, not just the pointers, because the write runs on another
  // thread while the main thread may still change the queued objects.
  for (const auto& ad : adQueue_) copy.push_back(std::make_shared<ADObj>(*ad));
  queue_->async([copy = std::move(copy)] { UserDataBasic::saveThisObjectArray<ADObj>(copy, kADQueueKey); });
}

// Hands out the queued object, not a copy, so a change made through it also reaches the queue and
// the next save.
std::shared_ptr<ADObj> ADManager::getADObjWithPlaceIdFromLocal(const std::string& placeId) const {
  for (const auto& ad : adQueue_) {
    if (ad->placeId == placeId) return ad;
  }
  return nullptr;
}

// Null is allowed and gives false, so the result of a failed lookup can be passed straight in.
bool ADManager::thisPlaceNowNeedDislayWithADObj(const std::shared_ptr<ADObj>& obj) {
  if (!obj || obj->goToType < 0) return false;
  if (uikit::UIDevice::currentDevice().userInterfaceIdiom() == uikit::UIUserInterfaceIdiom::Pad) return obj->isPadNeed;
  return true;
}

std::int32_t ADManager::hoursBetweenShowings(std::int32_t showFrequence) {
  switch (showFrequence) {
    case 0: return 0;
    case 1: return kHoursOfCodeOne;
    case 2: return kHoursOfCodeTwo;
    case 3: return kHoursOfCodeThree;
    // Negative codes end here too: -1 gives three hours.
    default: return kHoursOfOtherCodes;
  }
}

bool ADManager::todayThisPlaceNowNeedDislayWithADObj(const ADObj& obj) {
  // Code 0 returns before the hour flag is read, so an earlier showing at the place cannot hold
  // the advert back.
  if (obj.showFrequence == 0) return true;
  return TimeFun::thisHourNeedToNewDataOrNotForKey(placeFlagKey(obj.placeId), hoursBetweenShowings(obj.showFrequence));
}

void ADManager::todayThisPlaceHasDislayWithADObj(const ADObj& obj) {
  // The flag belongs to the place, not the advert: a new advert at the same place waits out the
  // showing of the one before it. The key must match the one the check above reads.
  TimeFun::thisHourHasGetNewDataForKey(placeFlagKey(obj.placeId));
}

void ADManager::addStatiusWhenADClickedWithObj(const ADObj& obj) {
  transport_.startGet(withQuery(settings_.advertClickURL, kAdvertQueryName, obj.contentId), false, nullptr);
}

void ADManager::displayLaunchAD() { trueDisplayLaunchADWithADObj(getADObjWithPlaceIdFromLocal(kLaunchPlaceId)); }

void ADManager::trueDisplayLaunchADWithADObj(const std::shared_ptr<ADObj>& obj) {
  // The order matters: the first check rejects null, and only then may obj be dereferenced.
  if (!thisPlaceNowNeedDislayWithADObj(obj) || !todayThisPlaceNowNeedDislayWithADObj(*obj)) return;
  const auto nav = AppDelegate::currentRootNav();
  if (!nav) return;
  auto launch = std::make_shared<LaunchADView>();
  // Set before presenting, because the screen reads obj once, while its view loads.
  launch->obj = obj;
  nav->presentViewController(launch, false);
}

std::string ADManager::placeFlagKey(const std::string& placeId) {
  // Place "23" gives "ADLocalPrefix_23". Another format would orphan the flags already stored.
  return std::string(kADLocalPrefix) + "_" + placeId;
}
