/*
 * Turns JSON replies into model objects and checks each field when the reply is complete, partial
 * or of the wrong kind. Two policies meet here: OtherUserObj refuses an entry without a non-empty
 * text id, and its array conversions drop such entries, whereas CountryObj and LiveObj still give
 * a model with fallback values. UserObj is filled in place instead, so its tests depend on the
 * order of the fills and on what the object held before.
 */
#include <gtest/gtest.h>

#include "Src/core/data/ADObj.h"
#include "Src/core/data/CountryObj.h"
#include "Src/core/data/LiveObj.h"
#include "Src/core/data/OtherUserObj.h"
#include "Src/core/data/UserObj.h"
#include "platform/foundation/JSONSerialization.h"

using foundation::Value;

namespace {

// Reports a literal that does not parse together with its text, so a typo is not mistaken for a
// field the model failed to read.
Value json(const std::string& text) {
  auto result = foundation::JSONSerialization::JSONObjectWithData(text);
  EXPECT_TRUE(result.ok()) << result.error << " in " << text;
  return result.value;
}

// Used for both user models. Numbers and flags come in mixed forms on purpose of coverage:
// fans_num is 12 but focus_num is "3", is_live is 1, is_focus is "1" and is_bind_weixin is "yes".
// Keys such as money and accesskey are present so that OtherUserObj can be seen to ignore them.
const char* kCompleteUser = R"({
  "id": "1001", "username": "Lin", "mobile": "13800000000", "head_pic": "http://p/h.png",
  "head_pic_big": "http://p/H.png", "zq_username": "zq1001", "zq_password": "secret",
  "accesskey": "ak", "fans_num": 12, "focus_num": "3", "signature": "hi", "superscript": "http://p/s.png",
  "sex": 1, "country": "中国", "province": "浙江", "city": "杭州", "received_prasie_num": "88",
  "live_all_dur": "2h", "has_live_country": [{"name": "日本", "pic": "jp.png", "code": "JP", "timezone": "+9"}],
  "has_live_country_num": 1, "is_live": 1, "is_focus": "1", "is_black": "0", "contribution": "500",
  "money": "10", "auth": 1, "is_new": 1, "can_talk": "1", "is_bind_weixin": "yes", "km_go_type": "2"
})";

TEST(OtherUserObjTest, CompleteReplyFillsEveryListedField) {
  auto user = OtherUserObj::convertToOtherUserObjWithDict(json(kCompleteUser));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->uid, "1001");
  EXPECT_EQ(user->username, "Lin");
  EXPECT_EQ(user->zq_username, "zq1001");
  EXPECT_EQ(user->fans_num, 12);
  EXPECT_EQ(user->focus_num, 3);
  EXPECT_EQ(user->city, "杭州");
  ASSERT_EQ(user->has_live_country.size(), 1u);
  EXPECT_EQ(user->has_live_country[0]->code, "JP");
  EXPECT_TRUE(user->is_live);
  EXPECT_TRUE(user->is_focus);
  EXPECT_FALSE(user->is_black);
  // The reply key is contribution; the field has a different name.
  EXPECT_EQ(user->contributionKM, "500");
  // Fields of the current user only are never read for another user.
  EXPECT_EQ(user->accesskey, "");
  EXPECT_EQ(user->zq_password, "");
  EXPECT_EQ(user->money, "");
  EXPECT_FALSE(user->auth);
}

