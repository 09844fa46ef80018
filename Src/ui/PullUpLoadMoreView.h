#pragma once
// The load-more footer of a server list. It sits right below the list's
// content and follows its end as rows are added; a release pulled more than
// kPullThreshold past the end (or, in preload mode, the visible bottom coming
// within kPreloadDistance of the end) starts loading: the list is held open
// by kPullThreshold and, once the inset animation has ended, the owner's
// action receives the paging cursor (the "last_id" of the latest page).
//
// The footer knows no server. The owner reports the first page with
// handleHasNextPage and every next page with
// hasGetOverAndRestoreIsSuccess: a failed page keeps the cursor, so the next
// pull asks for the same page again; a page without a next one hides the
// footer for good (until a new first page is reported).
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "Src/ui/PullStateView.h"

class PullUpLoadMoreView : public PullStateView {
 public:
  using Action = std::function<void(const std::string& lastItemId)>;

  // Pull distance past the end of the content that makes the footer ready;
  // also how far the list is held open below its end while loading.
  static constexpr double kPullThreshold = 35;
  // Preload mode starts loading when the visible bottom is this close to the end.
  static constexpr double kPreloadDistance = 200;
  static constexpr const char* kNibName = "PullUpLoadMoreView";
  static constexpr const char* kPictureName = "public_icon_loadmore.png";
  static constexpr const char* kNormalText = "上拉加载更多";
  static constexpr const char* kReadyText = "可以松开了";
  static constexpr const char* kLoadingText = "努力加载中";

  // initWithParentView:andIsNeedPreLoad:andActionHandler:
  static std::shared_ptr<PullUpLoadMoreView> initWithParentView(const std::shared_ptr<uikit::UIScrollView>& parent,
                                                                bool isNeedPreLoad, Action action);
  PullUpLoadMoreView();

  void setUp();
  // The owner's report of the first page.
  void handleHasNextPage(bool hasNext, const std::string& lastItemId);
  // The owner's report that a next-page request has finished.
  void hasGetOverAndRestoreIsSuccess(bool success, bool hasNext, const std::string& lastItemId);
  // YES hides the footer; NO shows it only while a next page exists.
  void handleToHidden(bool hidden);
  void handleStateStartLoad() override;

  void observeValueForKeyPath(const std::string& keyPath, const void* object, const foundation::Value& change,
                              void* context) override;

  Action pullUpToLoadMoreActionSelector;
  std::string lastItemId;
  bool isNeedPreLoad = false;
  bool isWorking = false;
  int numbersOfHasLoadPage = 0;

 private:
  void followContentEnd(const uikit::UIScrollView& parent);
};
