/*
 * Runs the upload manager against a local object store and checks keys, returned addresses,
 * retries, cancelling and the reports of a run over several pictures. Replies scripted with
 * scriptFormReply are used up in order, and a request without one is stored normally. Two kinds of
 * time are involved: waitUntil waits in real time for the store, while app.harness.advance moves
 * the app's clock past retry delays. runUntilIdle then delivers pending callbacks, so a surplus
 * report would be seen. Single collects the outcome of one upload, and Report the counts of each
 * step in a run over several.
 */
#include "Src/media/UploadImageManager.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "tests/Src/media/MediaTestApp.h"
#include "tests/peers/objectstore/ObjectStore.h"
#include "tests/platform/services/PictureFiles.h"
#include "tests/support/Wait.h"

namespace mediatest {
namespace {

// Real seconds a test waits at most for the local store.

peers::PeerReply answer(int status, std::string body = "") {
  // Builds a reply for the store to give to one request; the body stays empty for plain error
  // answers.
  peers::PeerReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

uikit::UIImagePtr picture(int width = 8, int height = 6) {
  return std::make_shared<uikit::UIImage>(servicestest::twoColourImage(width, height, 0xFF0000, 0x0000FF));
}

// Makes an entry for a run over several pictures. originalBytes is the size of the original file
// and is independent of the small picture drawn here.
MultiPhotoObjPtr item(int width, int height, std::int64_t originalBytes = 0) {
  auto photo = std::make_shared<MultiPhotoObj>();
  photo->displayLargeImage = picture(width, height);
  photo->originalImageSize = originalBytes;
  return photo;
}

class UploadImageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store has to be running before its origin is read, as the settings below are built from
    // it.
    ASSERT_TRUE(store.start());
    settings.upload.formAPI = store.origin() + "/";
    // With retries in the lower layer, one attempt by the manager could make several requests and
    // the request counts in these tests would no longer match.
    settings.upload.retries = 0;  // the manager's own retries are under test
    settings.storageBaseURL = store.origin();
    // Allows a single upload three attempts in total: the first one and two retries.
    settings.maxRetries = 2;
  }

  // Collects what the completion of one upload delivers. calls shows whether it ran exactly once.
  struct Single {
    int calls = 0;
    bool success = false;
    std::string address;
  };
  // Starts an upload whose completion writes into outcome by reference, so outcome has to live
  // longer than the upload. Tests declare it before the manager for that reason.
  std::shared_ptr<UploadImageManager> single(Single& outcome, bool retry, uikit::UIImagePtr image = picture()) {
    return UploadImageManager::initWithImage(std::move(image), true, retry, true,
                                             [&outcome](bool success, const std::string& address) {
                                               ++outcome.calls;
                                               outcome.success = success;
                                               outcome.address = address;
                                             },
                                             settings);
  }

  // One report of a run, reduced to its finished flag and the lengths of its three lists, so a
  // whole sequence can be compared in one expectation. PrintTo makes a mismatch readable in the
  // test output.
  struct Report {
    bool finished;
    std::size_t sources, uploaded, failed;
    bool operator==(const Report&) const = default;
    friend void PrintTo(const Report& r, std::ostream* out) {
      *out << "{" << r.finished << "," << r.sources << "," << r.uploaded << "," << r.failed << "}";
    }
  };
  std::vector<Report> reports;
  std::vector<std::string> lastSources;
  UploadImageManager::MultiBlock recordReports() {
    return [this](bool finished, const std::vector<std::string>& sources, const std::vector<MultiPhotoObjPtr>& uploaded,
                  const std::vector<MultiPhotoObjPtr>& failed) {
      reports.push_back({finished, sources.size(), uploaded.size(), failed.size()});
      // Each report replaces the addresses of the one before, so this holds the latest list and
      // not a history.
      lastSources = sources;
    };
  }
  // Looks at the last report only. Where a progress report follows the final one this can turn
  // false again, so such tests wait for the number of reports instead.
  bool finalReported() const { return !reports.empty() && reports.back().finished; }

