/*
 * Fills a UserObj from dictionaries and gives access to its properties by name. Two routes lead to
 * the same members: the fill functions assign them one by one from fixed keys, while setValue
 * looks a name up in a table of member pointers and lets a visitor pick the reading by member
 * type. The table also supplies the list of declared names. A new property therefore needs a table
 * entry as well as its line in a fill function.
 */
#include "Src/core/data/UserObj.h"

#include <array>
#include <variant>

#include "Src/core/data/ValueReading.h"

using foundation::Value;

namespace {

using CountryList = std::vector<std::shared_ptr<CountryObj>>;
using Member = std::variant<std::string UserObj::*, std::int32_t UserObj::*, bool UserObj::*,
                            CountryList UserObj::*>;

// One table row: a name and a pointer to the member it stands for; the variant's alternative
// records the member's type. The table's length is written out, so it must grow with the rows: a
// length above the row count would leave rows with a null name, which declaredPropertyNames and
// setValue would then read.
struct Property {
  const char* name;
  Member member;
};

// Every property UserObj declares, in declaration order: the class's own
// reflection, fixed at compile time.
const std::array<Property, 30> kProperties{{
    {"uid", &UserObj::uid},
    {"mobile", &UserObj::mobile},
    {"username", &UserObj::username},
    {"accesskey", &UserObj::accesskey},
    {"head_pic", &UserObj::head_pic},
    {"head_pic_big", &UserObj::head_pic_big},
    {"zq_username", &UserObj::zq_username},
    {"zq_password", &UserObj::zq_password},
    {"fans_num", &UserObj::fans_num},
    {"focus_num", &UserObj::focus_num},
    {"is_new", &UserObj::is_new},
    {"can_talk", &UserObj::can_talk},
    {"superscript", &UserObj::superscript},
    {"signature", &UserObj::signature},
    {"received_prasie_num", &UserObj::received_prasie_num},
    {"live_all_dur", &UserObj::live_all_dur},
    {"has_live_country", &UserObj::has_live_country},
    {"has_live_country_num", &UserObj::has_live_country_num},
    {"money", &UserObj::money},
    {"income", &UserObj::income},
    {"auth", &UserObj::auth},
    {"is_bind_weixin", &UserObj::is_bind_weixin},
    {"country", &UserObj::country},
    {"province", &UserObj::province},
    {"city", &UserObj::city},
    {"sex", &UserObj::sex},
    {"noDisturb", &UserObj::noDisturb},
    {"isLogin", &UserObj::isLogin},
    {"isMyselfInLiving", &UserObj::isMyselfInLiving},
    {"km_go_type", &UserObj::km_go_type},
}};

// Visitor with one overload per alternative of Member, so a new member type does not compile until
// it has a reading here. It only borrows the user and the value, for the length of one visit.
struct Assign {
  UserObj& user;
  const Value& value;
  void operator()(std::string UserObj::*m) const { user.*m = ValueReading::text(value); }
  void operator()(std::int32_t UserObj::*m) const { user.*m = ValueReading::integer(value); }
  void operator()(bool UserObj::*m) const { user.*m = ValueReading::flag(value); }
  void operator()(CountryList UserObj::*m) const {
    user.*m = CountryObj::convertToCountryObjArrayWithDictArray(value);
  }
};

}  // namespace

void UserObj::fillFromLoginDic(const Value& dict) {
  // The text form keeps a missing identifier visible: the number 42 gives "42", a null "<null>",
  // an absent key "(null)". So an empty uid is no test for a missing one after this call.
  uid = ValueReading::textForm(dict, "id");
  username = ValueReading::text(dict, "username");
  accesskey = ValueReading::textForm(dict, "accesskey");
  mobile = ValueReading::text(dict, "mobile");
  head_pic = ValueReading::text(dict, "head_pic");
  zq_username = ValueReading::text(dict, "zq_username");
  zq_password = ValueReading::text(dict, "zq_password");
  fans_num = ValueReading::integer(dict, "fans_num");
  focus_num = ValueReading::integer(dict, "focus_num");
  is_new = ValueReading::flag(dict, "is_new");
  can_talk = ValueReading::flag(dict, "can_talk");
  sex = ValueReading::integer(dict, "sex");
  signature = ValueReading::text(dict, "signature");
  head_pic_big = ValueReading::text(dict, "head_pic_big");
  superscript = ValueReading::text(dict, "superscript");
  country = ValueReading::text(dict, "country");
  province = ValueReading::text(dict, "province");
  city = ValueReading::text(dict, "city");
  received_prasie_num = ValueReading::text(dict, "received_prasie_num");
  live_all_dur = ValueReading::text(dict, "live_all_dur");
  money = ValueReading::text(dict, "money");
  income = ValueReading::text(dict, "income");
  auth = ValueReading::flag(dict, "auth");
  has_live_country_num = ValueReading::integer(dict, "has_live_country_num");
  is_bind_weixin = ValueReading::flag(dict, "is_bind_weixin");
  km_go_type = ValueReading::integer(dict, "km_go_type");
  const Value& countries = dict.objectForKey("has_live_country");
  if (countries.isArray()) has_live_country = CountryObj::convertToCountryObjArrayWithDictArray(countries);
}

// A row without one of these columns sets that flag to false; it does not keep the earlier value.
void UserObj::fillFromLocalDic(const Value& row) {
  isLogin = ValueReading::flag(row, "isLogin");
  noDisturb = ValueReading::flag(row, "noDisturb");
}

const std::vector<std::string>& UserObj::declaredPropertyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const Property& p : kProperties) list.emplace_back(p.name);
    return list;
  }();
  return names;
}

// The search covers UserObj's own table only, so on an OtherUserObj a name such as "is_focus"
// answers false. Unlike fillFromLoginDic, uid and accesskey take the plain text reading here, and
// a country value reaches the builder without an array test.
bool UserObj::setValue(const Value& value, std::string_view key) {
  for (const Property& p : kProperties) {
    if (key == p.name) {
      std::visit(Assign{*this, value}, p.member);
      return true;
    }
  }
  return false;
}
