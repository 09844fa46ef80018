#pragma once
// WebPageReportSymbolizer: names the functions of a page process's
// sanitizer reports on the app's side. The page program runs no symbolizer
// (it would be a program outside the sandbox that the page drives), so each
// frame of its reports names its module and offset:
//
//     #3 0x55d0c0a1b2c3  (/path/to/program+0x1b2c3)
//
// A frame in the page program's own file gets its function, file and line
// put in, as a symbolized report has them:
//
//     #3 0x55d0c0a1b2c3 in f() src/file.cpp:12:3 (/path/to/program+0x1b2c3)
//
// from llvm-symbolizer (kSymbolizerProgram, found on the app's search path),
// which the app starts at the first such frame, over that one file. A frame
// naming any other module (a library, or a file the page chose) and every
// other line are left as they are. Bounded as all that comes from the page
// is: at most kMostFrames frames and kMostSeconds of waiting for the
// symbolizer per page process, kMostAnswerBytes per answer; past them, and
// when the symbolizer cannot start or answer, frames are left as they are.
//
// Thread safety: one thread at a time (the page process's reading thread).

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace services {

class WebPageReportSymbolizer {
 public:
  static constexpr std::size_t kMostFrames = 512;
  static constexpr double kMostSeconds = 30;
  static constexpr std::size_t kMostAnswerBytes = 4096;
  static constexpr const char* kSymbolizerProgram = "llvm-symbolizer";

  // Names the frames in `program`, the page program's file.
  explicit WebPageReportSymbolizer(const std::string& program);
  // Ends the symbolizer, if it runs.
  ~WebPageReportSymbolizer();
  WebPageReportSymbolizer(const WebPageReportSymbolizer&) = delete;
  WebPageReportSymbolizer& operator=(const WebPageReportSymbolizer&) = delete;

  // `line` (without its newline), its function named when it is a frame in
  // the page program's file.
  std::string symbolized(const std::string& line);

 private:
  using Clock = std::chrono::steady_clock;

  // Where the name goes in `line` and the offset it names in the page
  // program, when `line` is a frame there.
  struct Frame {
    std::size_t nameAt;
    std::string offset;
  };
  std::optional<Frame> frameOf(const std::string& line) const;
  bool start();
  // "function file:line:column" at `offset`, when the symbolizer knows it.
  std::optional<std::string> nameOf(const std::string& offset);
  std::optional<std::string> answer();
  void stop();

  const std::string program_;
  pid_t symbolizer_ = -1;
  int channel_ = -1;  // the app's end of the symbolizer's input and output
  bool failed_ = false;
  std::size_t frames_ = 0;
  Clock::duration waited_{};
};

}  // namespace services
