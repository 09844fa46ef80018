/*
 * Turns a downward pull at a list's top into a run of the owner's action. The observer callback
 * feeds followPull, a release while ready leads to handleStateStartLoad, and hasGetOverAndRestore,
 * called by the owner or the time-out, closes the header again.
 */
#include "Src/ui/PullRefreshView.h"

#include "Src/ui/UIViewTarenSize.h"

PullRefreshView::PullRefreshView()
    : PullStateView({"contentOffset", "pan.state"}, {kNormalText, kReadyText, kLoadingText, true}) {}

PullRefreshView::~PullRefreshView() = default;

std::shared_ptr<PullRefreshView> PullRefreshView::initWithParentView(
    const std::shared_ptr<uikit::UIScrollView>& parent, Action action) {
  auto view = std::make_shared<PullRefreshView>();
  view->setParentView(parent);
  view->pullToRefreshActionSelector = std::move(action);
  view->setUp();
  return view;
}

void PullRefreshView::setUp() {
  auto parent = parentView();
  if (!parent) return;
  loadNib(*this);
  // Taken before any loading inset is added; the pull threshold and the later restores count from
  // this value.
  parentViewDefaultEdgeInsets = parent->contentInset();
  adoptContent();
  // Needs the size that adoptContent sets: at height 50, a centre of -25 puts the lower edge at 0.
  setCenter({0, -kCenterAboveContent});
  TarenSize::topAdd(*this, -parentViewDefaultEdgeInsets.top);
  TarenSize::setLeft(*this, (TarenSize::width(*parent) - TarenSize::width(*this)) / 2);
  parent->addSubview(shared_from_this());
  parent->setAlwaysBounceVertical(true);
  handleToWork();
  handleStateNormalWithNeedToResetContentInset(false);
}

void PullRefreshView::handleToWork() { setHidden(false); }

void PullRefreshView::handleToNoWork() { setHidden(true); }

void PullRefreshView::observeValueForKeyPath(const std::string& keyPath, const void*, const foundation::Value&,
                                             void*) {
  auto parent = parentView();
  if (!parent || isHidden() || parent->contentOffset().y > 0) return;
  // With a default top inset of 64, an offset of -115 is ready while -114 is not.
  followPull(keyPath, *parent, parent->contentOffset().y < -(parentViewDefaultEdgeInsets.top + kPullThreshold));
}

void PullRefreshView::handleStateStartLoad() {
  uikit::UIEdgeInsets loading = parentViewDefaultEdgeInsets;
  loading.top += kPullThreshold;
  beginLoading(loading, whileAlive([this] {
                 if (pullToRefreshActionSelector) pullToRefreshActionSelector();
               }));
  timeout_.startOnce(kLoadingTimeoutSeconds, whileAlive([this](foundation::Timer&) { hasGetOverAndRestore(); }));
}

void PullRefreshView::hasGetOverAndRestore() {
  // Drops a second or late report, for instance one that comes after the time-out has closed the
  // header.
  if (state != kStateLoading) return;
  cancelTimeout();
  handleStateNormalWithNeedToResetContentInset(true);
  if (auto parent = parentView()) parent->setContentOffset({0, -parentViewDefaultEdgeInsets.top}, true);
}

void PullRefreshView::cancelTimeout() { timeout_.stop(); }
