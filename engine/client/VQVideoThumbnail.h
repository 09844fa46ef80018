#pragma once
// The thumbnail of a video message: the video's first decodable frame,
// written as a JPEG file, through FFmpeg (libavformat reads the container,
// libavcodec decodes the frame and encodes the JPEG, libswscale converts
// between them).
//
// Thread safety: stateless; callable from any thread.

#include <string>

namespace vqsdk {

class VQVideoThumbnail {
 public:
  // Writes the first frame of the video at `videoPath` as a JPEG file at
  // `jpegPath`. False, with no file written, when the file is missing, is
  // not a video, or has no frame that decodes.
  static bool writeFirstFrame(const std::string& videoPath, const std::string& jpegPath);
};

}  // namespace vqsdk
