/*
 * Covers the image loader from address to picture: which addresses become URLs, when the progress
 * and completion blocks fire, and how a load fills the view and the caches. The table tests call
 * the static helpers directly and need no traffic, while the loading tests go through the local
 * PictureServer that the fixture starts. Loads finish later, so those tests wait on a call counter
 * that the completion block raises before they look at any result.
 */
#include "Src/ui/YYWebGetImage.h"

#include <gtest/gtest.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/support/Wait.h"

namespace {

using foundation::FileManager;
using services::WebImageFromType;
using services::WebImageStage;

class YYWebGetImageTest : public testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running without a server.
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // Declared before the server, so it is set up first and torn down last.
  supporttest::TestEnvironment environment;
  peers::PictureServer server;
};

TEST_F(YYWebGetImageTest, OnlyWebSchemesAndFilesInsideTheAppBecomeURLs) {
  const std::string documents = FileManager::documentsDirectory();
  struct Row {
    std::string address;
    std::optional<std::string> url;
  };
  // Web addresses come back unchanged. A local path is judged after its \"..\" steps are resolved:
  // documents/sub/../a.jpg becomes documents/a.jpg and passes, while a path that starts in
  // documents but climbs out gives nothing.
  const Row rows[] = {
      {"https://a.example/b.jpg", "https://a.example/b.jpg"},
      {"http://a.example/b.jpg", "http://a.example/b.jpg"},
      {"httpx://a.example/b.jpg", std::nullopt},  // begins with "http" but is no web address
      {"ftp://a.example/http://b.jpg", std::nullopt},
      {"", std::nullopt},
      {"a.jpg", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {documents + "/../../../../etc/passwd", std::nullopt},
      {documents + "/a.jpg", "file://" + documents + "/a.jpg"},
      {documents + "/sub/../a.jpg", "file://" + documents + "/a.jpg"},
  };
  for (const Row& row : rows) EXPECT_EQ(YYWebGetImage::getImageURL(row.address), row.url) << row.address;
}

TEST_F(YYWebGetImageTest, PercentNeedsBothSizesAndStopsAtOne) {
  struct Row {
    std::int64_t received, expected;
    std::optional<float> percent;
  };
  const Row rows[] = {{0, 10, std::nullopt}, {5, 0, std::nullopt}, {5, -1, std::nullopt},
                      {5, 10, 0.5f},         {10, 10, 1.0f},       {20, 10, 1.0f}};
  for (const Row& row : rows) {
    // Stays empty if the block is not called, which is what the rows with nothing received or no
    // positive expected size require. 20 of 10 is capped at 1 rather than reported as 2.
    std::optional<float> got;
    YYWebGetImage::handlePercentWithBlock([&](float percent) { got = percent; }, row.received, row.expected);
    EXPECT_EQ(got, row.percent) << row.received << "/" << row.expected;
  }
}

TEST_F(YYWebGetImageTest, OnlyTheFinishedStageCompletes) {
  int calls = 0;
  // Starts as the opposite of the expected answer, so the final check proves that the block wrote
  // it: finishing with a null image counts as failure.
  bool success = true;
  auto block = [&](const uikit::UIImagePtr&, bool ok, WebImageFromType, const std::string&) {
    ++calls;
    success = ok;
  };
  YYWebGetImage::handleCompleteWithBlock(block, nullptr, "u", WebImageFromType::Remote, WebImageStage::Progress);
  YYWebGetImage::handleCompleteWithBlock(block, nullptr, "u", WebImageFromType::None, WebImageStage::Cancelled);
  EXPECT_EQ(calls, 0);
  YYWebGetImage::handleCompleteWithBlock(block, nullptr, "u", WebImageFromType::Remote, WebImageStage::Finished);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(success);
}

TEST_F(YYWebGetImageTest, SetsTheViewAndAnswersTheCaches) {
  auto view = std::make_shared<uikit::UIImageView>();
  int calls = 0;
  bool success = false;
  YYWebGetImage::setImageWithImageViewAndCompleteBlock(
      view, server.url("red.png"), nullptr, true,
      [&](const uikit::UIImagePtr&, bool ok, WebImageFromType, const std::string&) {
        ++calls;
        success = ok;
      });
  ASSERT_TRUE(supporttest::waitUntil([&] { return calls > 0; }));
  EXPECT_TRUE(success);
  ASSERT_NE(view->image(), nullptr);
  EXPECT_EQ(view->alpha(), 1);  // faded in to where it was
  EXPECT_TRUE(YYWebGetImage::theImageIsInCache(server.url("red.png")));
  // The first flag selects the memory cache, whose cost must be 64 * 48 * 4 = 12288; the second
  // selects the other store, checked only to be above 0. With neither flag the sum is 0.
  EXPECT_EQ(YYWebGetImage::getCacheCostIsNeedMemory(true, false), 64 * 48 * 4);
  EXPECT_GT(YYWebGetImage::getCacheCostIsNeedMemory(false, true), 0);
  EXPECT_EQ(YYWebGetImage::getCacheCostIsNeedMemory(false, false), 0);

  // Emptying memory alone leaves the image cached, because the other store still holds it; only
  // after the second removal is it gone from both.
  YYWebGetImage::removeCacheIsNeedMemory(true, false);
  EXPECT_EQ(YYWebGetImage::getCacheCostIsNeedMemory(true, false), 0);
  EXPECT_TRUE(YYWebGetImage::theImageIsInCache(server.url("red.png")));
  YYWebGetImage::removeCacheIsNeedMemory(false, true);
  EXPECT_FALSE(YYWebGetImage::theImageIsInCache(server.url("red.png")));
}

TEST_F(YYWebGetImageTest, AFileOutsideTheAppIsNeverRead) {
  // A real picture outside the home: refused although it exists.
  const std::string outside = testing::TempDir() + "/outside-the-app.png";
  // The file gets the bytes of a picture the server also offers, so a failure comes from where it
  // lies and not from its content.
  const std::string& bytes = server.bytesOf("red.png");
  ASSERT_TRUE(FileManager::writeAtomically(outside, foundation::Data(bytes.begin(), bytes.end())));
  auto placeholder = uikit::UIImage::imageWithColor(0, 0, 255, 255, {2, 2});
  auto view = std::make_shared<uikit::UIImageView>();
  int calls = 0;
  bool success = true;
  YYWebGetImage::setImageWithImageViewAndCompleteBlock(
      view, outside, placeholder, false, [&](const uikit::UIImagePtr&, bool ok, WebImageFromType, const std::string&) {
        ++calls;
        success = ok;
      });
  ASSERT_TRUE(supporttest::waitUntil([&] { return calls > 0; }));
  EXPECT_FALSE(success);
  // A refused load still completes, with failure, and leaves the very same placeholder object in
  // the view.
  EXPECT_EQ(view->image(), placeholder);
  // The file lies outside the test's home, so it is removed by hand.
  FileManager::removeItemAtPath(outside);
}

TEST_F(YYWebGetImageTest, DownloadReportsProgressThenCompletesOnce) {
  std::vector<float> percents;
  int calls = 0;
  uikit::UIImagePtr image;
  YYWebGetImage::downloadImageWithURLAndPercentBlock(
      server.url("big.png"), [&](float percent) { percents.push_back(percent); },
      [&](const uikit::UIImagePtr& got, bool, WebImageFromType, const std::string&) {
        ++calls;
        image = got;
      });
  ASSERT_TRUE(supporttest::waitUntil([&] { return calls > 0; }));
  // Lets work that is still queued run, so a second completion would be counted before the check
  // for exactly one.
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 1);
  ASSERT_NE(image, nullptr);
  ASSERT_FALSE(percents.empty());
  // Equal neighbours are allowed, a step backwards is not, and the last report must be exactly 1.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 1.0f);
}

}  // namespace
