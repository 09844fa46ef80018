#pragma once
// What the list screens of the home and of the rooms share: their server
// pages (the first with "last_id" "0", the next ones with the load-more
// footer's cursor), sent for the screen so that its going back cancels
// them; the footer made with the first page; the delayed leave after a
// failed opening load; the empty notice; a root view that keeps its list
// as large as itself; and a top bar with a back button and a title.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/data/LiveObj.h"
#include "Src/ui/BaseViewController.h"
#include "Src/ui/CommonEmptyView.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

namespace travel::lists {

inline constexpr double kFailedFirstPageLeaveDelay = 0.7;
inline constexpr const char* kEmptyText = "这里空荡荡的";
inline constexpr const char* kFirstPageId = "0";

// "last_id" and "limit" of a page.
foundation::Value pageParameters(const std::string& lastId, std::int32_t limit);

// (reply, accepted); runs only while the screen is alive.
using PageBlock = std::function<void(const foundation::Value& reply, bool success)>;
// Sends module/action for `screen` with the switches (wait view as asked,
// no message on success, the error shown, a call back without network).
void requestPage(BaseViewController& screen, const std::string& module, const std::string& action,
                 const foundation::Value& params, bool isNeedWaitView, PageBlock block);

// Tells the screen's load-more footer of a first page, making the footer on
// `list` (without preloading, running `loadMore`) the first time.
void reportFirstPage(BaseViewController& screen, const std::shared_ptr<uikit::UIScrollView>& list,
                     const foundation::Value& reply, std::function<void(const std::string& lastId)> loadMore);
// Tells the footer how a next page ended; a failure keeps its cursor.
void reportNextPage(BaseViewController& screen, const foundation::Value& reply, bool success);

// Leaves the screen kFailedFirstPageLeaveDelay later (cancelling its
// requests), only while it is still the top of its navigation stack.
void leaveAfterFailedFirstPage(BaseViewController& screen);

// The empty notice across the screen below the top bar, hidden, behind
// every other view.
std::shared_ptr<CommonEmptyView> addEmptyView(uikit::UIView& screenView);

// A screen's root view that keeps `list` as large as itself, since the
// home sizes its columns' views after making them.
class ListRootView : public uikit::UIView {
 public:
  using uikit::UIView::UIView;
  void layoutSubviews() override;
  std::weak_ptr<uikit::UIView> list;
};

// The top bar's content: a back button running `goBack` and a centred title.
struct TopBarContent {
  uikit::UIViewPtr view;
  std::shared_ptr<uikit::UIButton> backBtn;
  std::shared_ptr<uikit::UILabel> titleLabel;
};
TopBarContent makeTopBarContent(const std::string& title, std::function<void()> goBack);

// The grids of live cards: the card cell of a row, and the tap that opens
// the row's live (rows past the end show an empty card and open nothing).
using LiveRows = std::vector<std::shared_ptr<LiveObj>>;
uikit::UICollectionViewCellPtr liveCardCell(uikit::UICollectionView& grid, const uikit::NSIndexPath& path,
                                            const LiveRows& rows);
void openLiveOfRow(const uikit::NSIndexPath& path, const LiveRows& rows);

}  // namespace travel::lists
