#pragma once
// The page requests of a list screen, through the server API client: each
// one is the screen's own (its going back cancels it), sent with the wait
// view as asked, no message on success, the error shown, and a call back
// without network; the answer reaches the list only while the screen lives
// and never for a request the screen cancelled.
//
// Thread safety: main thread only.

#include <string>

#include "Src/ui/BaseViewController.h"
#include "Src/ui/PagedList.h"

namespace travel {

PagedList::Send screenPageSender(BaseViewController& screen, std::string module, std::string action);

}  // namespace travel
