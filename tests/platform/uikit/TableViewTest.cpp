/*
 * Drives a UITableView that sits in a plain superview, with no window, through a data source and
 * delegate whose answers the tests can change and whose calls they can inspect. A test edits the
 * row counts, titles or heights first and then calls the table, which reads them back through the
 * overridden methods. The expected numbers all come from one geometry: 100 rows of 44 points in a
 * view 440 high, so ten rows fill the view and the content is 4400 high. Cell reuse is checked by
 * object identity and by a count of the cells built.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/support/TestEnvironment.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UITableView.h"

namespace uikit {
namespace {

// Plays both data source and delegate. The fields are plain inputs and logs: a test must bring
// counts in line with an insert or delete before it tells the table, because the table asks here
// for the new totals.
struct Rows : UITableViewDataSource, UITableViewDelegate {
  std::vector<long> counts{100};
  std::map<NSIndexPath, double> heights;
  std::vector<std::string> headerTitles;
  std::vector<NSIndexPath> selected;
  std::vector<NSIndexPath> deselected;
  long created = 0;

  long numberOfSectionsInTableView(UITableView&) override { return static_cast<long>(counts.size()); }
  long tableViewNumberOfRowsInSection(UITableView&, long section) override { return counts[section]; }
  // Asks the reuse queue first and builds a cell only when that comes back empty, so created
  // counts real constructions. The label is rewritten on both paths, since a reused cell still
  // carries the text of its former row.
  UITableViewCellPtr tableViewCellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
      ++created;
    }
    cell->textLabel()->setText(std::to_string(path.section) + "." + std::to_string(path.row));
    return cell;
  }
  // headerTitles may be shorter than counts; a section past its end gets an empty title, for which
  // the table makes no header view.
  std::string tableViewTitleForHeaderInSection(UITableView&, long section) override {
    return section < static_cast<long>(headerTitles.size()) ? headerTitles[section] : "";
  }
  // A row without an entry in heights gets the automatic dimension, which the tests expect to come
  // out as 44 points.
  double tableViewHeightForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
    auto it = heights.find(path);
    return it == heights.end() ? UITableViewAutomaticDimension : it->second;
  }
  void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override { selected.push_back(path); }
  void tableViewDidDeselectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
    deselected.push_back(path);
  }
};

class TableViewTest : public testing::Test {
 protected:
  void SetUp() override {
    table->setDataSource(rows);
    table->setDelegate(rows);
    root->addSubview(table);
  }
  // Collects bare pointers for comparing identity, not order: two equal sets mean that the very
  // same cell objects are showing.
  std::set<UITableViewCell*> cellsOnScreen() {
    std::set<UITableViewCell*> cells;
    for (const auto& cell : table->visibleCells()) cells.insert(cell.get());
    return cells;
  }

  // Declared first, so it is constructed before the views and destroyed after them.
  supporttest::TestEnvironment env;
  std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 440));
  std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 440));
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableViewTest, ScrollingHandsTheSameCellObjectsBackForTheReusedIdentifier) {
  table->reloadData();
  EXPECT_EQ(table->contentSize(), CGSizeMake(320, 4400));
  const auto firstPage = cellsOnScreen();
  ASSERT_EQ(firstPage.size(), 10u);
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), NSIndexPath::indexPathForRow(0, 0));

  // Moves exactly one page, to rows 10 to 19. All ten old cells leave, so the new rows can be
  // served without building any; this holds only if the leaving cells are queued before new ones
  // are requested.
  table->setContentOffset({0, 440});
  EXPECT_EQ(cellsOnScreen(), firstPage);
  EXPECT_EQ(rows->created, 10);
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), NSIndexPath::indexPathForRow(10, 0));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 10})->textLabel()->text(), "0.10");
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);

  // Half a row more brings one more row in view; only then a new cell.
  table->setContentOffset({0, 462});
  // At 462 the view covers 462 to 902, that is from the middle of row 10 to the middle of row 20:
  // eleven rows, one more than the ten cells built so far.
  EXPECT_EQ(table->visibleCells().size(), 11u);
  EXPECT_EQ(rows->created, 11);
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("other"), nullptr);

  table->scrollToRowAtIndexPath({0, 50}, UITableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 50 * 44);
  // Centring row 99 would need 99 * 44 - (440 - 44) / 2 = 4158, which is past the last valid
  // offset of 3960.
  table->scrollToRowAtIndexPath({0, 99}, UITableViewScrollPosition::Middle, false);  // held at the end
  EXPECT_EQ(table->contentOffset().y, 4400 - 440);
}

TEST_F(TableViewTest, RegisteredClassesMakeCellsWhenNoneWaits) {
  int made = 0;
  // The factory receives the identifier it was registered under and must pass it to the cell,
  // which is checked through reuseIdentifier below.
  table->registerClass([&](const std::string& id) {
    ++made;
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, id);
  }, "person");
  auto cell = table->dequeueReusableCellWithIdentifierForIndexPath("person", {0, 3});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "person");
  // The cell comes back already placed for the requested path, without a reloadData before it.
  EXPECT_EQ(cell->frame(), CGRectMake(0, 3 * 44, 320, 44));
  EXPECT_EQ(made, 1);
}

TEST_F(TableViewTest, UpdatesMoveTheSelectionWithItsRowAndKeepTheOffset) {
  table->reloadData();
  table->setContentOffset({0, 100});
  table->selectRowAtIndexPath({0, 5}, false, UITableViewScrollPosition::None);
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 5})->isSelected());

  // The steps run in order on one table, so each starts from the rows and selection the previous
  // one left. Row 5 becomes 6 after the insert at 2 and 5 again after the delete at 0.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::optional<NSIndexPath> selection;
  };
  const std::vector<Step> steps = {
      {"insert above", [&] { rows->counts[0] = 101; table->insertRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimation::Fade); },
       NSIndexPath{0, 6}},
      {"delete above", [&] { rows->counts[0] = 100; table->deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Fade); },
       NSIndexPath{0, 5}},
      {"insert below", [&] { rows->counts[0] = 101; table->insertRowsAtIndexPaths({{0, 50}}, UITableViewRowAnimation::None); },
       NSIndexPath{0, 5}},
      {"reload another row", [&] { table->reloadRowsAtIndexPaths({{0, 4}}, UITableViewRowAnimation::None); },
       NSIndexPath{0, 5}},
      {"reload the selected row", [&] { table->reloadRowsAtIndexPaths({{0, 5}}, UITableViewRowAnimation::None); },
       std::nullopt},
      {"select, then reload all", [&] {
         table->selectRowAtIndexPath({0, 3}, false, UITableViewScrollPosition::None);
         table->reloadData();
       },
       std::nullopt},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(table->indexPathForSelectedRow(), step.selection) << step.what;
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, 100)) << step.what;
    for (const auto& path : table->indexPathsForVisibleRows()) {
      // Compares each visible cell with the expected selection. With nullopt no path is equal, so
      // a reused or reloaded cell that kept its selected look fails here.
      EXPECT_EQ(table->cellForRowAtIndexPath(path)->isSelected(), path == step.selection) << step.what;
    }
  }
  EXPECT_EQ(table->contentSize().height, 101 * 44);
}

TEST_F(TableViewTest, HeightsHeadersAndIndexPathsFollowTheDataSourceAndDelegate) {
  rows->counts = {2, 3};
  rows->headerTitles = {"", "Later"};
  rows->heights[{1, 0}] = 80;
  auto header = std::make_shared<UIView>(CGRectMake(0, 0, 10, 50));
  table->setTableHeaderView(header);
  table->reloadData();
  // Table header 50, rows 44 + 44, titled header 28, rows 80 + 44 + 44.
  EXPECT_EQ(table->contentSize().height, 50 + 88 + 28 + 168);
  // The header was made 10 wide: the table stretches it to its own 320 and keeps its height of 50.
  EXPECT_EQ(header->frame(), CGRectMake(0, 0, 320, 50));
  EXPECT_EQ(table->headerViewForSection(0), nullptr);
  ASSERT_NE(table->headerViewForSection(1), nullptr);
  EXPECT_EQ(table->headerViewForSection(1)->describedText(), "Later");
  // Section 0 has no header, so its rows run from 50 to 138. The titled header then takes 138 to
  // 166 and the row of height 80 takes 166 to 246, which puts y = 250 in row 1 of section 1.
  EXPECT_EQ(table->rectForHeaderInSection(1), CGRectMake(0, 138, 320, 28));
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), CGRectMake(0, 166, 320, 80));
  EXPECT_EQ(table->indexPathForRowAtPoint({5, 250}), (NSIndexPath{1, 1}));
  EXPECT_EQ(table->indexPathForRowAtPoint({5, 150}), std::nullopt);  // on the section header
  // The last row ends at 334, inside the view of 440, so it has a live cell to look up.
  auto cell = table->cellForRowAtIndexPath({1, 2});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(table->indexPathForCell(*cell), (NSIndexPath{1, 2}));
  EXPECT_EQ(table->numberOfRowsInSection(1), 3);

}

TEST_F(TableViewTest, TappingARowSelectsItAndTellsTheDelegate) {
  table->reloadData();
  ASSERT_TRUE(TouchDriver::tap(table->cellForRowAtIndexPath({0, 1})));
  EXPECT_EQ(rows->selected, (std::vector<NSIndexPath>{{0, 1}}));
  ASSERT_TRUE(TouchDriver::tap(table->cellForRowAtIndexPath({0, 4})));
  EXPECT_EQ(rows->selected.back(), (NSIndexPath{0, 4}));
  // Choosing a second row replaces the first, and the delegate hears of the row that lost its
  // selection as well.
  EXPECT_EQ(rows->deselected, (std::vector<NSIndexPath>{{0, 1}}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<NSIndexPath>{{0, 4}}));

  table->setAllowsSelection(false);
  TouchDriver::tap(table->cellForRowAtIndexPath({0, 2}));
  // Still the two earlier selections: the tap on row 2 added nothing to the log.
  EXPECT_EQ(rows->selected.size(), 2u);
}

}  // namespace
}  // namespace uikit
