/*
 * Fills the four options given at construction, leaving the rest at their header defaults, and
 * forwards the log level to the shared log.
 */
#include "engine/runtime/VQChatConfigs.h"

#include "engine/runtime/VQLog.h"

namespace velquo {

VQChatConfigs::VQChatConfigs(const std::string& resourceFolder, const std::string& workFolder,
                             const std::string& key, int32_t syncOption)
    : resourcePath(resourceFolder), workPath(workFolder), appKey(key), msyncOption(syncOption) {}

void VQChatConfigs::setLogLevel(int level) { VQLog::getInstance().setLogLevel(level); }

}  // namespace velquo
