/*
 * Turns the server's gift entries into GiftObj objects, leaving isSelected at false.
 */
#include "Src/live/room/GiftObj.h"

std::shared_ptr<GiftObj> GiftObj::convertDicToGiftObj(const foundation::Value& dict) {
  if (!dict.isDictionary()) return nullptr;
  auto gift = std::make_shared<GiftObj>();
  gift->giftId = dict["id"].stringValue();
  gift->giftType = dict["type"].integerValue();
  gift->name = dict["name"].stringValue();
  gift->imageSrc = dict["pic"].stringValue();
  gift->isCanCombo = dict["is_combo"].boolValue();
  gift->costMoney = dict["price"].integerValue();
  return gift;
}

std::vector<std::shared_ptr<GiftObj>> GiftObj::convertToGiftObjArrayWithDictArray(const foundation::Value& array) {
  std::vector<std::shared_ptr<GiftObj>> gifts;
  // Entries that are not dictionaries are dropped, so three entries with one plain string give two
  // gifts and positions need not match the server's array.
  for (const auto& entry : array.arrayValue()) {
    if (auto gift = convertDicToGiftObj(entry)) gifts.push_back(std::move(gift));
  }
  return gifts;
}
