#pragma once
// PagedList: the server paging of a list screen. The first page is asked
// with "last_id" "0" (the wait view as the screen asks), the next ones by
// the load-more footer with its cursor, each with "limit" and the screen's
// own parameters. The footer is made on the list with the first accepted
// page and learns every page's cursor; a failed next page keeps the cursor,
// so the next pull asks for the same page again. A request the screen
// cancelled (by going back) answers nothing. After a failed first page the
// screen may leave kFailedFirstPageLeaveDelay later, closing only itself
// (BaseViewController::leaveAfter).
//
// The list knows no server: the screen's Send carries each request (Src/core
// makes it for a module and action). It lives inside its screen, which
// answers only while it is alive.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Src/ui/BaseViewController.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIScrollView.h"

class PagedList {
 public:
  static constexpr double kFailedFirstPageLeaveDelay = 0.7;
  static constexpr const char* kFirstPageId = "0";

  // (reply, accepted). Not called for a request the screen cancelled.
  using Answer = std::function<void(const foundation::Value& reply, bool success)>;
  // Sends one page request with `parameters` for the screen.
  using Send = std::function<void(const foundation::Value& parameters, bool isNeedWaitView, Answer answer)>;
  using Page = std::function<void(const foundation::Value& reply)>;

  struct Listing {
    Send send;
    std::int32_t limit = 0;
    // Parameters beyond "last_id" and "limit" ("uid", "hot", ...).
    std::function<void(foundation::Value& parameters)> addParameters;
  };
  // What the screen does with the first page's answer: an accepted reply
  // goes to `accepted` before the footer learns its cursor.
  struct FirstPage {
    Page accepted;
    std::function<void()> failed;
  };

  // `appendPage` gets every accepted next page, before the footer learns
  // its cursor.
  PagedList(BaseViewController& screen, std::shared_ptr<uikit::UIScrollView> list, Listing listing, Page appendPage);
  PagedList(const PagedList&) = delete;
  PagedList& operator=(const PagedList&) = delete;

  void loadFirstPage(bool isNeedWaitView, FirstPage firstPage);
  void loadNextPage(const std::string& lastId);
  // Closes the screen (cancelling its requests) kFailedFirstPageLeaveDelay
  // later: popped when on top, taken out of the stack beneath otherwise.
  void leaveLater();

 private:
  foundation::Value parameters(const std::string& lastId) const;
  void reportFirstPage(const foundation::Value& reply);

  BaseViewController& screen_;
  const std::weak_ptr<uikit::UIScrollView> list_;
  const Listing listing_;
  const Page appendPage_;
};
