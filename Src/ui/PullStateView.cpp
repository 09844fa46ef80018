/*
 * Runs the pull cycle shared by both pull views: observe a list, switch the look with the state,
 * and widen the list's insets while loading. Subclasses pass key paths and texts, attach with
 * setParentView, load the nib content and call followPull from their observer. followPull moves
 * between normal and ready during a drag, and on release calls the subclass's
 * handleStateStartLoad, which goes on to beginLoading.
 */
#include "Src/ui/PullStateView.h"

#include "Src/ui/UIViewTarenSize.h"

namespace {

// Layout of the nib content: picture and spinner left of the centred label.
constexpr double kPictureSide = 20;
constexpr double kPictureLeft = 90;
constexpr double kLabelFontSize = 13;

}  // namespace

PullStateView::~PullStateView() { detach(); }

void PullStateView::setParentView(const std::shared_ptr<uikit::UIScrollView>& view) {
  // Detaching first keeps the same list from being observed twice when it is set again.
  detach();
  parentView_ = view;
  if (!view) return;
  // Needs a shared_ptr that already owns the view, so this cannot run from a constructor.
  auto observer = std::dynamic_pointer_cast<uikit::NSKeyValueObserver>(shared_from_this());
  for (const auto& keyPath : keyPaths_) view->addObserver(observer, keyPath, uikit::NSKeyValueObservingOptionNew, nullptr);
}

void PullStateView::detach() {
  auto old = parentView_.lock();
  parentView_.reset();
  // A list already destroyed has no registration left to remove.
  if (!old) return;
  for (const auto& keyPath : keyPaths_) old->removeObserver(this, keyPath, nullptr);
}

std::vector<uikit::UIViewPtr> PullStateView::buildNibContent(const std::string& picture) {
  using uikit::CGRectMake;
  customView = std::make_shared<uikit::UIView>(CGRectMake(0, 0, kContentWidth, kContentHeight));
  customView->setBackgroundColor(uikit::UIColor::clearColor());
  loadingImageView = std::make_shared<uikit::UIImageView>(uikit::UIImage::imageNamed(picture));
  loadingImageView->setFrame(
      CGRectMake(kPictureLeft, (kContentHeight - kPictureSide) / 2, kPictureSide, kPictureSide));
  loadingActView = std::make_shared<uikit::UIActivityIndicatorView>(uikit::UIActivityIndicatorViewStyle::Gray);
  // Spinner and picture share the centre (100, 25), so the loading look hides the picture while
  // the spinner turns.
  loadingActView->setCenter(loadingImageView->center());
  loadingLabel = std::make_shared<uikit::UILabel>(CGRectMake(0, 0, kContentWidth, kContentHeight));
  loadingLabel->setFont(uikit::UIFont::systemFontOfSize(kLabelFontSize));
  loadingLabel->setTextColor(uikit::UIColor::grayColor());
  loadingLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  customView->addSubview(loadingImageView);
  customView->addSubview(loadingActView);
  customView->addSubview(loadingLabel);
  return {customView};
}

void PullStateView::adoptContent() {
  if (!customView) return;
  TarenSize::setWidth(*this, TarenSize::width(*customView));
  TarenSize::setHeight(*this, TarenSize::height(*customView));
  addSubview(customView);
}

void PullStateView::applyLook(const Look& look) {
  // The outlets stay null when setUp found no list, yet a state may still be set.
  if (loadingLabel) loadingLabel->setText(look.text);
  if (loadingActView) {
    // The spinner turns whenever it shows.
    if (look.spinning) {
      loadingActView->startAnimating();
    } else {
      loadingActView->stopAnimating();
    }
    loadingActView->setHidden(!look.spinning);
  }
  if (loadingImageView && look.showPicture) loadingImageView->setHidden(!*look.showPicture);
}

void PullStateView::animateParentInsets(const uikit::UIEdgeInsets& insets, std::function<void()> completed) {
  auto parent = parentView();
  // Without a list `completed` does not run, so beginLoading then starts no action.
  if (!parent) return;
  std::weak_ptr<uikit::UIScrollView> weakParent = parent;
  uikit::UIView::animateWithDuration(
      kInsetAnimationSeconds, 0, kInsetAnimationOptions,
      [weakParent, insets] {
        if (auto p = weakParent.lock()) p->setContentInset(insets);
      },
      [completed = std::move(completed)](bool) {
        // Runs even when the animation was cut short, as the finished flag is ignored.
        if (completed) completed();
      });
}

void PullStateView::handleStateNormalWithNeedToResetContentInset(bool reset) {
  state = kStateNormal;
  applyLook({texts_.normal, false, true});
  if (reset) animateParentInsets(parentViewDefaultEdgeInsets, nullptr);
}

void PullStateView::handleStateReadyLoad() {
  state = kStateReady;
  applyLook({texts_.ready, false, texts_.readyShowsPicture});
}

void PullStateView::followPull(const std::string& keyPath, const uikit::UIScrollView& parent,
                               bool pulledPastThreshold) {
  // The offset changes the state only during a drag, so the bounce after a release cannot undo
  // ready. Pulling back under the threshold before letting go returns to normal, and the release
  // then starts nothing.
  if (keyPath == "contentOffset" && state != kStateLoading && parent.isDragging()) {
    if (pulledPastThreshold) {
      handleStateReadyLoad();
    } else {
      handleStateNormalWithNeedToResetContentInset(false);
    }
  } else if (keyPath == "pan.state" &&
             parent.panGestureRecognizer()->state() == uikit::UIGestureRecognizerState::Ended &&
             state == kStateReady) {
    handleStateStartLoad();
  }
}

void PullStateView::beginLoading(const uikit::UIEdgeInsets& loadingInsets, std::function<void()> action) {
  // Set before the insets move, because the offset changes they cause must find kStateLoading and
  // be ignored by followPull.
  state = kStateLoading;
  applyLook({texts_.loading, true, false});
  animateParentInsets(loadingInsets, std::move(action));
}
