#pragma once
// UserObj: the logged-in user. The login session keeps exactly one instance,
// fills it from the server's user dictionary (fillFromLoginDic) and from its
// account row (fillFromLocalDic), and screens read it from there.
//
// Property names are those of the server's keys and of the account table's
// columns. A text the server did not send is the empty text. The properties
// the class declares can be listed and set by name through a static table
// (declaredPropertyNames, setValue), which the session uses to write profile
// fields back.
//
// Thread safety: a plain object; the session uses it on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Src/core/data/CountryObj.h"
#include "platform/foundation/Value.h"

class UserObj {
 public:
  virtual ~UserObj() = default;

  std::string uid;
  std::string mobile;
  std::string username;
  std::string accesskey;
  std::string head_pic;
  std::string head_pic_big;
  std::string zq_username;
  std::string zq_password;
  std::int32_t fans_num = 0;
  std::int32_t focus_num = 0;
  bool is_new = false;
  bool can_talk = false;
  std::string superscript;
  std::string signature;
  std::string received_prasie_num;
  std::string live_all_dur;
  std::vector<std::shared_ptr<CountryObj>> has_live_country;
  std::int32_t has_live_country_num = 0;
  std::string money;
  std::string income;
  bool auth = false;
  bool is_bind_weixin = false;
  std::string country;
  std::string province;
  std::string city;
  std::int32_t sex = 0;
  bool noDisturb = false;
  bool isLogin = false;
  bool isMyselfInLiving = false;
  std::int32_t km_go_type = 0;

  // Overwrites every server-filled property from a server user dictionary:
  // a key the dictionary lacks clears its property ("(null)" for the
  // text-form properties uid and accesskey); "has_live_country" replaces the
  // countries only when it is an array. noDisturb, isLogin and
  // isMyselfInLiving are left alone.
  void fillFromLoginDic(const foundation::Value& dict);

  // Reads "isLogin" and "noDisturb" (flags) from an account-table row.
  void fillFromLocalDic(const foundation::Value& row);

  // The names of the properties UserObj itself declares, in declaration order.
  static const std::vector<std::string>& declaredPropertyNames();

  // Sets the declared property `key` from a value: texts take the text
  // reading, integers and flags the integer and flag readings, and
  // "has_live_country" goes through the country array builder. Answers false
  // (and changes nothing) when UserObj declares no such property.
  bool setValue(const foundation::Value& value, std::string_view key);
};
