/*
 * Runs FFmpeg's process-wide set-up under a once flag, so a concurrent caller waits for it to
 * finish.
 */
#include "platform/av/StreamingEnvironment.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <mutex>

namespace av {
namespace {

std::once_flag initOnce;
std::atomic<bool> initialized{false};

}  // namespace

void StreamingEnvironment::initEnv() {
  std::call_once(initOnce, [] {
    avformat_network_init();
    av_log_set_level(AV_LOG_ERROR);
    // Set last, so true means both calls above returned.
    initialized = true;
  });
}

bool StreamingEnvironment::isInitialized() { return initialized; }

}  // namespace av
