#pragma once
// OtherUserObj: any user other than the logged-in one, as lists, profiles,
// room chat and rankings show them; a UserObj plus the relation to the
// current user. Built from a server user dictionary or from the sender part
// of a room message's extension. Only the identifier decides whether a user
// is made: one whose identifier is not a non-empty text gives null.
//
// Thread safety: a plain object; callers keep it on one thread.

#include <memory>
#include <string>
#include <vector>

#include "Src/core/data/UserObj.h"
#include "platform/foundation/Value.h"

// Keys of the sender dictionary inside a room message's extension; each
// value equals its name.
inline constexpr const char* extUserInfoUid = "extUserInfoUid";
inline constexpr const char* extUserInfoNickName = "extUserInfoNickName";
inline constexpr const char* extUserInfoHeadPicSrc = "extUserInfoHeadPicSrc";

class OtherUserObj : public UserObj {
 public:
  bool is_focus = false;
  bool is_black = false;
  bool is_live = false;
  std::string contributionKM;

  static std::shared_ptr<OtherUserObj> convertToOtherUserObjWithDict(const foundation::Value& dict);
  static std::vector<std::shared_ptr<OtherUserObj>> convertToOtherUserObjArrayWithDictArray(
      const foundation::Value& dictArray);
  // Identifier, nickname and head picture only.
  static std::shared_ptr<OtherUserObj> convertMessageExtUserInfoToUserObj(const foundation::Value& extUserInfo);
  static std::vector<std::shared_ptr<OtherUserObj>> convertToOtherUserObjArrayWithExtUserInfoArray(
      const foundation::Value& extUserInfoArray);

  // The person as the server's user dictionary ("id", names, pictures,
  // counts and relation flags), which convertToOtherUserObjWithDict reads
  // back: a notification's object, which is a value, carries a person so.
  foundation::Value dictionary() const;

  // The names of the properties OtherUserObj itself declares.
  static const std::vector<std::string>& declaredPropertyNames();
};
