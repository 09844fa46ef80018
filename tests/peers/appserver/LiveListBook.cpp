/*
 * Keeps the lists a test sets and serves them through handlers registered by install(). The
 * setters replace whole lists, and handlers and setters take the same mutex, so a reply is built
 * from one state of a list. The paged handlers share pageOf(), which adds this book's default
 * limit.
 */
#include "tests/peers/appserver/LiveListBook.h"

#include "tests/peers/appserver/ListPaging.h"

namespace peers {

using foundation::Value;

void LiveListBook::install(AppServer& server) {
  server.setHandler("Live", "getList", [this](const AppRequest& request) {
    // Held until the page is built, because pageOf() reads the stored list by reference.
    std::lock_guard<std::mutex> lock(mutex_);
    const bool hot = request.param("hot") == "1";
    Value extra = Value::makeDictionary();
    const std::string cursor = request.param("last_id");
    // An absent cursor and "0" both mean the first page; later pages leave the carousel out.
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
    // A live without viewers set is served as an empty list, so a cursor past "0" is refused for
    // it.
    return pageOf(found == viewers_.end() ? Value::makeArray() : found->second, request, Value::makeDictionary());
  });
  server.setHandler("Index", "getSysmsg", [this](const AppRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    return pageOf(messages_, request, Value::makeDictionary());
  });
}

AppReply LiveListBook::pageOf(const Value& list, const AppRequest& request, Value payload) const {
  // The qualification is needed: inside the class, the plain name finds this three-argument member
  // instead of the free function.
  return peers::pageOf(list, request, std::move(payload), kDefaultLimit);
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
