#pragma once
// WebPageHostLink: the WebKit page host's socket to the app, on the GLib
// main loop. Frames are read as they come (bounded by
// WebPageWireLimits::kMostFrameToPageBytes) and handed over one by one;
// replies go out whole. The process ends as soon as the app closes its end
// (status 0) and at a stream it cannot read (kUnreadableStatus), saying
// why in its log.
//
// Thread safety: the main thread only.

#include <glib.h>

#include <functional>

#include "platform/services/webview/wire/WebPageWire.h"

namespace services {

class WebPageHostLink {
 public:
  static constexpr int kUnreadableStatus = 2;
  using Receive = std::function<void(WebPageFrame)>;

  // Watches `socket` (left open for the process's life) from the default
  // main context.
  WebPageHostLink(int socket, Receive receive);
  ~WebPageHostLink();
  WebPageHostLink(const WebPageHostLink&) = delete;
  WebPageHostLink& operator=(const WebPageHostLink&) = delete;

  void send(const WebPageFrame& frame);
  // Ends the process: the stream from the app cannot be read.
  [[noreturn]] static void endUnreadable(const char* why);

 private:
  static gboolean onReady(GIOChannel* channel, GIOCondition condition, gpointer self);
  void readAvailable();
  void write(const char* data, std::size_t size);
  // Waits until the socket takes more bytes (the app reads them as they come).
  void pollWritable() const;

  const int socket_;
  Receive receive_;
  WebPageFrameReader reader_{WebPageWireLimits::kMostFrameToPageBytes};
  GIOChannel* channel_ = nullptr;
  guint watch_ = 0;
};

}  // namespace services
