#pragma once
// CountryObj: one country, as the server describes a broadcast's country and
// each country a user has broadcast from. A plain model, filled without type
// checks through the tolerant readings of ValueReading.
//
// Thread safety: a plain object; callers keep it on one thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class CountryObj {
 public:
  // Display name given to a country whose "name" has no characters.
  static constexpr const char* kUnknownCountryName = "外太空";

  std::string name;
  std::string pic;
  std::string code;
  std::string timezone;

  // Never null: a missing or malformed dictionary gives the unknown country.
  static std::shared_ptr<CountryObj> convertToCountryObj(const foundation::Value& dict);
  static std::vector<std::shared_ptr<CountryObj>> convertToCountryObjArrayWithDictArray(
      const foundation::Value& dictArray);
};
