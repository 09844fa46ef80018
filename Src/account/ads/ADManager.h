#pragma once
// ADManager: fetches the advert of a named place, keeps the latest advert of
// each place in a queue that survives restarts (user defaults "ADQueue"),
// decides whether an advert may be shown now, records showings and reports clicks.
//
// Display frequency: a code per advert gives the least number of whole hours
// between two showings at one place (0 none, 1 one, 2 three, 3 twenty, any
// other three). The last showing is kept per place as an hour flag under
// "ADLocalPrefix_<place>", counted in calendar hours since 1970 so that a
// showing in the hour 0 or on the day before still counts.
//
// The launch advert: the queued advert of place "23", when both checks
// allow it, over the whole app (LaunchADView).
//
// Only adverts the server actually sends ("flag" above 0 and a "type" of 0 or
// more) enter the queue.
//
// Thread safety: main thread only; the queue is written to the store on the
// manager's own serial queue from a copy taken on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/AFNetGetData.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/core/data/ADObj.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/Value.h"

class ADManager : public std::enable_shared_from_this<ADManager> {
 public:
  static constexpr const char* kADQueueKey = "ADQueue";
  static constexpr const char* kADLocalPrefix = "ADLocalPrefix";
  static constexpr const char* kLaunchPlaceId = "23";
  static constexpr const char* kQueueLabel = "com.rovalo.rovalo.ad";
  // Query names of the fetch and of the click report.
  static constexpr const char* kPlaceQueryName = "adplace_id";
  static constexpr const char* kAdvertQueryName = "ad_id";
  // Hours between showings of the codes 1, 2 and 3, and of unknown codes.
  static constexpr std::int32_t kHoursOfCodeOne = 1;
  static constexpr std::int32_t kHoursOfCodeTwo = 3;
  static constexpr std::int32_t kHoursOfCodeThree = 20;
  static constexpr std::int32_t kHoursOfOtherCodes = 3;

  // (advert or null, has an advert, the advert's isPadNeed).
  using ADBlock = std::function<void(const std::shared_ptr<ADObj>& ad, bool hasAD, bool isPadNeed)>;

  // The app's manager over the shared transport and the API client's
  // advert endpoints, made on first use (SharedInstance).
  static std::shared_ptr<ADManager> sharedInstance();

  // Reads the stored queue.
  ADManager(AFNetGetData& transport, ServerAPISettings settings);
  // Waits for the queue's pending writes: a manager that goes leaves no
  // write behind to land in a store made after it.
  ~ADManager();
  ADManager(const ADManager&) = delete;
  ADManager& operator=(const ADManager&) = delete;

  // A transport failure calls nothing; nor does a reply that arrives after
  // the manager is gone.
  void getADWithPlaceId(const std::string& placeId, bool isNeedSaveToLocal, ADBlock adBlock);
  static std::shared_ptr<ADObj> createADObjWithInfo(const foundation::Value& info);

  // Replaces the queued advert of the same place (it moves to the end) and stores the queue.
  void addObjToADQueue(const std::shared_ptr<ADObj>& obj);
  void saveADQueueToLocal();
  std::shared_ptr<ADObj> getADObjWithPlaceIdFromLocal(const std::string& placeId) const;
  const std::vector<std::shared_ptr<ADObj>>& adQueue() const { return adQueue_; }

  static bool thisPlaceNowNeedDislayWithADObj(const std::shared_ptr<ADObj>& obj);
  static bool todayThisPlaceNowNeedDislayWithADObj(const ADObj& obj);
  static void todayThisPlaceHasDislayWithADObj(const ADObj& obj);
  static std::int32_t hoursBetweenShowings(std::int32_t showFrequence);

  void addStatiusWhenADClickedWithObj(const ADObj& obj);

  // The queued advert of the launch place, shown when trueDisplay allows it.
  void displayLaunchAD();
  // Presents a LaunchADView with the advert over the root navigation
  // controller, not animated, when the place and frequency checks allow it.
  static void trueDisplayLaunchADWithADObj(const std::shared_ptr<ADObj>& obj);

 private:
  static std::string placeFlagKey(const std::string& placeId);

  AFNetGetData& transport_;
  const ServerAPISettings settings_;
  std::shared_ptr<foundation::DispatchQueue> queue_;
  std::vector<std::shared_ptr<ADObj>> adQueue_;
  foundation::Lifeline lifeline_;  // the completions of its requests
};
