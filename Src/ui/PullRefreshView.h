#pragma once
// The pull-to-refresh header of a list. It sits above the list's content,
// watches the list's offset and pan state, and on a release pulled more than
// kPullThreshold past the top holds the list open by that much, shows the
// spinner and, once the inset animation has ended, runs the owner's action.
// The owner reports the end of the refresh with hasGetOverAndRestore; if no
// report comes within kLoadingTimeoutSeconds (the platform's default request
// time-out, after which the owner's request has failed anyway) the header
// closes by itself, so it never spins for good.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>

#include "Src/ui/PullStateView.h"
#include "Src/ui/Ticker.h"
#include "platform/foundation/Timer.h"

class PullRefreshView : public PullStateView {
 public:
  using Action = std::function<void()>;

  // Pull distance beyond the default top inset that makes the header ready;
  // also how far the list is held open while loading.
  static constexpr double kPullThreshold = 50;
  // The header's centre sits this far above the content's top edge.
  static constexpr double kCenterAboveContent = 25;
  static constexpr double kLoadingTimeoutSeconds = 60;
  static constexpr const char* kNibName = "PullRefreshView";
  static constexpr const char* kPictureName = "public_icon_renovate.png";
  static constexpr const char* kNormalText = "下拉更新";
  static constexpr const char* kReadyText = "松开更新";
  static constexpr const char* kLoadingText = "更新中...";

  // initWithParentView:andActionHandler:
  static std::shared_ptr<PullRefreshView> initWithParentView(const std::shared_ptr<uikit::UIScrollView>& parent,
                                                             Action action);
  ~PullRefreshView() override;

  void setUp();
  void handleToWork();
  void handleToNoWork();
  void handleStateStartLoad() override;
  // The owner's report that the refresh has finished, with or without success.
  void hasGetOverAndRestore();

  void observeValueForKeyPath(const std::string& keyPath, const void* object, const foundation::Value& change,
                              void* context) override;

  Action pullToRefreshActionSelector;

  PullRefreshView();

 private:
  void cancelTimeout();

  travel::Ticker timeout_;
};
