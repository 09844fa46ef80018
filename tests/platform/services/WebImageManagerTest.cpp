#include "platform/services/webimage/WebImageManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/peers/pictures/HostilePictures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/support/DecodeClocks.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/Wait.h"

namespace {

using peers::blankOneBitPng;
using services::WebImageFromType;
using services::WebImageManager;
using services::WebImageStage;


struct Outcome {
  int calls = 0;
  uikit::UIImagePtr image;
  WebImageFromType from = WebImageFromType::None;
  WebImageStage stage = WebImageStage::Progress;
  std::string error;
};

services::WebImageCompletionBlock recordInto(Outcome& outcome) {
  return [&outcome](const uikit::UIImagePtr& image, const std::string&, WebImageFromType from, WebImageStage stage,
                    const std::string& error) {
    ++outcome.calls;
    outcome.image = image;
    outcome.from = from;
    outcome.stage = stage;
    outcome.error = error;
  };
}

foundation::Data dataOf(const std::string& bytes) { return foundation::Data(bytes.begin(), bytes.end()); }

// The decoder's limits, its time read on `clock`.
foundation::PictureLimits limitsOn(std::shared_ptr<const foundation::Clock> clock) {
  foundation::PictureLimits limits;
  limits.clock = std::move(clock);
  return limits;
}

class WebImageManagerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // A hostile or costly picture may take up to peers::kHostilePictureSeconds
  // to be refused, longer than a local event: its tests wait as for bulk work.
  void waitFor(const Outcome& outcome, supporttest::Limit limit = supporttest::kLocalEventLimit) {
    ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.calls > 0; }, limit));
  }
  Outcome fetch(const std::string& name) {
    Outcome outcome;
    manager.requestImageWithURL(server.url(name), 0, nullptr, recordInto(outcome));
    waitFor(outcome);
    return outcome;
  }

  supporttest::TestEnvironment environment;
  peers::PictureServer server;
  WebImageManager manager{WebImageManager::defaultOptions()};
};

TEST_F(WebImageManagerTest, NetworkThenMemoryThenDisk) {
  const Outcome first = fetch("red.png");
  ASSERT_NE(first.image, nullptr);
  EXPECT_EQ(first.from, WebImageFromType::Remote);
  EXPECT_EQ(first.stage, WebImageStage::Finished);
  EXPECT_EQ(first.image->size(), (uikit::CGSize{64, 48}));

  // From memory the completion comes at once, inside the call.
  Outcome second;
  manager.requestImageWithURL(server.url("red.png"), 0, nullptr, recordInto(second));
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.from, WebImageFromType::MemoryCacheFast);
  EXPECT_EQ(second.image, first.image);

  manager.cache().memoryCache().removeAllObjects();
  EXPECT_TRUE(manager.cache().containsImageForKey(server.url("red.png")));
  const Outcome third = fetch("red.png");
  EXPECT_EQ(third.from, WebImageFromType::DiskCache);
  ASSERT_NE(third.image, nullptr);
  EXPECT_EQ(third.image->pixelAt(0, 0), first.image->pixelAt(0, 0));
  EXPECT_EQ(server.requestCount("red.png"), 1);
}

TEST_F(WebImageManagerTest, ProgressNeverGoesBackAndCompletionComesOnce) {
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  Outcome outcome;
  manager.requestImageWithURL(
      server.url("big.png"), 0,
      [&](std::int64_t received, std::int64_t expected) {
        EXPECT_EQ(outcome.calls, 0) << "progress after the completion";
        progress.emplace_back(received, expected);
      },
      recordInto(outcome));
  waitFor(outcome);
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(outcome.calls, 1);
  ASSERT_NE(outcome.image, nullptr);
  const auto size = static_cast<std::int64_t>(server.bytesOf("big.png").size());
  ASSERT_FALSE(progress.empty());
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
  EXPECT_EQ(progress.back(), std::make_pair(size, size));
}

TEST_F(WebImageManagerTest, FaultsFailWithoutAnImageAndAreNotCached) {
  server.setCutShort("big.png", true);
  server.setBadBytes("photo.jpg", true);
  for (const char* name : {"big.png", "photo.jpg", "missing.png"}) {
    const Outcome outcome = fetch(name);
    EXPECT_EQ(outcome.image, nullptr) << name;
    EXPECT_EQ(outcome.stage, WebImageStage::Finished) << name;
    EXPECT_FALSE(outcome.error.empty()) << name;
    EXPECT_FALSE(manager.cache().containsImageForKey(server.url(name))) << name;
  }
  EXPECT_EQ(fetch("no scheme").image, nullptr);
}

