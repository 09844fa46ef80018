/*
 * Checks how the viewer opens from a thumbnail on the screen below and how it closes back into it.
 * The fixture puts the thumbnail in the root view and hands it to the viewer through the shared
 * start object, into which the viewer writes whether the picture is cached and its address. A
 * cached picture grows from the thumbnail in a separate moving image view, while an uncached one
 * fades in with the thumbnail as a placeholder. Tests find the moving view with movingViewsIn and
 * step the clock to either side of the 0.3-second animation.
 */
#include <gtest/gtest.h>

#include "Src/media/PicViewController.h"
#include "tests/Src/media/MediaTestSupport.h"

namespace {

using uikit::CGRect;

class PicViewerTransitionTest : public picturetest::MediaTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the thumbnail is added to the delegate's root
    // view below.
    MediaTest::SetUp();
    thumbnail = std::make_shared<uikit::UIImageView>(CGRect{{20, 100}, {80, 60}});
    thumbnail->setImage(uikit::UIImage::imageWithColor(0, 200, 0, 255, {8, 6}));
    delegate->root()->view()->addSubview(thumbnail);
    start = std::make_shared<PicViewerAnimationObj>();
    start->startImageView = thumbnail;
  }
  std::shared_ptr<PicViewController> open(const std::string& name) {
    return PicViewerFun::watchPictureWithTitle("", {server.url(name)}, 0, false, foundation::Value(), {start}, true,
                                               delegate->root());
  }
  // Looks at direct children only and leaves out the thumbnail, which is an image view too and
  // would otherwise be counted as a moving one when it shares the parent.
  std::vector<std::shared_ptr<uikit::UIImageView>> movingViewsIn(const uikit::UIViewPtr& parent) const {
    std::vector<std::shared_ptr<uikit::UIImageView>> found;
    for (const auto& child : parent->subviews()) {
      if (auto image = std::dynamic_pointer_cast<uikit::UIImageView>(child); image && image != thumbnail) {
        found.push_back(image);
      }
    }
    return found;
  }

  std::shared_ptr<uikit::UIImageView> thumbnail;
  PicViewerAnimationObjPtr start;
};

TEST_F(PicViewerTransitionTest, ACachedPictureGrowsFromItsThumbnailAndShrinksBack) {
  loadInCache("photo.jpg");
  auto viewer = open("photo.jpg");
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(start->isCached);
  EXPECT_EQ(start->bigImageSrc, server.url("photo.jpg"));
  EXPECT_TRUE(viewer->collectionView->isHidden());
  auto growing = movingViewsIn(viewer->view());
  ASSERT_EQ(growing.size(), 1u);
  // The growing view is the rearmost child, so it lies beneath the viewer's other views.
  EXPECT_EQ(viewer->view()->subviews().front(), growing[0]);
  const CGRect rest = PicViewController::getBigImageLastFrameWithImage(growing[0]->image());
  // The frame already reads as its end value because an animated property takes the new value at
  // once. For the 120 x 80 picture that is 240 x 160 at (40, 204).
  EXPECT_EQ(growing[0]->frame(), rest);
  harness.advance(0.29);
  EXPECT_TRUE(viewer->collectionView->isHidden());
  harness.advance(0.02);
  EXPECT_FALSE(viewer->collectionView->isHidden());
  EXPECT_EQ(growing[0]->superview(), nullptr);
  harness.advance(0.5);
  waitFor([&] { return viewer->getCurrentCell() && viewer->getCurrentCell()->actView->isHidden(); });

  // The container is fetched before closing, as the shrinking view is placed there and the
  // viewer's view may have no parent afterwards.
  auto container = viewer->view()->superview();
  ASSERT_NE(container, nullptr);
  viewer->handleWhenGoBack();
  // The thumbnail stays hidden while the moving copy flies back, so the picture is not seen twice.
  EXPECT_TRUE(thumbnail->isHidden());
  auto shrinking = movingViewsIn(container);
  ASSERT_EQ(shrinking.size(), 1u);
  EXPECT_EQ(shrinking[0]->frame(), thumbnail->frame());
  harness.advance(0.31);
  EXPECT_FALSE(thumbnail->isHidden());
  EXPECT_EQ(thumbnail->image()->size(), (uikit::CGSize{120, 80}));  // keeps the big picture
  EXPECT_EQ(delegate->root()->presentedViewController(), nullptr);
}

TEST_F(PicViewerTransitionTest, AnUncachedPictureFadesAndItsPageShowsTheThumbnailUntilItArrives) {
  server.setDelayMs("photo.jpg", 300);
  auto viewer = open("photo.jpg");
  EXPECT_FALSE(start->isCached);
  EXPECT_FALSE(viewer->collectionView->isHidden());
  EXPECT_TRUE(movingViewsIn(viewer->view()).empty());
  harness.advance(0.3);
  auto cell = viewer->getCurrentCell();
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->thumbImageView, nullptr);
  EXPECT_FALSE(cell->thumbImageView->isHidden());
  EXPECT_TRUE(cell->imagePlayerScrollView->isHidden());
  // The placeholder keeps the thumbnail's 80 x 60 size and is centred on the page, at (120, 254).
  EXPECT_EQ(cell->thumbImageView->frame(), (CGRect{{(320 - 80) / 2.0, (568 - 60) / 2.0}, {80, 60}}));
  EXPECT_EQ(cell->thumbImageView->image(), thumbnail->image());

  // The arrival of the picture sets isCached on the shared object. The placeholder then moves to
  // the resting frame, and 0.26 seconds later the zoomable page has taken its place.
  waitFor([&] { return start->isCached; });
  EXPECT_EQ(cell->thumbImageView->frame(),
            PicViewController::getBigImageLastFrameWithImage(cell->thumbImageView->image()));
  harness.advance(0.26);
  EXPECT_FALSE(cell->imagePlayerScrollView->isHidden());
  EXPECT_TRUE(cell->thumbImageView->isHidden());
}

// The one start object belongs to page 0 and the viewer is on page 1, so there is no view to
// shrink into. The pages stay visible and the whole viewer fades.
TEST_F(PicViewerTransitionTest, ClosingWithoutAStartViewForThePageOnlyFades) {
  auto viewer = PicViewerFun::watchPictureWithTitle("", {server.url("red.png"), server.url("photo.jpg")}, 1, false,
                                                    foundation::Value(), {start}, true, delegate->root());
  harness.advance(0.5);
  waitFor([&] { return viewer->getCurrentCell() && viewer->getCurrentCell()->actView->isHidden(); });
  auto container = viewer->view()->superview();
  viewer->handleWhenGoBack();
  EXPECT_FALSE(viewer->collectionView->isHidden());
  EXPECT_TRUE(movingViewsIn(container).empty());
  harness.advance(0.31);
  EXPECT_EQ(delegate->root()->presentedViewController(), nullptr);
}

}  // namespace
