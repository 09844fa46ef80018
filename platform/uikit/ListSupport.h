#pragma once
// What table and collection views share: the queue of cells waiting for
// reuse under their identifiers, and how index paths (selection, visible
// cells) move when rows are inserted or deleted.
//
// Thread safety: main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"

namespace uikit {

// The tap that selects a row or an item. It takes every tap in the list
// from the views around (TouchDriver.h); as it stands in for the phone's own
// touch handling of a list, which is no gesture, it keeps no other tap on
// the list itself from recognising the same tap.
class ListSelectionTap : public UITapGestureRecognizer {
 public:
  using UITapGestureRecognizer::UITapGestureRecognizer;
  bool canPreventGestureRecognizer(const UIGestureRecognizer&) const override { return false; }
};

// Cells off screen, kept by reuse identifier; registered factories make
// new ones when none waits.
template <class Cell>
class ReuseQueue {
 public:
  using Factory = std::function<std::shared_ptr<Cell>(const std::string& identifier)>;

  void registerFactory(const std::string& identifier, Factory factory) { factories_[identifier] = std::move(factory); }
  void enqueue(const std::shared_ptr<Cell>& cell) {
    if (cell && !cell->reuseIdentifier().empty()) waiting_[cell->reuseIdentifier()].push_back(cell);
  }
  // A waiting cell (prepared for reuse), a new one from the factory, or null.
  std::shared_ptr<Cell> dequeue(const std::string& identifier) {
    auto& queue = waiting_[identifier];
    if (!queue.empty()) {
      auto cell = queue.back();
      queue.pop_back();
      cell->prepareForReuse();
      return cell;
    }
    auto factory = factories_.find(identifier);
    return factory == factories_.end() ? nullptr : factory->second(identifier);
  }

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<Cell>>> waiting_;
};

// Where an index path goes after rows are inserted (the new rows' paths,
// in the data after the change) or deleted (the old rows' paths, in the
// data before it); nullopt for a deleted row.
class IndexPathShift {
 public:
  static NSIndexPath afterInsertion(NSIndexPath path, const std::vector<NSIndexPath>& inserted);
  static std::optional<NSIndexPath> afterDeletion(NSIndexPath path, const std::vector<NSIndexPath>& deleted);
  // Whole sections inserted or deleted (section numbers as above).
  static NSIndexPath afterSectionInsertion(NSIndexPath path, const std::set<long>& inserted);
  static std::optional<NSIndexPath> afterSectionDeletion(NSIndexPath path, const std::set<long>& deleted);

  // Applies a shift to every key of a map, dropping keys that go away.
  template <class T, class Shift>
  static std::map<NSIndexPath, T> moved(const std::map<NSIndexPath, T>& items, Shift shift,
                                        std::vector<T>* dropped = nullptr) {
    std::map<NSIndexPath, T> out;
    for (const auto& [path, item] : items) {
      const std::optional<NSIndexPath> to = shift(path);
      if (to) {
        out[*to] = item;
      } else if (dropped) {
        dropped->push_back(item);
      }
    }
    return out;
  }
  template <class Shift>
  static std::set<NSIndexPath> moved(const std::set<NSIndexPath>& paths, Shift shift) {
    std::set<NSIndexPath> out;
    for (const NSIndexPath& path : paths) {
      if (const std::optional<NSIndexPath> to = shift(path)) out.insert(*to);
    }
    return out;
  }
};

// The cells of a list on screen by index path, the selection, and the
// queue of cells waiting for reuse: what a table and a collection view
// keep alike. Cells on screen are subviews of the list.
template <class Cell>
class CellSet {
 public:
  using CellPtr = std::shared_ptr<Cell>;
  struct Calls {
    std::function<CellPtr(const NSIndexPath&)> make;
    std::function<CGRect(const NSIndexPath&)> frame;
    std::function<void(Cell&, const NSIndexPath&)> willDisplay;
    std::function<void(Cell&, const NSIndexPath&)> didEndDisplaying;
  };

  ReuseQueue<Cell>& reuse() { return reuse_; }
  const std::map<NSIndexPath, CellPtr>& visible() const { return visible_; }
  const std::set<NSIndexPath>& selection() const { return selected_; }

  // Puts cells on the paths in view (new ones from `make`) and hands the
  // others back for reuse.
  void show(UIView& list, const std::set<NSIndexPath>& inView, const Calls& calls) {
    for (auto it = visible_.begin(); it != visible_.end();) {
      if (inView.count(it->first)) {
        ++it;
        continue;
      }
      const auto [path, cell] = *it;
      it = visible_.erase(it);
      recycle(cell);
      if (calls.didEndDisplaying) calls.didEndDisplaying(*cell, path);
    }
    for (const NSIndexPath& path : inView) {
      auto found = visible_.find(path);
      if (found != visible_.end()) {
        found->second->setFrame(calls.frame(path));
        continue;
      }
      CellPtr cell = calls.make(path);
      if (!cell) continue;
      visible_[path] = cell;
      cell->setFrame(calls.frame(path));
      if (cell->superview().get() != &list) list.insertSubview(cell, 0);
      cell->setSelected(selected_.count(path) > 0);
      cell->layoutIfNeeded();
      if (calls.willDisplay) calls.willDisplay(*cell, path);
    }
  }
  // Every cell back for reuse and no selection (a full reload).
  void clear() {
    for (const auto& [path, cell] : visible_) recycle(cell);
    visible_.clear();
    selected_.clear();
  }
  // Moves cells and selection with their rows; cells of rows that go away
  // are handed back.
  template <class Shift>
  void move(Shift shift) {
    std::vector<CellPtr> dropped;
    visible_ = IndexPathShift::moved(visible_, shift, &dropped);
    for (const auto& cell : dropped) recycle(cell);
    selected_ = IndexPathShift::moved(selected_, shift);
  }
  CellPtr cellAt(const NSIndexPath& path) const {
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
  }
  std::optional<NSIndexPath> pathOf(const UIView& cell) const {
    for (const auto& [path, c] : visible_) {
      if (c.get() == &cell) return path;
    }
    return std::nullopt;
  }
  void select(const NSIndexPath& path) {
    selected_.insert(path);
    if (auto cell = cellAt(path)) cell->setSelected(true);
  }
  void deselect(const NSIndexPath& path) {
    selected_.erase(path);
    if (auto cell = cellAt(path)) cell->setSelected(false);
  }
  // Selects `path`; with `exclusive`, deselects the others first. Answers
  // the paths deselected.
  std::vector<NSIndexPath> select(const NSIndexPath& path, bool exclusive) {
    std::vector<NSIndexPath> dropped;
    if (exclusive) {
      for (const NSIndexPath& other : std::set<NSIndexPath>(selected_)) {
        if (other == path) continue;
        deselect(other);
        dropped.push_back(other);
      }
    }
    select(path);
    return dropped;
  }
  // A tap on a row or item: toggles it when several may be selected, else
  // makes it the one selected; `told` hears each change (path, selected).
  void selectByUser(const NSIndexPath& path, bool multiple,
                    const std::function<void(const NSIndexPath&, bool)>& told) {
    if (multiple && selected_.count(path)) {
      deselect(path);
      told(path, false);
      return;
    }
    for (const NSIndexPath& other : select(path, !multiple)) told(other, false);
    told(path, true);
  }

 private:
  void recycle(const CellPtr& cell) {
    cell->removeFromSuperview();
    reuse_.enqueue(cell);
  }

  ReuseQueue<Cell> reuse_;
  std::map<NSIndexPath, CellPtr> visible_;
  std::set<NSIndexPath> selected_;
};

}  // namespace uikit
