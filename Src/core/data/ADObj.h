#pragma once
// ADObj: an advert — its place, pictures per screen size, display frequency
// and navigation target (goToType, goToIdOrURL, goToName). The URL scheme,
// push payloads and web pages also hand the dispatcher an ADObj with only the
// target set. Adverts persist between runs as keyed archives under the keys
// "1" to "14" ("14" the display frequency; archives without it read 0).
//
// Thread safety: a plain object; callers keep it on one thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

class ADObj : public foundation::Coding {
 public:
  std::string placeId;
  std::string contentId;
  std::int32_t goToType = 0;   // negative: the advert is not shown
  std::string goToIdOrURL;
  std::string goToName;
  std::string goToDes;
  std::string picNormal;
  std::string pic4S;
  std::string pic5S;
  std::string picPad;
  bool isPadNeed = false;
  std::string pic6;
  std::string pic6P;
  std::int32_t showFrequence = 0;

  static const char* archiveClassName() { return "ADObj"; }
  void encodeWithCoder(foundation::Coder& coder) const override;
  // Never null; keys missing from the archive keep the initial values.
  static std::shared_ptr<ADObj> initWithCoder(const foundation::Coder& coder);
};
