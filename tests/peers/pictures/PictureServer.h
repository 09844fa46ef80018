#pragma once
// A local picture server on 127.0.0.1. GET "/<name>" serves the picture of
// that name with its content type, or 404. It starts with real pictures:
//   "red.png"      PNG, 64 x 48, solid red
//   "photo.jpg"    JPEG, 120 x 80, a left-to-right gradient
//   "big.png"      PNG, 640 x 1136, stripes (large enough to arrive in pieces)
//   "rotated.jpg"  JPEG stored 60 x 40 with EXIF orientation 6 (shown
//                  upright as 40 x 60); its stored top row is red
//   "anim.gif"     GIF, 16 x 16, two frames (red, then blue)
// A test can add pictures and, per name, delay the answer, cut the body
// short (announce it all, send half, close), send bytes that are no image, or
// trickle the picture's bytes, one every so many milliseconds, without end.
//
// Thread safety: every public member may be called from any thread.

#include <map>
#include <memory>
#include <vector>
#include <mutex>
#include <string>

#include "tests/peers/common/LocalHttpServer.h"

namespace peers {

class PictureServer {
 public:
  PictureServer();
  ~PictureServer();
  bool start() { return server_.start(0); }
  void stop() { server_.stop(); }
  std::string origin() const { return server_.origin(); }
  // The address of a picture of this server.
  std::string url(const std::string& name) const { return origin() + "/" + name; }

  void addPicture(const std::string& name, std::string bytes, std::string contentType);
  const std::string& bytesOf(const std::string& name) const;
  void setDelayMs(const std::string& name, int delayMs);
  void setCutShort(const std::string& name, bool cutShort);
  void setBadBytes(const std::string& name, bool badBytes);
  // One byte of the picture every `intervalMs` (0: the picture at once).
  void setTrickleIntervalMs(const std::string& name, int intervalMs);
  // GET requests that asked for the name so far.
  int requestCount(const std::string& name) const;

  // The GIF of solid frames of the given RGB colours; its palette holds
  // four, so frame i shows the colour of frame i % 4.
  static std::string solidGif(int width, int height, const std::vector<unsigned>& rgbFrames, int delayCentiseconds);
  // A JPEG with an EXIF orientation segment put in after its start marker.
  static std::string withExifOrientation(const std::string& jpeg, int orientation);

 private:
  struct Picture {
    // Shared with the replies that send it: a large picture asked many
    // times at once is held once.
    std::shared_ptr<const std::string> bytes;
    std::string contentType;
    int delayMs = 0;
    bool cutShort = false;
    bool badBytes = false;
    int trickleIntervalMs = 0;
    int requests = 0;
  };
  void handle(const httplib::Request& request, httplib::Response& response);

  mutable std::mutex mutex_;
  std::map<std::string, Picture> pictures_;
  LocalHttpServer server_;
};

}  // namespace peers
