/*
 * Keeps a footer at the end of a list and asks the owner for further pages. setUp leaves it
 * hidden, and a hidden footer ignores the list, so handleHasNextPage must report a first page
 * before anything loads. From then on a pull or, in preload mode, plain scrolling starts loading,
 * and hasGetOverAndRestoreIsSuccess ends it and moves lastItemId on.
 */
#include "Src/ui/PullUpLoadMoreView.h"

#include "Src/ui/UIScrollViewDovrel.h"
#include "Src/ui/UIViewTarenSize.h"

PullUpLoadMoreView::PullUpLoadMoreView()
    : PullStateView({"contentOffset", "pan.state", "contentSize"},
                    {kNormalText, kReadyText, kLoadingText, std::nullopt}) {}

std::shared_ptr<PullUpLoadMoreView> PullUpLoadMoreView::initWithParentView(
    const std::shared_ptr<uikit::UIScrollView>& parent, bool isNeedPreLoad, Action action) {
  auto view = std::make_shared<PullUpLoadMoreView>();
  view->isNeedPreLoad = isNeedPreLoad;
  view->setParentView(parent);
  view->pullUpToLoadMoreActionSelector = std::move(action);
  view->setUp();
  return view;
}

void PullUpLoadMoreView::setUp() {
  setHidden(true);
  isWorking = false;
  auto parent = parentView();
  if (!parent) return;
  // Clears earlier nib content, so a repeated setUp does not stack a second copy.
  for (auto children = subviews(); const auto& child : children) child->removeFromSuperview();
  loadNib(*this);
  adoptContent();
  TarenSize::setLeft(*this, (TarenSize::width(*parent) - TarenSize::width(*this)) / 2);
  parent->addSubview(shared_from_this());
  parentViewDefaultEdgeInsets = parent->contentInset();
  parent->setAlwaysBounceVertical(true);
}

void PullUpLoadMoreView::handleHasNextPage(bool hasNext, const std::string& id) {
  numbersOfHasLoadPage = 1;
  lastItemId = id;
  if (auto parent = parentView()) TarenSize::setTop(*this, dovrel::contentHeight(*parent));
  handleStateNormalWithNeedToResetContentInset(false);
  setHidden(!hasNext);
  isWorking = hasNext;
}

void PullUpLoadMoreView::hasGetOverAndRestoreIsSuccess(bool success, bool hasNext, const std::string& id) {
  if (state != kStateLoading) return;
  // With cursor "20" and one page loaded, a success with a next page and id "40" gives "40" and 2
  // pages; a failure leaves both as they were. The insets close either way.
  if (success) {
    if (auto parent = parentView()) TarenSize::setTop(*this, dovrel::contentHeight(*parent));
    if (hasNext) {
      lastItemId = id;
    } else {
      setHidden(true);
      isWorking = false;
    }
    ++numbersOfHasLoadPage;
  }
  handleStateNormalWithNeedToResetContentInset(true);
}

// Hiding leaves isWorking alone, so a later call with false can bring the footer back.
void PullUpLoadMoreView::handleToHidden(bool hidden) {
  if (hidden) {
    setHidden(true);
  } else if (isWorking) {
    setHidden(false);
  }
}

void PullUpLoadMoreView::followContentEnd(const uikit::UIScrollView& parent) {
  if (TarenSize::top(*this) != dovrel::contentHeight(parent)) TarenSize::setTop(*this, dovrel::contentHeight(parent));
}

void PullUpLoadMoreView::observeValueForKeyPath(const std::string& keyPath, const void*, const foundation::Value&,
                                                void*) {
  auto parent = parentView();
  if (!parent || isHidden()) return;
  if (keyPath == "contentSize") followContentEnd(*parent);
  // How far the visible bottom lies below the end of the content.
  const float overshoot = static_cast<float>(parent->contentOffset().y + TarenSize::height(*parent) -
                                             dovrel::contentHeight(*parent));
  // At offset 500, height 480 and content 1000 the overshoot is -20, which is above -200, so
  // loading starts without a drag.
  if (isNeedPreLoad) {
    // Keeps one request at a time, as each scroll step would otherwise start another.
    if (state == kStateLoading) return;
    if (overshoot >= -kPreloadDistance) {
      handleStateStartLoad();
    } else {
      handleStateNormalWithNeedToResetContentInset(false);
    }
    return;
  }
  if (overshoot < 0) return;
  // During a drag, an overshoot from 0 to 35 means normal; 36 means ready.
  followPull(keyPath, *parent, overshoot > kPullThreshold);
}

void PullUpLoadMoreView::handleStateStartLoad() {
  uikit::UIEdgeInsets loading = parentViewDefaultEdgeInsets;
  loading.bottom += kPullThreshold;
  beginLoading(loading, whileAlive([this] {
                 // The cursor is read when the inset animation ends, not when loading begins.
                 if (pullUpToLoadMoreActionSelector) pullUpToLoadMoreActionSelector(lastItemId);
               }));
}
