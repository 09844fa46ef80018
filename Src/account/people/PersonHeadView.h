#pragma once
// PersonHeadView: a person's circular head picture with a small badge
// picture in its lower right corner. A tap runs the tap block; without a
// block the view takes no touches, so a tap reaches the view below.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>

#include "Src/core/data/UserObj.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

class PersonHeadView : public uikit::UIView {
 public:
  using TapBlock = std::function<void()>;

  // The badge is at most this wide and high, and a third of the view.
  static constexpr double kBadgeMaxSide = 25;
  static constexpr double kBadgeRightInset = 5;
  // Views this wide or narrower show no badge.
  static constexpr double kNoBadgeMaxWidth = 43;
  // Grey of the empty head picture, per channel.
  static constexpr double kEmptyGrey = 230.0 / 255.0;

  // initWithFrame: and initWithCoder: both end in this set-up.
  explicit PersonHeadView(const uikit::CGRect& frame = {});

  void setUpWithUserObj(const std::shared_ptr<UserObj>& user, TapBlock tapBlock);
  // A tap opens the user card for the user's uid.
  void setUpWithUserObjAndTapToGoToPersonPage(const std::shared_ptr<UserObj>& user);
  void setTapBlock(TapBlock block);
  void layoutSubviews() override;

  std::shared_ptr<uikit::UIImageView> headImageView;
  std::shared_ptr<uikit::UIImageView> superscriptImageView;
  std::shared_ptr<UserObj> myObj;
  TapBlock tapBlock;

 private:
  void placeHeadImage();
  void placeBadge();

  std::shared_ptr<uikit::UITapGestureRecognizer> tap_;
};