TEST(OtherUserObjTest, WrongKindsGiveDefaults) {
  struct Case {
    const char* fields;   // JSON members added to {"id":"7", ...}
    std::int32_t fans;
    bool focus;
    std::string username;
    std::size_t countries;
  };
  // A wrong kind costs only its own field, never the whole user. A number is accepted as a name
  // (42 gives "42"), while an array or dictionary gives the default. In the last row null, "x" and
  // an empty name each still produce a country, hence 4; a single dictionary in place of the array
  // gives 0.
  const Case cases[] = {
      {R"("fans_num":"12","is_focus":"yes","username":"a")", 12, true, "a", 0},
      {R"("fans_num":12,"is_focus":1,"username":42)", 12, true, "42", 0},
      {R"("fans_num":null,"is_focus":null,"username":null,"has_live_country":null)", 0, false, "", 0},
      {R"("fans_num":[1],"is_focus":{"a":1},"username":{"x":1},"has_live_country":"JP")", 0, false, "", 0},
      {R"("is_focus":"no","has_live_country":{"name":"JP"})", 0, false, "", 0},
      {R"("is_focus":"0","has_live_country":[{"name":"A"},null,"x",{"name":""}])", 0, false, "", 4},
  };
  for (const Case& c : cases) {
    // Every case gets the valid id "7", since without it the conversion would give no user to
    // inspect.
    auto user = OtherUserObj::convertToOtherUserObjWithDict(json(std::string(R"({"id":"7",)") + c.fields + "}"));
    ASSERT_TRUE(user) << c.fields;
    EXPECT_EQ(user->fans_num, c.fans) << c.fields;
    EXPECT_EQ(user->is_focus, c.focus) << c.fields;
    EXPECT_EQ(user->username, c.username) << c.fields;
    EXPECT_EQ(user->has_live_country.size(), c.countries) << c.fields;
  }
}

TEST(OtherUserObjTest, IdentifierMustBeNonEmptyText) {
  // Eight entries go in and two come out, in their old order. The number 2 is refused as an id
  // here, although UserObj accepts a numeric id when it is filled.
  Value list = json(R"([{"id":"1"},{"id":2},{"id":null},{"id":""},{},"x",null,{"id":"3"}])");
  auto users = OtherUserObj::convertToOtherUserObjArrayWithDictArray(list);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0]->uid, "1");
  EXPECT_EQ(users[1]->uid, "3");
  // The last input is a valid user on its own, but it is not wrapped into a list of one.
  for (const char* notArray : {"null", "\"x\"", "5", R"({"id":"1"})"}) {
    EXPECT_TRUE(OtherUserObj::convertToOtherUserObjArrayWithDictArray(json(notArray)).empty()) << notArray;
  }
}

TEST(OtherUserObjTest, RoomMessageSender) {
  // Senders are read under their own key names, so fans_num is ignored and stays 0, and the absent
  // name becomes an empty text.
  auto user = OtherUserObj::convertMessageExtUserInfoToUserObj(
      json(R"({"extUserInfoUid":"9","extUserInfoHeadPicSrc":"h.png","fans_num":5})"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->uid, "9");
  EXPECT_EQ(user->username, "");
  EXPECT_EQ(user->head_pic, "h.png");
  EXPECT_EQ(user->fans_num, 0);
  EXPECT_FALSE(OtherUserObj::convertMessageExtUserInfoToUserObj(json(R"({"extUserInfoUid":""})")));
  auto senders = OtherUserObj::convertToOtherUserObjArrayWithExtUserInfoArray(
      json(R"([{"extUserInfoUid":"1"},{"extUserInfoUid":null},{"extUserInfoUid":"2"}])"));
  // The middle entry has a null id and is dropped, which moves "2" to index 1.
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[1]->uid, "2");
}

TEST(UserObjTest, LoginFillOverwritesAndKeepsLocalFlags) {
  UserObj user;
  // Both flags are set before the first fill, so a fill that resets them would be noticed further
  // down.
  user.noDisturb = true;
  user.isLogin = true;
  user.fillFromLoginDic(json(kCompleteUser));
  EXPECT_EQ(user.uid, "1001");
  EXPECT_EQ(user.accesskey, "ak");
  EXPECT_EQ(user.zq_password, "secret");
  EXPECT_EQ(user.money, "10");
  EXPECT_TRUE(user.auth);
  EXPECT_TRUE(user.is_bind_weixin);
  EXPECT_EQ(user.km_go_type, 2);
  ASSERT_EQ(user.has_live_country.size(), 1u);

  // A second reply lacking most keys clears them, keeps the countries (not
  // an array) and never touches the local flags.
  user.fillFromLoginDic(json(R"({"id":12345,"has_live_country":"none","fans_num":null})"));
  EXPECT_EQ(user.uid, "12345");
  // A missing accesskey becomes the text "(null)", not an empty one, so testing it for emptiness
  // does not reveal that it is absent. The missing username, read the other way, is empty.
  EXPECT_EQ(user.accesskey, "(null)");
  EXPECT_EQ(user.username, "");
  EXPECT_EQ(user.fans_num, 0);
  EXPECT_FALSE(user.auth);
  EXPECT_EQ(user.has_live_country.size(), 1u);
  EXPECT_TRUE(user.noDisturb);
  EXPECT_TRUE(user.isLogin);

  // The flags change through this fill: the number 0 clears isLogin, and the text "1" counts as
  // true for noDisturb.
  user.fillFromLocalDic(json(R"({"isLogin":0,"noDisturb":"1"})"));
  EXPECT_FALSE(user.isLogin);
  EXPECT_TRUE(user.noDisturb);
}