  // Members are destroyed in reverse order, so the app outlives the store.
  MediaTestApp app;
  peers::ObjectStore store;
  UploadImageSettings settings;
};

TEST_F(UploadImageManagerTest, SingleUploadStoresUnderATimedRandomKeyAndAnswersTheAddress) {
  Single outcome;
  auto manager = single(outcome, false);
  EXPECT_TRUE(app.waitViewShown());
  // The wait view and the uploading flag are set as soon as the manager is created, before the
  // store has answered.
  EXPECT_TRUE(manager->isUploading());
  ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.calls > 0; }, supporttest::kRoundTripLimit));
  // Delivers anything still queued, so a second completion call would show in the count below.
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(outcome.calls, 1);
  ASSERT_TRUE(outcome.success);
  EXPECT_FALSE(app.waitViewShown());
  EXPECT_FALSE(manager->isUploading());

  const auto keys = store.formSaveKeys();
  ASSERT_EQ(keys.size(), 1u);
  // The key begins with the app clock in milliseconds. That clock moves when the harness advances
  // it, so reading it after the upload gives the same number. Sixteen random hexadecimal digits
  // follow.
  const std::string millis = std::to_string(static_cast<std::int64_t>(foundation::Clock::current() * 1000.0));
  EXPECT_TRUE(foundation::RegularExpression::wholeMatch(
      "/" + settings.folderName + "/iOS/" + millis + "_[0-9a-f]{16}\\.jpg", keys[0]))
      << keys[0];
  EXPECT_EQ(outcome.address, store.origin() + keys[0]);
  // The save key begins with a slash and the store files pictures without it, so the first
  // character is dropped.
  const std::string stored = store.stored().at(keys[0].substr(1));
  EXPECT_EQ(stored.substr(0, 3), "\xFF\xD8\xFF");  // JPEG bytes under a ".jpg" name
}

// A store that answers a byte now and then, never silent for the no-data
// limit, fails the upload at the settings' request deadline.
TEST_F(UploadImageManagerTest, AStoreThatTricklesItsAnswerFailsTheUploadAtTheDeadline) {
  peers::PeerReply trickling = answer(200, "{\"url\":\"/late.jpg\"}");
  // One byte each 0.1 seconds stays below the 0.5-second limit for silence, but the 19 bytes need
  // about 1.9 seconds. The one-second request deadline is therefore what ends the upload.
  trickling.trickleIntervalMs = 100;
  store.scriptFormReply(trickling);
  settings.upload.noDataTimeoutSeconds = 0.5;
  settings.upload.requestTimeoutSeconds = 1;
  Single outcome;
  auto manager = single(outcome, false);
  ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.calls > 0; }, supporttest::kRoundTripLimit));
  EXPECT_FALSE(outcome.success);
  EXPECT_FALSE(app.waitViewShown());
}

// The clock stands still between the two starts, so both keys carry the same time and the random
// part alone keeps the second picture from replacing the first.
TEST_F(UploadImageManagerTest, TwoUploadsInOneMillisecondKeepBothPictures) {
  Single first, second;
  auto a = single(first, false, picture(8, 6));
  auto b = single(second, false, picture(6, 8));
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return first.calls > 0 && second.calls > 0; }, supporttest::kRoundTripLimit));
  EXPECT_TRUE(first.success && second.success);
  EXPECT_NE(first.address, second.address);
  EXPECT_EQ(store.stored().size(), 2u);
}

TEST_F(UploadImageManagerTest, FailureRetriesWithANewKeyAfterTheDelayAndReportsOnlyTheOutcome) {
  // Only the first request is answered with an error; the retry has no script and succeeds.
  store.scriptFormReply(answer(503));
  Single outcome;
  auto manager = single(outcome, true);
  // The toast is the sign that the failure was handled and a retry scheduled. Completion must
  // still be silent here, because only the final outcome is reported.
  ASSERT_TRUE(supporttest::waitUntil([&] { return app.toastText() == UploadImageManager::kRetryToast; },
                                     supporttest::kRoundTripLimit));
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_FALSE(app.waitViewShown());
  // Stops 0.01 seconds before the retry is due to show that it does not start early; the next step
  // reaches the delay exactly.
  app.harness.advance(settings.retryDelaySeconds - 0.01);
  EXPECT_EQ(store.formRequestCount(), 1);
  app.harness.advance(0.01);
  EXPECT_TRUE(app.waitViewShown());
  ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.calls > 0; }, supporttest::kRoundTripLimit));
  EXPECT_TRUE(outcome.success);
  const auto keys = store.formSaveKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_NE(keys[0], keys[1]);
  // The reported address belongs to the second key, the one the picture was stored under.
  EXPECT_EQ(outcome.address, store.origin() + keys[1]);
}

