// The road administrator's room messages as the apps read them: a gift
// announcement names its giver as the giver's own app names a sender (the
// app reads the giver's name and head picture from it), a talk ban names
// the viewer it concerns.
#include <gtest/gtest.h>

#include "Src/core/data/OtherUserObj.h"
#include "Src/live/session/VelqMacroFile.h"
#include "tools/demo/road/RoomAdministrator.h"

namespace {

TEST(RoomAdministratorTest, AGiftAnnouncementCarriesTheGiversHeadPicture) {
  const foundation::Value detail = foundation::Value::Dictionary{{"gift_id", "1"}, {"name", "玫瑰"}};
  const foundation::Value ext =
      road::RoomAdministrator::giftExt({"2001", "Mia", "http://127.0.0.1:9/face-mia.png"}, detail);
  EXPECT_EQ(ext[extMsgType].intValue(), RoomMessageTypeGift);
  EXPECT_EQ(ext[extMsgDetailInfo], detail);
  const auto giver = OtherUserObj::convertMessageExtUserInfoToUserObj(ext[extMsgUserInfo]);
  ASSERT_NE(giver, nullptr);
  EXPECT_EQ(giver->uid, "2001");
  EXPECT_EQ(giver->username, "Mia");
  EXPECT_EQ(giver->head_pic, "http://127.0.0.1:9/face-mia.png");
}

TEST(RoomAdministratorTest, ATalkBanNamesTheViewerAndWhetherSheMayTalk) {
  for (const bool mayTalk : {false, true}) {
    const foundation::Value ext = road::RoomAdministrator::talkBanExt("1001", "2001", "Mia", mayTalk);
    EXPECT_EQ(ext[chatCmdSysMessageType].intValue(), ChatCommandRoomTalkBan);
    EXPECT_EQ(ext[chatCmdSysMessageId].stringValue(), "1001");
    EXPECT_EQ(ext[chatCmdSysMessageDataNum].boolValue(), mayTalk);
    EXPECT_EQ(ext[chatCmdSysMessageDataKey][extUserInfoUid].stringValue(), "2001");
    EXPECT_EQ(ext[chatCmdSysMessageDataKey][extUserInfoNickName].stringValue(), "Mia");
  }
}

}  // namespace