TEST(UserObjTest, PropertiesListedAndSetByName) {
  const auto& names = UserObj::declaredPropertyNames();
  // The size and both ends of the list are fixed here, so a property added, removed or moved to
  // either end needs these lines changed too.
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names.front(), "uid");
  EXPECT_EQ(names.back(), "km_go_type");
  EXPECT_EQ(OtherUserObj::declaredPropertyNames().size(), 4u);

  UserObj user;
  // Values are converted to the property's type: "15" becomes 15, 250 becomes "250" and null
  // becomes an empty text. The answer false means that the name is not a property: id is the
  // reply's key for uid, and is_focus belongs to OtherUserObj.
  EXPECT_TRUE(user.setValue(Value("15"), "fans_num"));
  EXPECT_TRUE(user.setValue(Value(1), "noDisturb"));
  EXPECT_TRUE(user.setValue(Value(250), "money"));
  EXPECT_TRUE(user.setValue(json(R"([{"name":"法国"}])"), "has_live_country"));
  EXPECT_TRUE(user.setValue(Value(), "signature"));
  EXPECT_FALSE(user.setValue(Value("x"), "id"));
  EXPECT_FALSE(user.setValue(Value(1), "is_focus"));
  EXPECT_EQ(user.fans_num, 15);
  EXPECT_TRUE(user.noDisturb);
  EXPECT_EQ(user.money, "250");
  ASSERT_EQ(user.has_live_country.size(), 1u);
  EXPECT_EQ(user.has_live_country[0]->name, "法国");
  EXPECT_EQ(user.signature, "");
}

TEST(CountryObjTest, NameFallsBackWhenItHasNoCharacters) {
  // A name that is not text counts as missing, so 86 leads to the fallback and not to "86". The
  // timezone below is looser: the number 7 is kept as "7".
  for (const char* dict : {"null", R"({})", R"({"name":""})", R"({"name":null})", R"({"name":86})", "\"CN\""}) {
    auto country = CountryObj::convertToCountryObj(json(dict));
    ASSERT_TRUE(country);
    EXPECT_EQ(country->name, CountryObj::kUnknownCountryName) << dict;
  }
  auto country = CountryObj::convertToCountryObj(json(R"({"name":"泰国","pic":"th.png","code":"TH","timezone":7})"));
  EXPECT_EQ(country->name, "泰国");
  EXPECT_EQ(country->code, "TH");
  EXPECT_EQ(country->timezone, "7");
}