TEST_F(UploadImageManagerTest, RetriesStopAtTheBoundWithOneNegativeReport) {
  // Scripts one error for each possible attempt: with maxRetries at 2 the loop runs three times.
  for (int i = 0; i <= settings.maxRetries; ++i) store.scriptFormReply(answer(500));
  Single outcome;
  auto manager = single(outcome, true);
  for (int attempt = 1; attempt <= settings.maxRetries + 1; ++attempt) {
    // The request count alone is not enough, as the store counts a request before the manager has
    // handled its answer. Advancing the clock earlier would be lost, because the retry would not
    // be scheduled yet.
    ASSERT_TRUE(supporttest::waitUntil([&] { return store.formRequestCount() == attempt && !manager->isUploading(); },
                                       supporttest::kRoundTripLimit));
    foundation::RunLoop::main().runUntilIdle();
    app.harness.advance(settings.retryDelaySeconds);
  }
  // Three more delays pass, enough for a fourth attempt to appear if the bound did not hold.
  app.harness.advance(settings.retryDelaySeconds * 3);
  EXPECT_EQ(store.formRequestCount(), settings.maxRetries + 1);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.address, "");
}

// Covers the two moments at which an upload can be ended: while a retry is waiting for its delay,
// and while a request is on its way. In neither case may the completion run.
TEST_F(UploadImageManagerTest, EndingStopsAPendingRetryAndSilencesAnUploadInFlight) {
  store.scriptFormReply(answer(503));
  Single outcome;
  auto manager = single(outcome, true);
  ASSERT_TRUE(supporttest::waitUntil([&] { return app.toastText() == UploadImageManager::kRetryToast; },
                                     supporttest::kRoundTripLimit));
  manager->endTheUpload();
  app.harness.advance(settings.retryDelaySeconds * 3);
  EXPECT_EQ(store.formRequestCount(), 1);
  EXPECT_EQ(outcome.calls, 0);

  peers::PeerReply slow = answer(200, "{\"url\":\"/late.jpg\"}");
  // The delay keeps the answer back, so ending happens while the request is still open.
  slow.delayMs = 200;
  store.scriptFormReply(slow);
  Single late;
  auto inFlight = single(late, true);
  inFlight->endTheUpload();
  EXPECT_FALSE(app.waitViewShown());
  // Waits until the request is really over. Checking for silence earlier would prove nothing, as
  // the answer might still come.
  ASSERT_TRUE(supporttest::waitUntil([&] { return !inFlight->isUploading(); }, supporttest::kRoundTripLimit));
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(late.calls, 0);
}

TEST_F(UploadImageManagerTest, AnAddressOnAnotherHostIsRefused) {
  // The returned path is joined to the storage origin. A leading @ would turn the origin into user
  // information and name a new host, two slashes start a host of their own, the dots climb above
  // the root, and a space or an empty value gives no usable address.
  for (const char* url : {"@elsewhere.example/x.jpg", "//elsewhere.example/x.jpg", "/a/../../x.jpg", "/a b.jpg", ""}) {
    store.scriptFormReply(answer(200, std::string("{\"url\":\"") + url + "\"}"));
    Single outcome;
    auto manager = single(outcome, false);
    ASSERT_TRUE(supporttest::waitUntil([&] { return outcome.calls > 0; }, supporttest::kRoundTripLimit)) << url;
    EXPECT_FALSE(outcome.success) << url;
    EXPECT_EQ(outcome.address, "") << url;
  }
}

TEST_F(UploadImageManagerTest, MissingPictureOrCompletion) {
  Single outcome;
  // A missing picture is reported before the constructor function returns, and without a retry
  // even though one is allowed.
  auto manager = single(outcome, true, nullptr);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  EXPECT_FALSE(app.waitViewShown());
  // Without a completion there is nobody to tell the address to, so no upload starts at all.
  auto silent = UploadImageManager::initWithImage(picture(), true, true, true, nullptr, settings);
  EXPECT_FALSE(app.waitViewShown());
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(store.formRequestCount(), 0);
}

// Each item gets two attempts, so the store sees three requests: two for the first item and one
// for the second. When the last item succeeds, the finished report comes before the last progress
// report.
TEST_F(UploadImageManagerTest, MultiReportsAfterEachItemAndFinishesBeforeTheLastProgress) {
  // The first item fails twice, the second succeeds.
  store.scriptFormReply(answer(503));
  store.scriptFormReply(answer(503));
  auto first = item(8, 6), second = item(10, 4, 1536000);
  auto manager = UploadImageManager::initWithMultiPhotoObjsArray({first, second}, true, recordReports(), settings);
  ASSERT_TRUE(supporttest::waitUntil([&] { return reports.size() == 3; }, supporttest::kRoundTripLimit));
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(reports, (std::vector<Report>{{false, 0, 0, 1}, {true, 1, 1, 1}, {false, 1, 1, 1}}));
  EXPECT_FALSE(app.waitViewShown());
  const auto keys = store.formSaveKeys();
  ASSERT_EQ(keys.size(), 3u);
  // In a run over several pictures the key starts with the item's index in place of the time,
  // which shows here whose request came when.
  EXPECT_EQ(keys[0].rfind("/" + settings.folderName + "/iOS/0_", 0), 0u) << keys[0];
  EXPECT_EQ(keys[2].rfind("/" + settings.folderName + "/iOS/1_", 0), 0u) << keys[2];
  // The source joins the address, the size in KB, the width, the height and the type. 1536000 /
  // 1024 gives the 1500, and the 10 x 4 picture is written with six decimals.
  EXPECT_EQ(lastSources[0], store.origin() + keys[2] + "|1500|10.000000|4.000000|jpg");
  EXPECT_EQ(second->uploadSuccessSrc, lastSources[0]);
  EXPECT_EQ(first->uploadSuccessSrc, "");
}

