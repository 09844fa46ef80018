#pragma once
// A table view: sections of rows from a data source, sized by its delegate
// (or rowHeight), with section headers and footers, a table header and
// footer view, and cells reused by identifier. Only rows in view have
// cells; scrolling hands cells that leave the view back to the reuse queue,
// from which the data source takes them again.
//
// Data is read at reloadData (or at the first layout); row insertions,
// deletions and reloads read the new counts and move the selection and the
// cells on screen with their rows; the content offset stays where it is.
// reloadData clears the selection, as on the phone. A tap on a row selects
// it and tells the delegate; programmatic selection tells no one.
//
// Thread safety: main thread only.

#include <map>
#include <set>

#include "platform/uikit/ListSupport.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace uikit {

class UITableView;

// A delegate's height answer meaning "use the table's own".
inline constexpr double UITableViewAutomaticDimension = -1;

enum class UITableViewStyle { Plain = 0, Grouped = 1 };
enum class UITableViewRowAnimation { Fade = 0, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class UITableViewScrollPosition { None = 0, Top, Middle, Bottom };
enum class UITableViewCellSeparatorStyle { None = 0, SingleLine = 1 };

class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;
  virtual long numberOfSectionsInTableView(UITableView&) { return 1; }
  virtual long tableViewNumberOfRowsInSection(UITableView&, long section) = 0;
  virtual UITableViewCellPtr tableViewCellForRowAtIndexPath(UITableView&, const NSIndexPath&) = 0;
  virtual std::string tableViewTitleForHeaderInSection(UITableView&, long) { return {}; }
  virtual std::string tableViewTitleForFooterInSection(UITableView&, long) { return {}; }
};

// Every method is optional.
class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  virtual double tableViewHeightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return UITableViewAutomaticDimension;
  }
  virtual double tableViewHeightForHeaderInSection(UITableView&, long) { return UITableViewAutomaticDimension; }
  virtual double tableViewHeightForFooterInSection(UITableView&, long) { return UITableViewAutomaticDimension; }
  virtual UIViewPtr tableViewViewForHeaderInSection(UITableView&, long) { return nullptr; }
  virtual UIViewPtr tableViewViewForFooterInSection(UITableView&, long) { return nullptr; }
  virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView&, UITableViewCell&, const NSIndexPath&) {}
  virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(UITableView&, UITableViewCell&, const NSIndexPath&) {}
  virtual void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath&) {}
  virtual void tableViewDidDeselectRowAtIndexPath(UITableView&, const NSIndexPath&) {}
};

class UITableView : public UIScrollView {
 public:
  static constexpr double kDefaultSectionHeaderHeight = 28;
  static constexpr double kDefaultSectionFooterHeight = 28;

  explicit UITableView(const CGRect& frame = {}, UITableViewStyle style = UITableViewStyle::Plain);

  UITableViewStyle style() const { return style_; }
  std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) { dataSource_ = dataSource; }
  std::shared_ptr<UITableViewDelegate> delegate() const { return tableDelegate_.lock(); }
  // The delegate also hears the scroll view's calls.
  void setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
  const UIViewPtr& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(UIViewPtr view);
  const UIViewPtr& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(UIViewPtr view);
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const UIEdgeInsets& inset) { separatorInset_ = inset; }
  UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(UITableViewCellSeparatorStyle style) { separatorStyle_ = style; }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

  // Cells.
  void registerClass(ReuseQueue<UITableViewCell>::Factory factory, const std::string& identifier);
  // A cell waiting under the identifier, a registered one made new, or null.
  UITableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& identifier);
  UITableViewCellPtr dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                   const NSIndexPath& indexPath);
  // The cell on screen for a row, or null.
  UITableViewCellPtr cellForRowAtIndexPath(const NSIndexPath& indexPath);
  std::vector<UITableViewCellPtr> visibleCells();
  std::vector<NSIndexPath> indexPathsForVisibleRows();
  std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell);
  std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
  UIViewPtr headerViewForSection(long section);
  UIViewPtr footerViewForSection(long section);

  // Data.
  void reloadData();
  long numberOfSections();
  long numberOfRowsInSection(long section);
  void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
  void insertSections(const std::set<long>& sections, UITableViewRowAnimation animation);
  void deleteSections(const std::set<long>& sections, UITableViewRowAnimation animation);
  void reloadSections(const std::set<long>& sections, UITableViewRowAnimation animation);
  // Updates between these apply as they come.
  void beginUpdates() {}
  void endUpdates();

  // Geometry, in content coordinates.
  CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
  CGRect rectForHeaderInSection(long section);
  CGRect rectForFooterInSection(long section);
  CGRect rectForSection(long section);
  void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);

  // Selection.
  std::optional<NSIndexPath> indexPathForSelectedRow() const;
  std::vector<NSIndexPath> indexPathsForSelectedRows() const;
  void selectRowAtIndexPath(const NSIndexPath& indexPath, bool animated, UITableViewScrollPosition position);
  void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
  // The tap that selects rows. It takes every tap in the table (TouchDriver.h)
  // unless a delegate given to it refuses a touch: a table whose rows select
  // only from a part of them leaves the taps elsewhere to the views around.
  const std::shared_ptr<UITapGestureRecognizer>& rowSelectionTap() const { return tap_; }

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override { layoutCells(); }
  void didChangeSize() override;

 private:
  struct Section {
    double headerTop = 0;
    double headerHeight = 0;
    std::vector<double> rowTops;
    std::vector<double> rowHeights;
    double footerTop = 0;
    double footerHeight = 0;
    UIViewPtr header;
    UIViewPtr footer;
  };

  void ensureData();
  // Reads counts and heights from the data source and delegate.
  void measure();
  Section measureSection(long section, double& y);
  UIViewPtr supplementaryView(long section, bool header, double height);
  // Puts cells on the rows in view and hands the others back for reuse.
  void layoutCells();
  void placeSupplementaryViews();
  // Applies a move of rows to the cells on screen and the selection.
  template <class Shift>
  void moveRows(Shift shift);
  void handleRowTap(UIGestureRecognizer& tap);
  bool validIndexPath(const NSIndexPath& path) const;

  UITableViewStyle style_;
  std::weak_ptr<UITableViewDataSource> dataSource_;
  std::weak_ptr<UITableViewDelegate> tableDelegate_;
  double rowHeight_ = UITableViewCell::kDefaultHeight;
  double sectionHeaderHeight_ = kDefaultSectionHeaderHeight;
  double sectionFooterHeight_ = kDefaultSectionFooterHeight;
  UIViewPtr tableHeaderView_;
  UIViewPtr tableFooterView_;
  UIEdgeInsets separatorInset_{0, 15, 0, 0};
  UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::SingleLine;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;

  bool loaded_ = false;
  bool laying_ = false;
  std::vector<Section> sections_;
  CellSet<UITableViewCell> cells_;
  std::shared_ptr<UITapGestureRecognizer> tap_;
};

}  // namespace uikit
