#pragma once
// A collection view: items of sections from a data source, placed by a
// layout (a flow layout or a custom one), with cells made by registered
// classes and reused by identifier. Only items in view have cells. Item
// updates read the new counts, prepare the layout again and move the
// selection and the cells on screen with their items; the offset stays.
// reloadData clears the selection. A tap on an item selects it and tells
// the delegate; programmatic selection tells no one. A drag comes to rest
// where the layout's target offset says (paging: on a page).
//
// Thread safety: main thread only.

#include <map>
#include <set>

#include "platform/uikit/ListSupport.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace uikit {

class UICollectionViewCell : public UIView {
 public:
  explicit UICollectionViewCell(const CGRect& frame = {});

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // Set by the collection view on cells its registered classes make.
  void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
  const UIViewPtr& contentView() const { return contentView_; }
  const UIViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(UIViewPtr view);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  virtual void prepareForReuse();
  void layoutSubviews() override;

 private:
  std::string reuseIdentifier_;
  UIViewPtr contentView_ = std::make_shared<UIView>();
  UIViewPtr backgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

using UICollectionViewCellPtr = std::shared_ptr<UICollectionViewCell>;

class UICollectionView;

class UICollectionViewDataSource {
 public:
  virtual ~UICollectionViewDataSource() = default;
  virtual long numberOfSectionsInCollectionView(UICollectionView&) { return 1; }
  virtual long collectionViewNumberOfItemsInSection(UICollectionView&, long section) = 0;
  virtual UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(UICollectionView&, const NSIndexPath&) = 0;
};

// Every method is optional.
class UICollectionViewDelegate : public UIScrollViewDelegate {
 public:
  virtual bool collectionViewShouldSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) { return true; }
  virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
  virtual void collectionViewDidDeselectItemAtIndexPath(UICollectionView&, const NSIndexPath&) {}
  virtual void collectionViewWillDisplayCellForItemAtIndexPath(UICollectionView&, UICollectionViewCell&, const NSIndexPath&) {}
  virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(UICollectionView&, UICollectionViewCell&, const NSIndexPath&) {}
};

// A flow layout's questions to the delegate; no answer keeps the layout's own.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
 public:
  virtual std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&, UICollectionViewLayout&,
                                                                           const NSIndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(UICollectionView&,
                                                                                 UICollectionViewLayout&, long) {
    return std::nullopt;
  }
  virtual std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView&,
                                                                                        UICollectionViewLayout&, long) {
    return std::nullopt;
  }
  virtual std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
      UICollectionView&, UICollectionViewLayout&, long) {
    return std::nullopt;
  }
};

enum UICollectionViewScrollPosition : unsigned {
  UICollectionViewScrollPositionNone = 0,
  UICollectionViewScrollPositionTop = 1 << 0,
  UICollectionViewScrollPositionCenteredVertically = 1 << 1,
  UICollectionViewScrollPositionBottom = 1 << 2,
  UICollectionViewScrollPositionLeft = 1 << 3,
  UICollectionViewScrollPositionCenteredHorizontally = 1 << 4,
  UICollectionViewScrollPositionRight = 1 << 5,
};

class UICollectionView : public UIScrollView {
 public:
  using CellFactory = ReuseQueue<UICollectionViewCell>::Factory;

  UICollectionView(const CGRect& frame, std::shared_ptr<UICollectionViewLayout> layout);
  ~UICollectionView() override;

  const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout, bool animated = false);
  std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) { dataSource_ = dataSource; }
  std::shared_ptr<UICollectionViewDelegate> delegate() const { return collectionDelegate_.lock(); }
  // The delegate also hears the scroll view's calls.
  void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

  // Cells.
  void registerClass(CellFactory factory, const std::string& identifier);
  // A cell waiting under the identifier or a new one of the registered
  // class; null for an identifier never registered.
  UICollectionViewCellPtr dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                 const NSIndexPath& indexPath);
  UICollectionViewCellPtr cellForItemAtIndexPath(const NSIndexPath& indexPath);
  std::vector<UICollectionViewCellPtr> visibleCells();
  std::vector<NSIndexPath> indexPathsForVisibleItems();
  std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell& cell);
  std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint point);
  std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& path);

  // Data.
  void reloadData();
  long numberOfSections();
  long numberOfItemsInSection(long section);
  void insertItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
  void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
  void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
  void insertSections(const std::set<long>& sections);
  void deleteSections(const std::set<long>& sections);
  void reloadSections(const std::set<long>& sections);
  // Runs the updates at once; the completion follows on the main loop.
  void performBatchUpdates(const std::function<void()>& updates, const std::function<void(bool)>& completion);
  void scrollToItemAtIndexPath(const NSIndexPath& indexPath, unsigned position, bool animated);

  // Selection.
  std::vector<NSIndexPath> indexPathsForSelectedItems() const;
  void selectItemAtIndexPath(const NSIndexPath& indexPath, bool animated, unsigned position);
  void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override { layoutCells(); }
  void didChangeSize() override;
  CGPoint restingOffset(CGPoint proposed, CGPoint velocity) const override;

 private:
  friend class UICollectionViewLayout;

  void ensureData();
  void readCounts();
  void prepare();
  void layoutCells();
  template <class Shift>
  void moveItems(Shift shift);
  void handleItemTap(UIGestureRecognizer& tap);
  bool validIndexPath(const NSIndexPath& path) const;

  std::shared_ptr<UICollectionViewLayout> layout_;
  std::weak_ptr<UICollectionViewDataSource> dataSource_;
  std::weak_ptr<UICollectionViewDelegate> collectionDelegate_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;

  bool loaded_ = false;
  bool layoutValid_ = false;
  bool laying_ = false;
  std::vector<long> counts_;
  CellSet<UICollectionViewCell> cells_;
  std::shared_ptr<UITapGestureRecognizer> tap_;
};

}  // namespace uikit