// An item that succeeds on its second attempt is counted as uploaded and does not appear among the
// failed. When the last item fails, progress is reported before the finished report, the reverse
// of a run whose last item succeeds.
TEST_F(UploadImageManagerTest, MultiItemThatFailsOnceEndsInTheUploadedOnlyAndALastFailureReportsFirst) {
  store.scriptFormReply(answer(503));  // first item, first attempt
  store.scriptFormReply(answer(200, "{\"url\":\"/first.jpg\"}"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    store.scriptFormReply(answer(200, "{\"url\":\"//elsewhere\"}"));  // the second item's address is refused
  }
  auto first = item(8, 6), second = item(8, 6);
  auto manager = UploadImageManager::initWithMultiPhotoObjsArray({first, second}, false, recordReports(), settings);
  ASSERT_TRUE(supporttest::waitUntil([&] { return finalReported(); }, supporttest::kRoundTripLimit));
  foundation::RunLoop::main().runUntilIdle();
  // The first report is the first item's success, followed by the second's
  // two failures: progress, then the final report.
  EXPECT_EQ(reports, (std::vector<Report>{{false, 1, 1, 0}, {false, 1, 1, 1}, {true, 1, 1, 1}}));
}

// An item without a picture fails without sending anything, so the run goes on to the next item
// and the store sees one request.
TEST_F(UploadImageManagerTest, MultiItemsWithoutAPictureFailWithoutHangingTheRun) {
  auto empty = std::make_shared<MultiPhotoObj>();
  auto manager =
      UploadImageManager::initWithMultiPhotoObjsArray({empty, item(4, 4)}, true, recordReports(), settings);
  ASSERT_TRUE(supporttest::waitUntil([&] { return reports.size() == 3; }, supporttest::kRoundTripLimit));
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(reports, (std::vector<Report>{{false, 0, 0, 1}, {true, 1, 1, 1}, {false, 1, 1, 1}}));
  EXPECT_EQ(store.formRequestCount(), 1);
}

TEST_F(UploadImageManagerTest, MultiWithAnEmptyListFinishesAtOnce) {
  // The finished report for an empty list arrives during the call itself, so there is no wait
  // here.
  auto manager = UploadImageManager::initWithMultiPhotoObjsArray({}, true, recordReports(), settings);
  EXPECT_EQ(reports, (std::vector<Report>{{true, 0, 0, 0}}));
  EXPECT_FALSE(app.waitViewShown());
}

// Ending right after the start may still leave one request on its way, so the test accepts none or
// one but no report in either case.
TEST_F(UploadImageManagerTest, MultiEndedBeforeItsFirstStepReportsNothing) {
  auto manager = UploadImageManager::initWithMultiPhotoObjsArray({item(4, 4), item(4, 4)}, true, recordReports(),
                                                                  settings);
  manager->endTheUpload();
  ASSERT_TRUE(supporttest::waitUntil([&] { return !manager->isUploading() && store.formRequestCount() <= 1; },
                                     supporttest::kRoundTripLimit));
  // Whatever was already on its way ends; nothing further starts.
  ASSERT_TRUE(supporttest::waitUntil([&] { return !manager->isUploading(); }, supporttest::kRoundTripLimit));
  foundation::RunLoop::main().runUntilIdle();
  // Gives a delayed next step the time to run; a second request or a report would then show below.
  app.harness.advance(1);
  EXPECT_TRUE(reports.empty());
  EXPECT_LE(store.formRequestCount(), 1);
  EXPECT_FALSE(app.waitViewShown());
  // The index rests at the end marker, which keeps the run from picking up another item.
  EXPECT_EQ(manager->currentUploadIndex(), UploadImageManager::kEndedIndex);
}

}  // namespace
}  // namespace mediatest
