#pragma once
// StreamingEnvironment: the publishing client's one-time set-up at launch.
// It readies FFmpeg's network layer and quiets its console log (errors
// only), once per process; later calls do nothing.
//
// Thread safety: initEnv may be called from any thread.

namespace av {

class StreamingEnvironment {
 public:
  static void initEnv();
  static bool isInitialized();
};

}  // namespace av
