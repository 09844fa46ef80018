/*
 * Shows a round picture with a corner badge and accepts touches only while a tap block is set. The
 * constructor builds the subviews and the recogniser once; later set-up calls swap the pictures
 * and the block, and each layout pass places both pictures again from the current bounds.
 */
#include "Src/account/people/PersonHeadView.h"

#include <algorithm>

#include "Src/account/people/PeopleCommon.h"

PersonHeadView::PersonHeadView(const uikit::CGRect& frame)
    : uikit::UIView(frame),
      headImageView(std::make_shared<uikit::UIImageView>()),
      superscriptImageView(std::make_shared<uikit::UIImageView>()) {
  setBackgroundColor(uikit::UIColor::clearColor());

  headImageView->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  headImageView->setClipsToBounds(true);
  headImageView->setBackgroundColor(uikit::UIColor::colorWithWhite(kEmptyGrey, 1));
  addSubview(headImageView);
  placeHeadImage();

  // The badge keeps the side it gets here; layout only moves it.
  const double side = std::min(frame.size.width / 3, kBadgeMaxSide);
  // A view 60 wide gets a badge of 20 and one 90 wide gets 25. The default empty frame gives 0, so
  // the badge needs the real size at construction.
  superscriptImageView->setFrame(uikit::CGRectMake(0, 0, side, side));
  superscriptImageView->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  superscriptImageView->setClipsToBounds(true);
  addSubview(superscriptImageView);
  placeBadge();

  tap_ = std::make_shared<uikit::UITapGestureRecognizer>(whileAlive([this](uikit::UIGestureRecognizer&) {
    if (tapBlock) tapBlock();
  }));
  addGestureRecognizer(tap_);
  setUserInteractionEnabled(false);
}

void PersonHeadView::placeHeadImage() {
  headImageView->setFrame(bounds());
  headImageView->layer()->setCornerRadius(bounds().size.height / 2);
}

void PersonHeadView::placeBadge() {
  uikit::CGRect badge = superscriptImageView->frame();
  badge.origin.x = bounds().size.width - kBadgeRightInset - badge.size.width;
  badge.origin.y = bounds().size.height - badge.size.height;
  superscriptImageView->setFrame(badge);
}

void PersonHeadView::layoutSubviews() {
  placeHeadImage();
  placeBadge();
}

void PersonHeadView::setUpWithUserObj(const std::shared_ptr<UserObj>& user, TapBlock block) {
  myObj = user;
  travel::people::setPicture(headImageView, user ? user->head_pic : std::string());
  // The test is strict: a view 44 wide shows the badge, one 43 wide clears it. Clearing also
  // removes the badge of a previous user.
  if (bounds().size.width > kNoBadgeMaxWidth && user) {
    travel::people::setPicture(superscriptImageView, user->superscript);
  } else {
    superscriptImageView->setImage(nullptr);
  }
  setTapBlock(std::move(block));
}

void PersonHeadView::setUpWithUserObjAndTapToGoToPersonPage(const std::shared_ptr<UserObj>& user) {
  // The block holds a copy of the uid, so later changes to the user object do not alter whose card
  // opens.
  const std::string uid = user ? user->uid : std::string();
  setUpWithUserObj(user, [uid] { travel::people::showPersonCard(uid); });
}

void PersonHeadView::setTapBlock(TapBlock block) {
  tapBlock = std::move(block);
  // Tests the member, because the parameter has already been moved from.
  setUserInteractionEnabled(static_cast<bool>(tapBlock));
}
