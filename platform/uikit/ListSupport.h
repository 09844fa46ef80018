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

namespace uikit {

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

}  // namespace uikit
