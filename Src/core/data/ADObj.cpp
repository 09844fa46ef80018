#include "Src/core/data/ADObj.h"

#include <array>

#include "Src/core/data/ValueReading.h"

namespace {

struct ArchivedText {
  const char* key;
  std::string ADObj::*member;
};

// The archive keys of the text properties; "3" (goToType) and "11"
// (isPadNeed) are typed and handled on their own.
const std::array<ArchivedText, 11> kArchivedTexts{{
    {"1", &ADObj::placeId},
    {"2", &ADObj::contentId},
    {"4", &ADObj::goToIdOrURL},
    {"5", &ADObj::goToName},
    {"6", &ADObj::goToDes},
    {"7", &ADObj::picNormal},
    {"8", &ADObj::pic4S},
    {"9", &ADObj::pic5S},
    {"10", &ADObj::picPad},
    {"12", &ADObj::pic6},
    {"13", &ADObj::pic6P},
}};

constexpr const char* kGoToTypeKey = "3";
constexpr const char* kIsPadNeedKey = "11";
// Added after the thirteen original keys; older archives lack it and read 0.
constexpr const char* kShowFrequenceKey = "14";

}  // namespace

void ADObj::encodeWithCoder(foundation::Coder& coder) const {
  for (const ArchivedText& field : kArchivedTexts) coder.encodeObject(this->*field.member, field.key);
  coder.encodeInt(goToType, kGoToTypeKey);
  coder.encodeBool(isPadNeed, kIsPadNeedKey);
  coder.encodeInt(showFrequence, kShowFrequenceKey);
}

std::shared_ptr<ADObj> ADObj::initWithCoder(const foundation::Coder& coder) {
  auto ad = std::make_shared<ADObj>();
  for (const ArchivedText& field : kArchivedTexts) {
    (*ad).*field.member = ValueReading::text(coder.decodeObjectForKey(field.key));
  }
  ad->goToType = ValueReading::integer(coder.decodeObjectForKey(kGoToTypeKey));
  ad->isPadNeed = coder.decodeBoolForKey(kIsPadNeedKey);
  ad->showFrequence = ValueReading::integer(coder.decodeObjectForKey(kShowFrequenceKey));
  return ad;
}
