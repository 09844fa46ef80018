// Gift pictures come from the server through the web-image loader: the gift
// panel's cells and the small-gift banners show them once downloaded over a
// real socket from the local picture server, and again at once from the
// cache; bad bytes and an empty address leave the picture empty.
#include <gtest/gtest.h>

#include "Src/live/room/GiftObj.h"
#include "Src/live/room/LiveGiftViews.h"
#include "Src/live/room/LiveSendGiftView.h"
#include "Src/live/session/VelqMacroFile.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/uikit/AppHarness.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/support/uikit/WindowDelegate.h"
#include "tests/support/Wait.h"

namespace {

using foundation::Value;

// The built-in picture "red.png" of the picture server.
constexpr uint32_t kRedPixel = 0xFF0000FF;

class RoomGiftPicturesTest : public testing::Test {
 protected:
  void SetUp() override {
    harness.launch([] { return std::make_shared<supporttest::WindowDelegate>(); });
    ASSERT_TRUE(pictures.start());
    pictures.setBadBytes("photo.jpg", true);
  }

  static GiftObj gift(const std::string& picture) {
    GiftObj gift;
    gift.giftId = "1";
    gift.name = "玫瑰";
    gift.imageSrc = picture;
    return gift;
  }

  static Value announcement(const std::string& picture, const std::string& messageId) {
    Value detail = Value::makeDictionary();
    detail.setObject(messageId, "messageId");
    detail.setObject("1", "gift_id");
    detail.setObject("玫瑰", "name");
    detail.setObject(picture, "pic");
    Value sender = Value::makeDictionary();
    sender.setObject("7", "uid");
    sender.setObject("amy", "nickname");
    Value ext = Value::makeDictionary();
    ext.setObject(detail, extMsgDetailInfo);
    ext.setObject(sender, extMsgUserInfo);
    return ext;
  }

  supporttest::AppHarness harness;
  peers::PictureServer pictures;
};

TEST_F(RoomGiftPicturesTest, PanelCellsShowServedGiftPicturesAndTakeThemAgainFromTheCache) {
  struct Row {
    std::string address;
    bool shown;
  };
  const Row rows[] = {
      {pictures.url("red.png"), true},
      {pictures.url("photo.jpg"), false},  // bytes that are no picture
      {"", false},
  };
  std::vector<std::shared_ptr<SendGiftCVCell>> cells;
  for (const Row& row : rows) {
    cells.push_back(SendGiftCVCell::create());
    cells.back()->configureWithGiftObj(gift(row.address));
  }
  const auto red = cells[0]->myImageView.lock();
  ASSERT_TRUE(supporttest::waitUntil([&] { return red->image() != nullptr; }));
  ASSERT_TRUE(supporttest::waitUntil([&] { return pictures.requestCount("photo.jpg") == 1; }));
  harness.advance(1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto image = cells[i]->myImageView.lock()->image();
    EXPECT_EQ(image != nullptr, rows[i].shown) << rows[i].address;
  }
  EXPECT_EQ(red->image()->pixelAt(10, 10), kRedPixel);

  const auto again = SendGiftCVCell::create();
  again->configureWithGiftObj(gift(pictures.url("red.png")));
  EXPECT_NE(again->myImageView.lock()->image(), nullptr) << "shown at once from the cache";
  EXPECT_EQ(pictures.requestCount("red.png"), 1);
}

TEST_F(RoomGiftPicturesTest, BannersShowTheGiftPictureOnceItArrivesAndNothingWhileItLoads) {
  pictures.setDelayMs("red.png", 300);
  const auto lanes = LiveSmallGiftView::create(uikit::CGRectMake(0, 0, 320, 200));
  harness.keyWindow()->addSubview(lanes);
  lanes->showWithExtDic(announcement(pictures.url("red.png"), "m-1"));
  const auto banner = lanes->bottomAnimationView;
  ASSERT_FALSE(banner->isFree());
  EXPECT_EQ(banner->giftView->image(), nullptr) << "no placeholder while the picture loads";
  ASSERT_TRUE(supporttest::waitUntil([&] { return banner->giftView->image() != nullptr; }));
  EXPECT_EQ(banner->giftView->image()->pixelAt(10, 10), kRedPixel);

  // The upper lane takes another send of the same picture from the cache.
  lanes->showWithExtDic(announcement(pictures.url("red.png"), "m-2"));
  ASSERT_FALSE(lanes->topAnimationView->isFree());
  EXPECT_NE(lanes->topAnimationView->giftView->image(), nullptr);
  EXPECT_EQ(pictures.requestCount("red.png"), 1);
}

}  // namespace
