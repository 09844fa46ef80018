#pragma once
// VQCursorResult: one page of a REST list (chat rooms or public groups) in
// the order of the reply, with the cursor of the next page (empty when the
// server gave none).
//
// Thread safety: a value; not shared between threads.

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/VQBaseObject.h"

namespace velquo {

class VQCursorResult : public VQBaseObject {
 public:
  VQCursorResult() = default;
  VQCursorResult(std::vector<std::shared_ptr<VQBaseObject>> result, std::string cursor)
      : mResult(std::move(result)), mCursor(std::move(cursor)) {}

  const std::vector<std::shared_ptr<VQBaseObject>>& result() const { return mResult; }
  const std::string& cursor() const { return mCursor; }

 private:
  std::vector<std::shared_ptr<VQBaseObject>> mResult;
  std::string mCursor;
};

}  // namespace velquo
