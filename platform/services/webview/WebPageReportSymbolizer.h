#pragma once
// WebPageReportSymbolizer: names the functions of page processes' sanitizer
// reports on the app's side. The page program runs no symbolizer (it would
// be a program outside the sandbox that the page drives), so each frame of
// its reports names its module and offset:
//
//     #3 0x55d0c0a1b2c3  (/path/to/program+0x1b2c3)
//
// A frame in the page program's own file gets its function, file and line
// put in, as a symbolized report has them:
//
//     #3 0x55d0c0a1b2c3 in f() src/file.cpp:12:3 (/path/to/program+0x1b2c3)
//
// Frames are named only where the page program has debug names of its own:
// in the sanitized build (kNamesFrames); elsewhere no symbolizer ever
// starts. The app keeps one symbolizer for all its page processes
// (shared(): every page process's log holds it, and the last to let go of
// it ends it, as the last web view ends the last page process). Its
// program, llvm-symbolizer (kSymbolizerProgram, found on the app's search
// path), starts at the first frame to name and serves every page program
// file, each question naming the file; it runs under a memory bound
// (kMostMemoryBytes of address space), and each answer must come within
// the time its asker allows, counted from when its question has the
// symbolizer, and kMostAnswerBytes. When it cannot start or
// answer, the frame is left as it is, and the symbolizer is ended (the
// next frame starts another). A frame naming any other module (a library,
// or a file the page chose) and every other line are left as they are.
//
// Thread safety: any thread; one question at a time (the others wait).

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_SYMBOLIZER_SANITIZED_BUILD 1
#endif
#endif

namespace services {

class WebPageReportSymbolizer {
 public:
  using Clock = std::chrono::steady_clock;

#ifdef TL_SYMBOLIZER_SANITIZED_BUILD
  static constexpr bool kSanitizedBuild = true;
#else
  static constexpr bool kSanitizedBuild = false;
#endif
  static constexpr bool kNamesFrames = kSanitizedBuild;
  static constexpr std::size_t kMostAnswerBytes = 4096;
  static constexpr long long kMostMemoryBytes = 1LL << 30;
  static constexpr const char* kSymbolizerProgram = "llvm-symbolizer";

  // The app's one symbolizer, made when no page process holds it.
  static std::shared_ptr<WebPageReportSymbolizer> shared();

  WebPageReportSymbolizer() = default;
  // Ends the symbolizer's program, if it runs.
  ~WebPageReportSymbolizer();
  WebPageReportSymbolizer(const WebPageReportSymbolizer&) = delete;
  WebPageReportSymbolizer& operator=(const WebPageReportSymbolizer&) = delete;

  // A frame of a report, as the log finds it: where the name goes in its
  // line and the offset it names in `program`.
  struct Frame {
    std::size_t nameAt;
    std::string offset;
  };
  // The frame `line` holds when it is a frame in `program` (the canonical
  // path, canonical()).
  static std::optional<Frame> frameOf(const std::string& line, const std::string& program);
  // `program` as the sanitizers name it: absolute, links resolved.
  static std::string canonical(const std::string& program);

  // What naming one frame gave, and took of its asker's own time: from
  // when its question had the symbolizer (another's question answered
  // first is not its time) to the answer.
  struct Named {
    std::optional<std::string> name;
    Clock::duration took{};
  };
  // "function file:line:column" at `frame` of `program`, when the
  // symbolizer knows it within `allowed` of the question's own time.
  Named nameOf(const std::string& program, const Frame& frame, Clock::duration allowed);

 private:
  // nameOf's answer by `deadline` (mutex_ held).
  std::optional<std::string> nameWithin(const std::string& program, const Frame& frame, Clock::time_point deadline);
  bool start();
  std::optional<std::string> answer(Clock::time_point deadline);
  void stop();

  std::mutex mutex_;
  pid_t symbolizer_ = -1;
  int channel_ = -1;  // the app's end of the symbolizer's input and output
};

}  // namespace services