// A real picture padded past the size limit: the fetch stops at the limit,
// keeps nothing and reports why; the next picture still comes.
TEST_F(WebImageManagerTest, PicturePastTheSizeLimitStopsAtTheLimitAndFails) {
  const std::string padded = server.bytesOf("red.png") + std::string(WebImageManager::kMaxPictureBytes, '\0');
  server.addPicture("padded.png", padded, "image/png");
  std::int64_t mostReceived = 0;
  Outcome refused;
  manager.requestImageWithURL(
      server.url("padded.png"), 0,
      [&](std::int64_t received, std::int64_t) { mostReceived = std::max(mostReceived, received); },
      recordInto(refused));
  waitFor(refused);
  EXPECT_EQ(refused.image, nullptr);
  EXPECT_EQ(refused.error, "reply larger than " + std::to_string(WebImageManager::kMaxPictureBytes) + " bytes");
  EXPECT_LE(mostReceived, WebImageManager::kMaxPictureBytes);
  EXPECT_FALSE(manager.cache().containsImageForKey(server.url("padded.png")));
  EXPECT_NE(fetch("red.png").image, nullptr);
}

// 10000 x 10000 pixels in a few kilobytes: refused from its size, before
// 400 MB of pixels are taken, and the next picture still comes.
TEST_F(WebImageManagerTest, PicturePastThePixelBudgetIsRefusedBeforeDecoding) {
  const std::string huge = blankOneBitPng(10000, 10000);
  ASSERT_LT(huge.size(), 64u * 1024);
  server.addPicture("huge.png", huge, "image/png");
  const Outcome refused = fetch("huge.png");
  EXPECT_EQ(refused.image, nullptr);
  EXPECT_EQ(refused.stage, WebImageStage::Finished);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_FALSE(manager.cache().containsImageForKey(server.url("huge.png")));
  EXPECT_NE(fetch("red.png").image, nullptr);
}

TEST(PixelBudgetTest, PicturesAndAllTheirFramesAreMeasuredAgainstTheBudget) {
  const std::string png = blankOneBitPng(64, 48);
  const std::string gif = peers::PictureServer::solidGif(16, 16, {0xff0000, 0x0000ff, 0x00ff00}, 10);
  struct Case {
    const char* name;
    std::int64_t budget;
    bool decoded;
  };
  for (const Case& c : {Case{"png", 64 * 48, true}, Case{"png", 64 * 48 - 1, false}, Case{"gif", 3 * 256, true},
                        Case{"gif", 3 * 256 - 1, false}, Case{"gif", 256, false}}) {
    const bool isPng = std::string(c.name) == "png";
    const auto image = isPng ? uikit::UIImage::imageWithData(dataOf(png), 1, c.budget)
                             : uikit::UIImage::animatedImageWithGIFData(dataOf(gif), c.budget);
    EXPECT_EQ(image != nullptr, c.decoded) << c.name << " " << c.budget;
    if (image && !isPng) {
      EXPECT_EQ(image->images().size(), 3u);
    }
  }
}

TEST_F(WebImageManagerTest, DecodesEveryGifFrameAndTheJpegOrientation) {
  const Outcome gif = fetch("anim.gif");
  ASSERT_NE(gif.image, nullptr);
  ASSERT_EQ(gif.image->images().size(), 2u);
  EXPECT_EQ(gif.image->images()[0]->pixelAt(3, 3) & 0xffffff00u, gif.image->images()[0]->pixelAt(0, 0) & 0xffffff00u);
  EXPECT_NE(gif.image->images()[0]->pixelAt(0, 0), gif.image->images()[1]->pixelAt(0, 0));

  const Outcome rotated = fetch("rotated.jpg");
  ASSERT_NE(rotated.image, nullptr);
  EXPECT_EQ(rotated.image->imageOrientation(), uikit::UIImageOrientation::Right);
  EXPECT_EQ(rotated.image->size(), (uikit::CGSize{40, 60}));
}

