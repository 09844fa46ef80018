/*
 * Builds country models from server dictionaries; the array version hands the single-country
 * conversion to convertValueArray.
 */
#include "Src/core/data/CountryObj.h"

#include "Src/core/data/ValueReading.h"

std::shared_ptr<CountryObj> CountryObj::convertToCountryObj(const foundation::Value& dict) {
  auto country = std::make_shared<CountryObj>();
  const foundation::Value& name = dict.objectForKey("name");
  // Only the name has a fallback; pic, timezone and code keep whatever the tolerant reading gives.
  country->name = ValueReading::hasCharacters(name) ? name.stringValue() : kUnknownCountryName;
  country->pic = ValueReading::text(dict, "pic");
  country->timezone = ValueReading::text(dict, "timezone");
  country->code = ValueReading::text(dict, "code");
  return country;
}

std::vector<std::shared_ptr<CountryObj>> CountryObj::convertToCountryObjArrayWithDictArray(
    const foundation::Value& dictArray) {
  return convertValueArray<CountryObj>(dictArray, &CountryObj::convertToCountryObj);
}
