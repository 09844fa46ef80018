/*
 * Sends page requests through the listing and passes each answer on to the screen and its
 * load-more footer. The first accepted reply makes the footer, whose callback then drives
 * loadNextPage with the cursor it was last given.
 */
#include "Src/ui/PagedList.h"


using foundation::Value;

PagedList::PagedList(BaseViewController& screen, std::shared_ptr<uikit::UIScrollView> list, Listing listing,
                     Page appendPage)
    : screen_(screen), list_(std::move(list)), listing_(std::move(listing)), appendPage_(std::move(appendPage)) {}

Value PagedList::parameters(const std::string& lastId) const {
  Value params = Value::makeDictionary();
  params.setObject(lastId, "last_id");
  params.setObject(listing_.limit, "limit");
  // Runs last, when "last_id" and "limit" are already in the dictionary.
  if (listing_.addParameters) listing_.addParameters(params);
  return params;
}

void PagedList::loadFirstPage(bool isNeedWaitView, FirstPage firstPage) {
  // The answer comes only while the screen, and so this list, lives.
  listing_.send(parameters(kFirstPageId), isNeedWaitView,
                [this, firstPage = std::move(firstPage)](const Value& reply, bool success) {
                  if (!success) {
                    if (firstPage.failed) firstPage.failed();
                    return;
                  }
                  if (firstPage.accepted) firstPage.accepted(reply);
                  reportFirstPage(reply);
                });
}

void PagedList::reportFirstPage(const Value& reply) {
  const auto list = list_.lock();
  // The list is held weakly; once it is gone the footer is neither made nor updated, though the
  // screen has already had the reply.
  if (!list) return;
  // The screen owns the footer, so loading the first page again reuses it and only resets its
  // cursor.
  if (!screen_.pullUpView) {
    screen_.pullUpView = PullUpLoadMoreView::initWithParentView(
        list, false, [this](const std::string& lastId) { loadNextPage(lastId); });
  }
  screen_.pullUpView->handleHasNextPage(reply["have_next"].boolValue(), reply["last_id"].stringValue());
}

void PagedList::loadNextPage(const std::string& lastId) {
  listing_.send(parameters(lastId), false, [this](const Value& reply, bool success) {
    const auto footer = screen_.pullUpView;
    // Without a footer the reply is dropped before appendPage_ sees it.
    if (!footer) return;
    if (!success) return footer->hasGetOverAndRestoreIsSuccess(false, false, "");
    if (appendPage_) appendPage_(reply);
    footer->hasGetOverAndRestoreIsSuccess(true, reply["have_next"].boolValue(), reply["last_id"].stringValue());
  });
}

void PagedList::leaveLater() { screen_.leaveAfter(kFailedFirstPageLeaveDelay); }