TEST_F(WebImageManagerTest, ImageViewKeepsThePlaceholderWhenTheFetchFails) {
  auto view = std::make_shared<uikit::UIImageView>();
  auto placeholder = uikit::UIImage::imageWithColor(0, 255, 0, 255, {4, 4});
  server.setBadBytes("red.png", true);
  Outcome outcome;
  manager.setImageWithURL(view, server.url("red.png"), placeholder, 0, nullptr, recordInto(outcome));
  EXPECT_EQ(view->image(), placeholder);
  waitFor(outcome);
  EXPECT_EQ(outcome.image, nullptr);
  EXPECT_EQ(view->image(), placeholder);
}

TEST_F(WebImageManagerTest, ANewerRequestForTheSameViewCancelsTheOlderOne) {
  auto view = std::make_shared<uikit::UIImageView>();
  server.setDelayMs("big.png", 300);
  Outcome older;
  Outcome newer;
  manager.setImageWithURL(view, server.url("big.png"), nullptr, 0, nullptr, recordInto(older));
  manager.setImageWithURL(view, server.url("red.png"), nullptr, 0, nullptr, recordInto(newer));
  waitFor(newer);
  waitFor(older);
  EXPECT_EQ(older.stage, WebImageStage::Cancelled);
  EXPECT_EQ(older.image, nullptr);
  ASSERT_NE(newer.image, nullptr);
  EXPECT_EQ(view->image(), newer.image);
  EXPECT_FALSE(manager.cache().containsImageForKey(server.url("big.png")));
}

TEST_F(WebImageManagerTest, MemoryCostIsTheBitmapsAndDiskCostTheFiles) {
  fetch("red.png");
  fetch("photo.jpg");
  EXPECT_EQ(manager.cache().memoryCache().totalCost(), (64 * 48 + 120 * 80) * 4);
  const auto files = static_cast<std::int64_t>(server.bytesOf("red.png").size() + server.bytesOf("photo.jpg").size());
  EXPECT_EQ(manager.cache().diskCache().totalCost(), files);
  manager.cache().diskCache().removeAllObjects();
  EXPECT_EQ(manager.cache().diskCache().totalCost(), 0);
  EXPECT_TRUE(manager.cache().containsImageForKey(server.url("red.png")));
}

TEST(WebImageDiskCacheTest, KeepsToItsSizeAndAgeLimits) {
  supporttest::TestEnvironment environment;
  services::WebImageDiskCache disk;
  EXPECT_EQ(disk.limits().costLimitBytes, services::WebImageDiskLimits::kDefaultCostLimitBytes);
  EXPECT_EQ(disk.limits().maxAgeSeconds, services::WebImageDiskLimits::kDefaultMaxAgeSeconds);
  disk.setLimits({250, 60});
  const foundation::Data hundred(100, 0x5a);
  ASSERT_TRUE(disk.setData("a", hundred));
  environment.advance(10);
  ASSERT_TRUE(disk.setData("b", hundred));
  environment.advance(10);
  ASSERT_TRUE(disk.setData("c", hundred));
  // Past 250 bytes the oldest file goes.
  EXPECT_FALSE(disk.containsObjectForKey("a"));
  EXPECT_TRUE(disk.dataForKey("b"));
  EXPECT_EQ(disk.totalCost(), 200);

  // Written at 10 s and 20 s; past 60 s of age a file is not served.
  environment.advance(45);
  EXPECT_TRUE(disk.dataForKey("b"));
  environment.advance(10);
  EXPECT_FALSE(disk.dataForKey("b"));
  EXPECT_TRUE(disk.dataForKey("c"));
  // A write clears out whatever has grown too old.
  environment.advance(10);
  ASSERT_TRUE(disk.setData("d", foundation::Data(10, 1)));
  EXPECT_FALSE(disk.containsObjectForKey("c"));
  EXPECT_EQ(disk.totalCost(), 10);
  // A file larger than the whole limit is not kept.
  EXPECT_FALSE(disk.setData("huge", foundation::Data(300, 2)));
  EXPECT_TRUE(disk.dataForKey("d"));
}

