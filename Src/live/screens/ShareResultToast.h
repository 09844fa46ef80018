#pragma once
// The toast a room screen shows when a direct share answers: at the top
// over the root navigation controller's view.
//
// Thread safety: main thread only.

#include "Src/live/room/RoomToast.h"

namespace travel::shareresult {

inline constexpr const char* kShareSucceeded = "哇哈哈，分享成功！";
inline constexpr const char* kShareFailed = "泪奔，分享木有成功";

inline void show(bool success) { travel::roomtoast::showOverRootNavigation(success ? kShareSucceeded : kShareFailed); }

}  // namespace travel::shareresult
