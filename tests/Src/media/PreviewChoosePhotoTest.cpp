// The selection preview: the picture viewer over local pictures with a
// keep-or-drop mark per picture, the page counter, the submit count, the
// bars a tap hides and shows, and the report of every way of closing.
#include "Src/media/PreviewChoosePhotoVC.h"

#include <gtest/gtest.h>

#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIApplication.h"
#include "tests/Src/media/MediaTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

// Opens the preview over the navigation screen and keeps what its closing report delivers, so
// tests can compare the marks, the submit flag and the number of reports.
class PreviewChoosePhotoTest : public picturetest::MediaTest {
 protected:
  // Opens the preview of `count` solid pictures at `startIndex` over the
  // root screen and records its report.
  std::shared_ptr<PreviewChoosePhotoVC> open(std::size_t count, std::int32_t startIndex) {
    std::vector<uikit::UIImagePtr> pictures;
    for (std::size_t i = 0; i < count; ++i) {
      // The red part differs from picture to picture, 0, 60, 120 and so on, which lets the pages
      // be told apart.
      pictures.push_back(uikit::UIImage::imageWithColor(static_cast<std::uint8_t>(60 * i), 120, 200, 255, {60, 40}));
    }
    PicViewerFun::watchLocalPictureWithTitle("", pictures, startIndex, true, delegate->navigation(), true,
                                             [this](const std::vector<MultiPhotoObjPtr>& marks, bool submitted) {
                                               // Counts calls as well as keeping the marks, since a
                                               // report delivered twice would carry the same marks
                                               // and go unnoticed.
                                               ++reports;
                                               reported = marks;
                                               wasSubmitted = submitted;
                                             });
    harness.advance(1);
    // The preview is read back from the navigation screen, so the result is null when nothing was
    // presented. It would also be an earlier preview if one were still open.
    return std::dynamic_pointer_cast<PreviewChoosePhotoVC>(delegate->navigation()->presentedViewController());
  }
  static std::vector<bool> kept(const std::vector<MultiPhotoObjPtr>& marks) {
    std::vector<bool> flags;
    for (const auto& mark : marks) flags.push_back(mark->isSelected);
    return flags;
  }
  // Reads the title for the button's current state, because the enabled and the disabled state
  // have different titles.
  std::string submitTitle(const PreviewChoosePhotoVC& preview) const {
    return preview.submitBtn->titleForState(preview.submitBtn->state());
  }

  // Keeps counting across previews opened in the same test, so a test that opens several has to
  // reset it.
  int reports = 0;
  std::vector<MultiPhotoObjPtr> reported;
  bool wasSubmitted = false;
};

TEST_F(PreviewChoosePhotoTest, OpensAtTheStartWithEveryPictureKept) {
  const auto preview = open(3, 1);
  ASSERT_NE(preview, nullptr);
  // The start index 1 counts from zero and the title from one, hence "2/3".
  EXPECT_EQ(preview->titleLabel->text(), "2/3");
  EXPECT_EQ(submitTitle(*preview), "确定(3)");
  EXPECT_TRUE(preview->submitBtn->isEnabled());
  EXPECT_EQ(preview->pageIndexCurrent, 1);
  ASSERT_EQ(preview->hasSelectedArray.size(), 3u);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(preview->hasSelectedArray[static_cast<std::size_t>(i)]->index, i);
  // Unlike the plain viewer, the preview opens with the status bar visible, because its bars are
  // showing.
  EXPECT_FALSE(uikit::UIApplication::sharedApplication().isStatusBarHidden());
  EXPECT_TRUE(preview->indexLabel->isHidden()) << "the counter in the title replaces the viewer's";
  const auto subviews = preview->view()->subviews();
  // The last subview is drawn on top, so the controls are not covered by the pages.
  EXPECT_EQ(subviews.back(), preview->controlView) << "the bars lie over the pages";
  EXPECT_TRUE(screens::keyWindowMatchesReference("media-selection-preview"));

  // The first preview has to be closed before the empty case: open returns whatever is presented,
  // so a leftover preview would hide the null result.
  preview->goBack();
  harness.advance(1);
  EXPECT_EQ(open(0, 0), nullptr) << "no pictures, no preview";
}