// Every hostile picture fails to load on each road to an image view (the
// network, the disk cache, a file) within its time and memory; the view
// keeps its placeholder and draws.
TEST_F(WebImageManagerTest, HostilePicturesFailToLoadAndTheirViewsStillDraw) {
  const auto placeholder = uikit::UIImage::imageWithColor(0, 255, 0, 255, {4, 4});
  for (const peers::HostilePicture& picture : peers::hostilePictures()) {
    server.addPicture(picture.name, picture.bytes, "image/*");
    const std::string path =
        foundation::FileManager::appendingPathComponent(foundation::FileManager::documentsDirectory(), picture.name);
    ASSERT_TRUE(foundation::FileManager::writeAtomically(path, dataOf(picture.bytes)));
    const std::string cached = server.url("cached-" + picture.name);  // on disk only: the server has it not
    ASSERT_TRUE(manager.cache().diskCache().setData(WebImageManager::cacheKeyForURL(cached), dataOf(picture.bytes)));
    for (const std::string& url : {server.url(picture.name), cached, "file://" + path}) {
      auto view = std::make_shared<uikit::UIImageView>();
      view->setFrame({{0, 0}, {40, 40}});
      Outcome outcome;
      const supporttest::WorkCost cost = supporttest::costOf([&] {
        manager.setImageWithURL(view, url, placeholder, 0, nullptr, recordInto(outcome));
        waitFor(outcome, supporttest::kBulkLimit);
      });
      EXPECT_EQ(outcome.image, nullptr) << url;
      EXPECT_FALSE(outcome.error.empty()) << url;
      EXPECT_EQ(view->image(), placeholder) << url;
      EXPECT_NE(uikit::renderToImage(*view, 2), nullptr) << url;
      EXPECT_LT(cost.seconds, peers::kHostilePictureSeconds) << url;
      EXPECT_LT(cost.peakGrowthBytes, peers::kHostilePictureBytes) << url;
    }
  }
}

// A costly picture whose time passes at its decode's last reading of the
// clock, once every pixel is converted, is refused on every road: the
// network, the disk cache, a file, and the decode the web view's page
// process calls. Within its time, it shows.
TEST_F(WebImageManagerTest, CostlyPicturesPastTheirTimeAtTheLastPixelAreRefusedOnEveryRoad) {
  using supporttest::ReadingClock;
  for (const peers::HostilePicture& picture : peers::costlyPictures()) {
    const foundation::Data bytes = dataOf(picture.bytes);
    const auto counting = std::make_shared<ReadingClock>();
    ASSERT_NE(WebImageManager::decode(bytes, limitsOn(counting)), nullptr) << picture.name;
    const std::uint64_t lastReading = counting->readings();
    EXPECT_EQ(WebImageManager::decode(bytes, limitsOn(std::make_shared<ReadingClock>(lastReading))), nullptr)
        << picture.name;

    server.addPicture(picture.name, picture.bytes, "image/*");
    const std::string path =
        foundation::FileManager::appendingPathComponent(foundation::FileManager::documentsDirectory(), picture.name);
    ASSERT_TRUE(foundation::FileManager::writeAtomically(path, bytes));
    const std::string cached = server.url("cached-" + picture.name);  // on disk only: the server has it not
    for (const std::string& url : {server.url(picture.name), cached, "file://" + path}) {
      const auto clock = std::make_shared<ReadingClock>(lastReading);
      WebImageManager late{WebImageManager::defaultOptions(), limitsOn(clock)};
      ASSERT_TRUE(late.cache().diskCache().setData(WebImageManager::cacheKeyForURL(cached), bytes));
      Outcome outcome;
      late.requestImageWithURL(url, 0, nullptr, recordInto(outcome));
      waitFor(outcome, supporttest::kBulkLimit);
      EXPECT_EQ(outcome.image, nullptr) << url;
      EXPECT_EQ(clock->readings(), lastReading) << url;  // one decode, to its last reading
      EXPECT_FALSE(late.cache().memoryCache().containsObjectForKey(WebImageManager::cacheKeyForURL(url))) << url;
    }
  }
}

// A picture being decoded holds no download: while one fetched picture's
// decode is held in flight, another picture is downloaded, decoded and
// delivered. Were pictures decoded on the HTTP worker, the held decode
// would hold the second download with it.
TEST_F(WebImageManagerTest, ADecodeInFlightHoldsNoDownload) {
  const auto clock = std::make_shared<supporttest::HoldingClock>();  // holds the first decode
  WebImageManager holding{WebImageManager::defaultOptions(), limitsOn(clock)};
  Outcome held;
  holding.requestImageWithURL(server.url("photo.jpg"), 0, nullptr, recordInto(held));
  ASSERT_TRUE(clock->awaitHeld());
  Outcome next;
  holding.requestImageWithURL(server.url("red.png"), 0, nullptr, recordInto(next));
  waitFor(next);
  EXPECT_NE(next.image, nullptr);
  EXPECT_EQ(held.calls, 0);
  clock->release();
  waitFor(held);
  EXPECT_NE(held.image, nullptr);
}