TEST(LiveObjTest, ViewerSide) {
  struct Case {
    const char* fields;
    std::string liverUid;
    bool canTalk;
  };
  // For a viewer, an http playback address takes the place of live_uid in liverUid. An empty, null
  // or rtmp address leaves it at "55". Talking is allowed unless is_black reads as true, so null
  // allows it.
  const Case cases[] = {
      {R"("playback_url":"http://r/1","is_black":"1")", "http://r/1", false},
      {R"("playback_url":"","is_black":0)", "55", true},
      {R"("playback_url":"rtmp://x")", "55", true},
      {R"("playback_url":null,"is_black":null)", "55", true},
  };
  for (const Case& c : cases) {
    // The second argument chooses the side: false for a viewer, true for the host. The reply
    // carries a stream in every case, but the viewer's liveStream stays null.
    auto live = LiveObj::convertToLiveObjWithDict(
        json(std::string(R"({"live_uid":"55","pic":"c.png","url":"rtmp://play","stream":{"id":"s"},)") + c.fields +
             "}"),
        false);
    EXPECT_EQ(live->liverUid, c.liverUid) << c.fields;
    EXPECT_EQ(live->isMyCanTalkInThisRoom, c.canTalk) << c.fields;
    EXPECT_EQ(live->watchURL, "rtmp://play");
    EXPECT_TRUE(live->liveStream.isNull());
  }
}

TEST(LiveObjTest, HostSideAndCommonFields) {
  // viewer_num and now are above 2147483647, the 32-bit limit, so they need the 64-bit reading.
  // The second entry of top has a null id and is dropped like any such user, leaving one.
  Value dict = json(R"({
    "user": {"id": "8", "username": "host"}, "title": "Kyoto", "country": {"name": "日本"},
    "room_id": 778899, "viewer_num": "3000000000", "now": 1767225600123, "live_uid": "8",
    "sysmsg": [{"text": "welcome", "url": ""}], "top": [{"id": "1"}, {"id": null}], "income": "42",
    "stream": {"id": "z1.live.8", "hosts": {}}, "pic": "c.png", "url": "rtmp://p", "is_black": "0",
    "playback_url": "http://replay"
  })");
  auto live = LiveObj::convertToLiveObjWithDict(dict, true);
  ASSERT_TRUE(live->liverUser);
  EXPECT_EQ(live->liverUser->username, "host");
  EXPECT_EQ(live->countryobj->name, "日本");
  EXPECT_EQ(live->roomId, "778899");
  EXPECT_EQ(live->viewerNum, 3000000000LL);
  EXPECT_EQ(live->nowTime, 1767225600123LL);
  EXPECT_EQ(live->sysMsgArray.count(), 1u);
  EXPECT_EQ(live->richGuysArray.size(), 1u);
  EXPECT_EQ(live->incomeOfLiver, 42);
  EXPECT_EQ(live->liveStream["id"].stringValue(), "z1.live.8");
  // The same reply is read differently for the host: liverUid stays "8" despite the http playback
  // address, the cover and playback address stay empty, and talking is false although is_black is
  // "0".
  EXPECT_EQ(live->liverUid, "8");
  EXPECT_EQ(live->coverImageSrc, "");
  EXPECT_EQ(live->playbackURL, "");
  EXPECT_FALSE(live->isMyCanTalkInThisRoom);
}

TEST(LiveObjTest, MalformedRepliesStillGiveModels) {
  // Callers must test liverUser, which is null for a wrong kind or an empty id; countryobj is
  // present in all three cases and carries the fallback name.
  for (const char* dict : {"null", R"({"user":"x","country":[],"top":{"id":"1"},"viewer_num":null})",
                           R"({"user":{"id":""},"sysmsg":"text"})"}) {
    auto live = LiveObj::convertToLiveObjWithDict(json(dict), false);
    ASSERT_TRUE(live) << dict;
    EXPECT_FALSE(live->liverUser) << dict;
    ASSERT_TRUE(live->countryobj) << dict;
    EXPECT_EQ(live->countryobj->name, CountryObj::kUnknownCountryName);
    EXPECT_TRUE(live->richGuysArray.empty());
    EXPECT_EQ(live->viewerNum, 0);
  }
  // Covers a list key that is present but holds null, which reads as an empty list.
  EXPECT_TRUE(LiveObj::convertToLiveObjArrayWithDictArray(json(R"({"list":null})")["list"]).empty());
  auto lives = LiveObj::convertToLiveObjArrayWithDictArray(json(R"([{"live_uid":"1"},{"live_uid":"2"}])"));
  ASSERT_EQ(lives.size(), 2u);
  EXPECT_EQ(lives[1]->liverUid, "2");
  EXPECT_FALSE(lives[0]->isLiver);
}

}  // namespace
