/*
 * Cuts one page out of a list, treating the cursor as the count of items already delivered.
 */
#include "tests/peers/appserver/ListPaging.h"

#include <algorithm>
#include <exception>
#include <string>

namespace peers {
namespace {

using foundation::Value;

// The whole text as a number of at least `least`; false when it is none.
bool parsedCount(const std::string& text, long least, long& out) {
  // `out` is written on success only, so a failed parse leaves the caller's value as it was.
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    if (used != text.size() || value < least) return false;
    out = value;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

AppReply pageOf(const Value& list, const AppRequest& request, Value payload, long defaultLimit) {
  const long total = static_cast<long>(list.arrayValue().size());
  long start = 0;
  const std::string cursor = request.param("last_id");
  // A cursor equal to the total is accepted and gives an empty last page; one beyond it is
  // refused.
  if (!cursor.empty() && (!parsedCount(cursor, 0, start) || start > total)) {
    return AppReply::envelope(0, kBadCursorMessage);
  }
  long limit = defaultLimit;
  if (!parsedCount(request.param("limit"), 1, limit)) limit = defaultLimit;
  // With 45 items, cursor "40" and limit 20, the end is 45: five items, "last_id" "45" and
  // "have_next" 0.
  const long end = std::min(total, start + limit);
  Value items = Value::makeArray();
  for (long i = start; i < end; ++i) items.addObject(list.arrayValue()[static_cast<std::size_t>(i)]);
  payload.setObject(items, "list");
  payload.setObject(std::to_string(end), "last_id");
  payload.setObject(end < total ? 1 : 0, "have_next");
  return AppReply::envelope(1, "", payload);
}

}  // namespace peers
