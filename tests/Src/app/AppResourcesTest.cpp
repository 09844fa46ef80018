// The app's own pictures and sounds, as the build made them: every name the
// code asks for loads from the app's resources as a visible picture (an
// animation with moving frames, a sound with a length), and every resource
// name written in the app's sources exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Src/account/ads/LaunchADView.h"
#include "Src/account/login/LoginCoverVC.h"
#include "Src/account/social/ShareView.h"
#include "Src/account/social/SocialManager.h"
#include "Src/core/MHandle.h"
#include "Src/live/streaming/NetworkQualityManager.h"
#include "Src/live/room/LiveGiftViews.h"
#include "Src/live/room/ParticleAnimationView.h"
#include "Src/live/screens/PreviewLiveVC.h"
#include "Src/live/session/MessageModel.h"
#include "Src/live/session/VelqMacroFile.h"
#include "Src/live/session/VelqMyObj.h"
#include "Src/media/AuthorizationView.h"
#include "Src/media/MultiPhotoCollectionCell.h"
#include "Src/media/MultiPhotoVCManager.h"
#include "Src/ui/GuideVC.h"
#include "Src/ui/PullRefreshView.h"
#include "Src/ui/PullUpLoadMoreView.h"
#include "platform/av/AVAudioPlayer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/TestEnvironment.h"
#include "platform/uikit/UIImage.h"

namespace {

using foundation::Bundle;
using foundation::Value;

// A picture counts as visible when enough of it is opaque and it is not
// one flat colour.
constexpr double kMinOpaqueShare = 0.05;
// Alpha runs from 0 to 255, so a pixel at 128 counts as opaque and one at 127 does not.
constexpr int kOpaqueAlpha = 128;
// Integer division makes this a rough target: a longer side of 1000 pixels gives a step of 5 and
// 200 samples, while 399 gives a step of 1 and 399 samples.
constexpr int kSamplesPerSide = 200;

// Names the code builds from pieces or keeps inside its sources.
std::vector<std::string> pictureNames() {
  // Names held as constants follow the app when they change. Those spelled out here have to be
  // kept in step by hand.
  std::vector<std::string> names = {
      "launch4.png", "launch5.png", "launch6.png", "launch6p.png",  // the launch advert's ground
      "guide_bg",                                                   // the first-run guide's ground
      "live_icon_gold", "live_icon_silver", "live_icon_copper",     // the room's ranking medals
      LoginCoverVC::kBackgroundImageName,
      PreviewLiveVC::kBackgroundImageName,
      SocialManager::kDefaultShareImageName,
      MHandle::kShareLocalImage,
      AuthorizationView::kTickImage,
      AuthorizationView::kCameraImage,
      AuthorizationView::kAudioImage,
      AuthorizationView::kLocationImage,
      MultiPhotoCollectionCell::kBadgeDefault,
      MultiPhotoCollectionCell::kBadgeChosen,
      MultiPhotoVCManager::kCameraTileImage,
      PullRefreshView::kPictureName,
      PullUpLoadMoreView::kPictureName,
      LiveSmallGiftAnimationView::kStripImage,
      MessageModel::kFileIconName,
  };
  for (int page = 0; page < GuideVC::kPageCount; ++page) {
    // snprintf cuts a name longer than 31 characters instead of overrunning the buffer, and the
    // lookup would then use the shortened name.
    char name[32];
    std::snprintf(name, sizeof name, GuideVC::kPageImageFormat, page);
    names.push_back(name);
  }
  for (const auto& entry : ShareView::platformEntries()) names.push_back(entry[0]);
  // Heart ids are decimal texts counted from "0", turned into names by the app's own function so
  // that the naming rule isn't repeated here.
  for (int heart = 0; heart < ParticleAnimationView::kHeartCount; ++heart) {
    names.push_back(VelqMacroFile::accordPraiseHeartImageIdCreateImageName(std::to_string(heart)));
  }
  return names;
}

// Both conditions must hold. With 40000 samples about 2000 have to be opaque, and at least two
// different pixel values must turn up. A picture without pixels gives no samples and is not
// visible.
bool isVisible(const uikit::UIImage& image) {
  // Large pictures are looked at on a grid of about kSamplesPerSide².
  const int step = std::max(1, std::max(image.pixelWidth(), image.pixelHeight()) / kSamplesPerSide);
  long samples = 0;
  long opaque = 0;
  std::set<uint32_t> colours;
  for (int y = 0; y < image.pixelHeight(); y += step) {
    for (int x = 0; x < image.pixelWidth(); x += step) {
      const uint32_t pixel = image.pixelAt(x, y);
      ++samples;
      // The low byte of a pixel is its alpha.
      if (static_cast<int>(pixel & 0xFF) >= kOpaqueAlpha) ++opaque;
      // Two values already prove the picture isn't flat, so the set stops growing there. The whole
      // pixel is compared, alpha included, so a one-colour shape on a transparent ground passes.
      if (colours.size() < 2) colours.insert(pixel);
    }
  }
  return samples > 0 && opaque >= kMinOpaqueShare * static_cast<double>(samples) && colours.size() > 1;
}

class AppResourcesTest : public testing::Test {
 protected:
  // Has to run before any lookup, since the tests find pictures and sounds through the main
  // bundle. Only the resource directory is replaced; the current info dictionary is handed back
  // in.
  void SetUp() override { Bundle::setMainBundle(TL_APP_RESOURCE_DIR, Bundle::infoDictionary()); }