// A picture from the disk cache is read and decoded away from the caller:
// the request returns at once, the picture reaching memory and the caller
// later, through the main queue.
TEST_F(WebImageManagerTest, DiskCachedPicturesAreDecodedAwayFromTheCaller) {
  const std::string url = server.url("photo.jpg");
  const std::string& bytes = server.bytesOf("photo.jpg");
  ASSERT_TRUE(manager.cache().diskCache().setData(WebImageManager::cacheKeyForURL(url), dataOf(bytes)));
  Outcome outcome;
  manager.requestImageWithURL(url, 0, nullptr, recordInto(outcome));
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_FALSE(manager.cache().memoryCache().containsObjectForKey(WebImageManager::cacheKeyForURL(url)));
  waitFor(outcome);
  ASSERT_NE(outcome.image, nullptr);
  EXPECT_EQ(outcome.from, WebImageFromType::DiskCache);
  EXPECT_TRUE(manager.cache().memoryCache().containsObjectForKey(WebImageManager::cacheKeyForURL(url)));
  EXPECT_EQ(server.requestCount("photo.jpg"), 0);
}

// A picture whose reading holds a decoding thread (a file that is a pipe
// nobody has written yet) holds no other picture: one from a file and one
// from the network, both asked after it, arrive while it is still held.
TEST_F(WebImageManagerTest, APictureAskedAfterAHeldOneArrivesWhileItIsHeld) {
  const std::string documents = foundation::FileManager::documentsDirectory();
  const std::string pipe = foundation::FileManager::appendingPathComponent(documents, "held.png");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string& bytes = server.bytesOf("red.png");
  // Opens the pipe for the held reading at the end, however the test went.
  struct Release {
    const std::string& pipe;
    const std::string& bytes;
    ~Release() { std::ofstream(pipe, std::ios::binary) << bytes; }
  } release{pipe, bytes};
  const std::string path = foundation::FileManager::appendingPathComponent(documents, "quick.png");
  ASSERT_TRUE(foundation::FileManager::writeAtomically(path, dataOf(bytes)));

  Outcome held;
  manager.requestImageWithURL("file://" + pipe, 0, nullptr, recordInto(held));
  Outcome fromFile;
  manager.requestImageWithURL("file://" + path, 0, nullptr, recordInto(fromFile));
  waitFor(fromFile);
  EXPECT_NE(fromFile.image, nullptr);
  EXPECT_NE(fetch("photo.jpg").image, nullptr);
  EXPECT_EQ(held.calls, 0);
}

// A manager that goes while its pictures are still being read and decoded
// waits for the decodes running, drops the rest, and completes none of its
// requests afterwards.
TEST(WebImageManagerLifetimeTest, NoDecodeOutlivesItsManager) {
  supporttest::TestEnvironment environment;
  peers::PictureServer server;
  ASSERT_TRUE(server.start());
  const std::string& bytes = server.bytesOf("big.png");
  std::vector<Outcome> outcomes(2 * WebImageManager::kDecodeWorkers);
  {
    WebImageManager manager{WebImageManager::defaultOptions()};
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      const std::string url = server.url("cached-" + std::to_string(i) + ".png");
      ASSERT_TRUE(manager.cache().diskCache().setData(WebImageManager::cacheKeyForURL(url), dataOf(bytes)));
      manager.requestImageWithURL(url, 0, nullptr, recordInto(outcomes[i]));
    }
  }
  // What the decodes sent back finds the manager gone.
  foundation::RunLoop::main().runUntilIdle();
  for (const Outcome& outcome : outcomes) EXPECT_EQ(outcome.calls, 0);
}

TEST_F(WebImageManagerTest, FileURLsAreReadFromDisk) {
  const std::string path =
      foundation::FileManager::appendingPathComponent(foundation::FileManager::documentsDirectory(), "a.png");
  const std::string& bytes = server.bytesOf("red.png");
  ASSERT_TRUE(foundation::FileManager::writeAtomically(path, foundation::Data(bytes.begin(), bytes.end())));
  Outcome outcome;
  manager.requestImageWithURL("file://" + path, 0, nullptr, recordInto(outcome));
  waitFor(outcome);
  ASSERT_NE(outcome.image, nullptr);
  EXPECT_EQ(outcome.image->size(), (uikit::CGSize{64, 48}));
}

}  // namespace
