#pragma once
// What the list screens of the home and of the rooms share besides their
// paging (PagedList): the empty notice; a root view that keeps its list as
// large as itself; and a top bar with a back button and a title.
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

inline constexpr const char* kEmptyText = "这里空荡荡的";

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
// For as long as `screen` lives, drops from `rows` the card of each live a
// room finds over (LiveObj::kEndedNotification), then runs `dropped`.
void dropEndedLives(BaseViewController& screen, LiveRows& rows, std::function<void()> dropped);

}  // namespace travel::lists
