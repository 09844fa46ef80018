#include "engine/runtime/VQChatConfigs.h"

#include "engine/runtime/VQLog.h"

namespace velquo {

VQChatConfigs::VQChatConfigs(const std::string& resourcePath, const std::string& workPath,
                             const std::string& appKey, int32_t msyncOption)
    : resourcePath(resourcePath), workPath(workPath), appKey(appKey), msyncOption(msyncOption) {}

void VQChatConfigs::setLogLevel(int level) { VQLog::getInstance().setLogLevel(level); }

}  // namespace velquo