  supporttest::TestEnvironment environment;
};

TEST_F(AppResourcesTest, EveryPictureTheCodeNamesIsAVisiblePictureOfTheResources) {
  for (const std::string& name : pictureNames()) {
    const auto image = uikit::UIImage::imageNamed(name);
    // A missing picture ends the test because the next line dereferences it. A picture that shows
    // nothing is only noted, and the loop goes on.
    ASSERT_NE(image, nullptr) << "no picture " << name;
    EXPECT_TRUE(isVisible(*image)) << name << " shows nothing";
  }
  // The network check uploads this file by its plain name.
  EXPECT_NE(Bundle::pathForResource(NetworkQualityManager::kPictureName, NetworkQualityManager::kPictureType), "");
}

TEST_F(AppResourcesTest, APraiseRowOfTheChatCarriesItsHeart) {
  Value detail = Value::makeDictionary();
  // The id is a text, in the same form that pictureNames() passes for its hearts.
  detail.setObject("3", extPraiseInfoPraiseId);
  Value ext = Value::makeDictionary();
  ext.setObject(static_cast<int>(RoomMessageTypePraise), extMsgType);
  ext.setObject(detail, extMsgDetailInfo);
  MessageModel model(std::make_shared<vqsdk::VQMessage>(
      "room1", "bob", "room1", std::make_shared<vqsdk::VQTextMessageBody>(kPraiseMessageText), ext));
  // Fills model.attrBody, which the next line reads, so this call must come first.
  VelqMacroFile::handelMessageModelAttrBodyWithModel(model, true);
  const auto& runs = model.attrBody->runs();
  // Picks the first run that carries an attachment; runs of plain text have none.
  const auto heart = std::find_if(runs.begin(), runs.end(), [](const auto& run) { return run.attributes.attachment; });
  ASSERT_NE(heart, runs.end());
  ASSERT_NE(heart->attributes.attachment->image, nullptr);
  EXPECT_TRUE(isVisible(*heart->attributes.attachment->image));
}

TEST_F(AppResourcesTest, TheBigGiftIsAnAnimationWhoseFramesMove) {
  const std::string path = Bundle::pathForResource(LiveBigGiftView::kRocketImage, "gif");
  ASSERT_NE(path, "");
  const auto bytes = foundation::FileManager::contentsAtPath(path);
  ASSERT_TRUE(bytes.has_value());
  const auto animation = uikit::UIImage::animatedImageWithGIFData(*bytes);
  ASSERT_NE(animation, nullptr);
  const auto& frames = animation->images();
  // With a single frame, front and back would be the same picture and the comparison below would
  // say nothing about movement.
  ASSERT_GE(frames.size(), 2u);
  EXPECT_GT(animation->duration(), 0);
  for (const auto& frame : frames) EXPECT_TRUE(isVisible(*frame));
  EXPECT_NE(frames.front()->rgba(), frames.back()->rgba()) << "the rocket stands still";
  EXPECT_EQ(frames.front()->pixelAt(0, 0) & 0xFF, 0u) << "the corners are transparent over the video";
}

TEST_F(AppResourcesTest, TheNewMessageSoundPlays) {
  const std::string path = Bundle::pathForResource(VelqMyObj::kNewMessageSoundName, VelqMyObj::kNewMessageSoundType);
  ASSERT_NE(path, "");
  std::string error;
  const auto player = av::AVAudioPlayer::playerWithContentsOfFile(path, &error);
  ASSERT_NE(player, nullptr) << error;
  // Both bounds are exclusive: a sound of 0.5 seconds passes, one of exactly 1.0 fails.
  EXPECT_GT(player->duration(), 0.1);
  EXPECT_LT(player->duration(), 1.0) << "a short chime";
}

// A quoted text that is a resource file name: letters, digits, "_" and "@",
// then one of the resource types.
bool isResourceFileName(const std::string& text) {
  const std::size_t dot = text.rfind('.');
  // Without the check for 0, a bare ".png" would pass, because all_of is true for an empty range.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string type = text.substr(dot + 1);
  if (type != "png" && type != "gif" && type != "wav" && type != "mp3") return false;
  // A format such as "page_%d.png" is left out by its '%', and a path by its '/'. The cast is
  // needed because isalnum is undefined for negative char values.
  return std::all_of(text.begin(), text.begin() + static_cast<long>(dot),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@'; });
}

// Resource names written whole in the app's sources ("x.png") must exist,
// so a picture added to the code without its drawing fails here.
TEST_F(AppResourcesTest, EveryResourceFileNamedInTheSourcesExists) {
  // A name used in several sources is checked once.
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TL_SOURCE_DIR "/Src")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::size_t open = source.find('"'); open != std::string::npos;) {
      const std::size_t close = source.find('"', open + 1);
      if (close == std::string::npos) break;
      const std::string quoted = source.substr(open + 1, close - open - 1);
      if (isResourceFileName(quoted)) found.insert(quoted);
      // The search resumes behind the closing quote, so text between two literals isn't taken for
      // one: f("a.png", "b") yields a.png and then b.
      open = source.find('"', close + 1);
    }
  }
  // If the scan found no names, the loop below would pass without checking anything.
  ASSERT_FALSE(found.empty());
  for (const std::string& name : found) {
    const std::size_t dot = name.rfind('.');
    const std::string type = name.substr(dot + 1);
    // Pictures are looked up by their full name and must load. Other types are split, "a.wav" into
    // "a" and "wav", and only need a path.
    const bool present = type == "png" ? uikit::UIImage::imageNamed(name) != nullptr
                                       : !Bundle::pathForResource(name.substr(0, dot), type).empty();
    EXPECT_TRUE(present) << "the sources name " << name << " but the resources lack it";
  }
}

}  // namespace
