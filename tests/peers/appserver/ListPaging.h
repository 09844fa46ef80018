#pragma once
// Pages of a list as the app asks for them: a page starts after the cursor
// "last_id" ("0" or absent: the beginning) and holds at most "limit" items
// (`defaultLimit` when absent or not a positive number); its "last_id" is
// the cursor of the next page and "have_next" tells whether one exists. A
// cursor that is no position of the list is refused with kBadCursorMessage.
//
// Thread safety: stateless.

#include "platform/foundation/Value.h"
#include "tests/peers/appserver/AppServer.h"

namespace peers {

inline constexpr const char* kBadCursorMessage = "参数错误";

// The page of `list` the request asks for, its keys added to `payload`.
AppReply pageOf(const foundation::Value& list, const AppRequest& request, foundation::Value payload,
                long defaultLimit);

}  // namespace peers