TEST_F(PreviewChoosePhotoTest, MarksCountTheKeptPicturesAndTheSubmitFollows) {
  const auto preview = open(3, 0);
  // Each call flips the mark of the current page and recalculates the submit title. The button's
  // sense is reversed: selected means the picture will be left out.
  preview->doChangeSelected();
  EXPECT_TRUE(preview->selectedBtn->isSelected()) << "the mark shows selected while the picture is dropped";
  EXPECT_EQ(submitTitle(*preview), "确定(2)");
  preview->doChangeSelected();
  EXPECT_FALSE(preview->selectedBtn->isSelected());
  EXPECT_EQ(preview->theNumsOfHasSelected, 3) << "dropping and keeping again changes nothing";

  // Setting the page index directly stands in for turning pages. The three pictures are kept at
  // this point, so one flip on each brings the count to 0, which disables the submit button and
  // removes the number from its title.
  for (std::int32_t page = 0; page < 3; ++page) {
    preview->pageIndexCurrent = page;
    preview->doChangeSelected();
  }
  EXPECT_EQ(preview->theNumsOfHasSelected, 0);
  EXPECT_FALSE(preview->submitBtn->isEnabled());
  EXPECT_EQ(preview->submitBtn->titleForState(uikit::UIControlStateDisabled), "确定");
  // Index 3 is one past the last of three marks, so the flip has to be ignored.
  preview->pageIndexCurrent = 3;
  preview->doChangeSelected();
  EXPECT_EQ(preview->theNumsOfHasSelected, 0) << "a page past the end flips nothing";
}

// The mark belongs to the picture and not to the button. Page 0 is dropped, page 1 shows as kept
// after the turn, and the dropped mark is back on returning to page 0.
TEST_F(PreviewChoosePhotoTest, TurningAPageShowsItsCounterAndMark) {
  const auto preview = open(3, 0);
  preview->doChangeSelected();
  // A drag of 280 points passes the half of the page, so the viewer turns to the next one.
  preview->collectionView->drag({300, 300}, {20, 300}, 0.2);
  harness.advance(2);
  EXPECT_EQ(preview->pageIndexCurrent, 1);
  EXPECT_EQ(preview->titleLabel->text(), "2/3");
  EXPECT_FALSE(preview->selectedBtn->isSelected());
  preview->collectionView->drag({20, 300}, {300, 300}, 0.2);
  harness.advance(2);
  EXPECT_EQ(preview->titleLabel->text(), "1/3");
  EXPECT_TRUE(preview->selectedBtn->isSelected());
}

// The same tap that closes the plain viewer switches the bars here. The first tap fades both bars
// and hides the status bar, the second brings them back, and nothing is reported because the
// preview stays open.
TEST_F(PreviewChoosePhotoTest, ATapHidesAndShowsTheBarsInsteadOfClosing) {
  const auto preview = open(2, 0);
  ASSERT_TRUE(uikit::TouchDriver::tap(preview->collectionView, {150, 300}, 1));
  harness.advance(1);
  EXPECT_EQ(delegate->navigation()->presentedViewController(), preview);
  EXPECT_EQ(preview->stateView->alpha(), 0);
  EXPECT_EQ(preview->controlView->alpha(), 0);
  EXPECT_TRUE(uikit::UIApplication::sharedApplication().isStatusBarHidden());
  ASSERT_TRUE(uikit::TouchDriver::tap(preview->collectionView, {150, 300}, 1));
  harness.advance(1);
  EXPECT_EQ(preview->stateView->alpha(), 1);
  EXPECT_FALSE(uikit::UIApplication::sharedApplication().isStatusBarHidden());
  EXPECT_EQ(reports, 0);
}

TEST_F(PreviewChoosePhotoTest, BackAndSubmitReportTheMarksOnceAndClose) {
  struct Case {
    bool submit;
  };
  // Both ways of closing run through the same steps; they should differ in the submit flag alone
  // and deliver the same marks.
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.submit);
    // The counter belongs to the fixture, so it starts again for each way of closing.
    reports = 0;
    const auto preview = open(3, 0);
    // Only the third picture is dropped, which gives the expected marks true, true, false.
    preview->pageIndexCurrent = 2;
    preview->doChangeSelected();
    if (c.submit) {
      preview->submit();
    } else {
      preview->goBack();
    }
    // Asks to close a second time while the first closing is still under way. The count of 1 below
    // shows that this does not report again.
    preview->handleWhenGoBack();
    harness.advance(1);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(wasSubmitted, c.submit);
    EXPECT_EQ(kept(reported), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(delegate->navigation()->presentedViewController(), nullptr);
  }
}

}  // namespace
