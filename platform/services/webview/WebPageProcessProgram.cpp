#include "platform/services/webview/WebPageProcessProgram.h"

namespace services {

std::string pageProgramPath() { return TL_WEB_PAGE_PROGRAM; }

}  // namespace services
