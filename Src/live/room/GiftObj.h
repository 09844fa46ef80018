#pragma once
// GiftObj: one gift of the room's catalogue, built from the server's
// "giftList" entries; the panel keeps its selection state on it.
//
// Thread safety: a plain object; main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class GiftObj {
 public:
  std::string giftId;
  std::int64_t giftType = 0;
  std::string name;
  std::string imageSrc;
  bool isCanCombo = false;
  std::int64_t costMoney = 0;
  bool isSelected = false;

  // Null for an entry that is not a dictionary.
  static std::shared_ptr<GiftObj> convertDicToGiftObj(const foundation::Value& dict);
  static std::vector<std::shared_ptr<GiftObj>> convertToGiftObjArrayWithDictArray(const foundation::Value& array);
};
