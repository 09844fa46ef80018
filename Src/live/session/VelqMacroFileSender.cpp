// The sender side of the room message vocabulary: the sender info and the
// extension of a room message, read from the login session, and the text of
// the follow notice.
#include "Src/core/UserManager.h"
#include "Src/live/session/VelqMacroFile.h"
#include "platform/uikit/FieldIsolate.h"

namespace {

using foundation::Value;

void setWhenNotEmpty(Value& info, const std::string& value, const char* key) {
  if (!value.empty()) info.setObject(value, key);
}

}  // namespace

Value VelqMacroFile::getUserInfo() {
  Value info = Value::makeDictionary();
  const auto session = UserManager::sharedInstance();
  const auto user = session->isLegalLogin() ? session->loginUser() : nullptr;
  if (!user) return info;
  setWhenNotEmpty(info, user->uid, extUserInfoUid);
  setWhenNotEmpty(info, user->username, extUserInfoNickName);
  setWhenNotEmpty(info, user->head_pic, extUserInfoHeadPicSrc);
  return info;
}

Value VelqMacroFile::createExtWithIsNeedUserInfo(bool isNeedUserInfo, bool isNoNeedShow, int msgType,
                                                 const Value& msgDetailInfo) {
  Value ext = Value::makeDictionary();
  // Plain integers, so they travel as integer attributes, never as flags.
  ext.setObject(static_cast<int32_t>(msgType), extMsgType);
  ext.setObject(static_cast<int32_t>(isNoNeedShow ? 1 : 0), extMesIsNoNeedShow);
  if (isNeedUserInfo) ext.setObject(getUserInfo(), extMsgUserInfo);
  if (!msgDetailInfo.isNull()) ext.setObject(msgDetailInfo, extMsgDetailInfo);
  return ext;
}

std::string VelqMacroFile::followNoticeWithName(const std::string& nickname) {
  return uikit::isolatedField(nickname) + kFollowNoticeWords;
}
