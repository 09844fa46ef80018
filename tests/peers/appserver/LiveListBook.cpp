#include "tests/peers/appserver/LiveListBook.h"

#include <algorithm>
#include <exception>

namespace peers {
namespace {

using foundation::Value;

// The whole text as a number of at least `least`; false when it is none.
bool parsedCount(const std::string& text, long least, long& out) {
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

void LiveListBook::install(AppServer& server) {
  server.setHandler("Live", "getList", [this](const AppRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool hot = request.param("hot") == "1";
    Value extra = Value::makeDictionary();
    const std::string cursor = request.param("last_id");
    if (hot && (cursor.empty() || cursor == "0")) extra.setObject(carousel_, "scoll");
    return pageOf(hot ? hot_ : newest_, request, extra);
  });
  server.setHandler("Live", "focusList", [this](const AppRequest&) {
    std::lock_guard<std::mutex> lock(mutex_);
    return AppReply::envelope(1, "", Value::Dictionary{{"list", focus_}});
  });
  server.setHandler("Live", "watchUser", [this](const AppRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = viewers_.find(request.param("live_uid"));
    return pageOf(found == viewers_.end() ? Value::makeArray() : found->second, request, Value::makeDictionary());
  });
  server.setHandler("Index", "getSysmsg", [this](const AppRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    return pageOf(messages_, request, Value::makeDictionary());
  });
}

AppReply LiveListBook::pageOf(const Value& list, const AppRequest& request, Value payload) const {
  const long total = static_cast<long>(list.arrayValue().size());
  long start = 0;
  const std::string cursor = request.param("last_id");
  if (!cursor.empty() && (!parsedCount(cursor, 0, start) || start > total)) {
    return AppReply::envelope(0, kBadCursorMessage);
  }
  long limit = kDefaultLimit;
  if (!parsedCount(request.param("limit"), 1, limit)) limit = kDefaultLimit;
  const long end = std::min(total, start + limit);
  Value items = Value::makeArray();
  for (long i = start; i < end; ++i) items.addObject(list.arrayValue()[static_cast<std::size_t>(i)]);
  payload.setObject(items, "list");
  payload.setObject(std::to_string(end), "last_id");
  payload.setObject(end < total ? 1 : 0, "have_next");
  return AppReply::envelope(1, "", payload);
}

void LiveListBook::setHotLives(Value lives) {
  std::lock_guard<std::mutex> lock(mutex_);
  hot_ = std::move(lives);
}

void LiveListBook::setNewLives(Value lives) {
  std::lock_guard<std::mutex> lock(mutex_);
  newest_ = std::move(lives);
}

void LiveListBook::setCarousel(Value entries) {
  std::lock_guard<std::mutex> lock(mutex_);
  carousel_ = std::move(entries);
}

void LiveListBook::setFocusLives(Value lives) {
  std::lock_guard<std::mutex> lock(mutex_);
  focus_ = std::move(lives);
}

void LiveListBook::setViewers(const std::string& liveUid, Value viewers) {
  std::lock_guard<std::mutex> lock(mutex_);
  viewers_[liveUid] = std::move(viewers);
}

void LiveListBook::setSystemMessages(Value messages) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_ = std::move(messages);
}

}  // namespace peers
