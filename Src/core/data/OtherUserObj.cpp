/*
 * Turns server user dictionaries and the sender part of room messages into OtherUserObj instances,
 * and writes a user back out as a dictionary. Both single builders pass one gate, a non-empty text
 * identifier, and then copy fields through the ValueReading readers, so a text, number or flag of
 * the wrong kind ends up empty, 0 or false and the user is still built. The array builders run the
 * same functions over each element and leave out the nulls.
 */
#include "Src/core/data/OtherUserObj.h"

#include "Src/core/data/ValueReading.h"

using foundation::Value;

std::shared_ptr<OtherUserObj> OtherUserObj::convertToOtherUserObjWithDict(const Value& dict) {
  const Value& id = dict.objectForKey("id");
  // A numeric identifier is refused too: the text "42" builds a user, the number 42 gives null.
  // UserObj::fillFromLoginDic takes either form.
  if (!ValueReading::hasCharacters(id)) return nullptr;
  auto user = std::make_shared<OtherUserObj>();
  user->uid = id.stringValue();
  user->username = ValueReading::text(dict, "username");
  user->mobile = ValueReading::text(dict, "mobile");
  user->head_pic = ValueReading::text(dict, "head_pic");
  user->head_pic_big = ValueReading::text(dict, "head_pic_big");
  user->zq_username = ValueReading::text(dict, "zq_username");
  user->fans_num = ValueReading::integer(dict, "fans_num");
  user->focus_num = ValueReading::integer(dict, "focus_num");
  user->signature = ValueReading::text(dict, "signature");
  user->superscript = ValueReading::text(dict, "superscript");
  user->sex = ValueReading::integer(dict, "sex");
  user->country = ValueReading::text(dict, "country");
  user->province = ValueReading::text(dict, "province");
  user->city = ValueReading::text(dict, "city");
  user->received_prasie_num = ValueReading::text(dict, "received_prasie_num");
  user->live_all_dur = ValueReading::text(dict, "live_all_dur");
  user->has_live_country = CountryObj::convertToCountryObjArrayWithDictArray(dict.objectForKey("has_live_country"));
  user->has_live_country_num = ValueReading::integer(dict, "has_live_country_num");
  user->is_live = ValueReading::flag(dict, "is_live");
  user->is_focus = ValueReading::flag(dict, "is_focus");
  user->is_black = ValueReading::flag(dict, "is_black");
  // The server's key differs from the member's name; dictionary() has to write the same
  // "contribution" key or the value is lost on the way back.
  user->contributionKM = ValueReading::text(dict, "contribution");
  return user;
}

// Writes only part of the object: mobile, sex or city, for example, come back empty or 0 when the
// result is read again.
Value OtherUserObj::dictionary() const {
  Value dict = Value::makeDictionary();
  dict.setObject(uid, "id");
  dict.setObject(username, "username");
  dict.setObject(head_pic, "head_pic");
  dict.setObject(superscript, "superscript");
  dict.setObject(signature, "signature");
  dict.setObject(fans_num, "fans_num");
  dict.setObject(focus_num, "focus_num");
  dict.setObject(contributionKM, "contribution");
  // Flags travel as 1 or 0, which the flag reading turns back into true or false.
  dict.setObject(is_focus ? 1 : 0, "is_focus");
  dict.setObject(is_black ? 1 : 0, "is_black");
  dict.setObject(is_live ? 1 : 0, "is_live");
  return dict;
}

std::vector<std::shared_ptr<OtherUserObj>> OtherUserObj::convertToOtherUserObjArrayWithDictArray(
    const Value& dictArray) {
  return convertValueArray<OtherUserObj>(dictArray, &OtherUserObj::convertToOtherUserObjWithDict);
}

std::shared_ptr<OtherUserObj> OtherUserObj::convertMessageExtUserInfoToUserObj(const Value& extUserInfo) {
  const Value& id = extUserInfo.objectForKey(extUserInfoUid);
  if (!ValueReading::hasCharacters(id)) return nullptr;
  auto user = std::make_shared<OtherUserObj>();
  user->uid = id.stringValue();
  user->username = ValueReading::text(extUserInfo, extUserInfoNickName);
  user->head_pic = ValueReading::text(extUserInfo, extUserInfoHeadPicSrc);
  return user;
}

std::vector<std::shared_ptr<OtherUserObj>> OtherUserObj::convertToOtherUserObjArrayWithExtUserInfoArray(
    const Value& extUserInfoArray) {
  return convertValueArray<OtherUserObj>(extUserInfoArray, &OtherUserObj::convertMessageExtUserInfoToUserObj);
}

const std::vector<std::string>& OtherUserObj::declaredPropertyNames() {
  static const std::vector<std::string> names{"is_focus", "is_black", "is_live", "contributionKM"};
  return names;
}
