// A page program's stand-in that writes to its log what a broken or
// crashing page would, with the app's part played by the test
// (WebPageProcessLogTest). It is started as a page program is, the app's
// process id first, then what it does:
//
// log BYTES: writes BYTES to its log (standard error), terminal escape
// sequences and other control characters among them, then ends.
// overflow: in the sanitized build, writes past a block on the heap, so the
// sanitizer reports it (and ends the process).
// long-lines COUNT: writes COUNT lines of kLongLineBytes to its log, each
// beginning with another page process's marker, then ends.
// signal NUMBER: ends by signal NUMBER, as a page that crashed, aborted or
// was killed from outside.
// report FRAMES: writes a report's header and FRAMES frames in its own file
// to its log, as a sanitizer would, then ends with status 1, as the
// sanitizer ends it.
// frames-then-memory: writes a report's header and kReportFrames frames in
// its own file to its log, as a sanitizer would, then takes memory a
// mebibyte at a time (one each kGrabPauseNanoseconds, kMostGrabbedBytes at
// most) until it is ended.
// Anything else: ends with status 1.

#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/webview/wire/WebPageProcessProgram.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TL_PROBE_SANITIZED 1
#endif
#endif

#ifdef TL_PROBE_SANITIZED
// AddressSanitizer's quarantine keeps freed memory from reuse for a while:
// a small one, so the memory ceiling measures what the probe takes. No
// symbolizer: each frame of a report names its module and offset, and the
// app names the function (WebPageProcessLog), as for any page program.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:thread_local_quarantine_size_kb=256:symbolize=0";
}
#endif

namespace {

constexpr int kDecimal = 10;
constexpr std::size_t kLogChunkBytes = 64 * 1024;
// A window-title sequence, a request for the terminal to report its
// cursor, a carriage return, a bell, a backspace and a delete.
constexpr const char kHostileLine[] = "\x1b]0;owned\x07\x1b[6n\rtext\x07\x08\x7f\n";
constexpr time_t kHourSeconds = 3600;

long number(const char* text) { return std::strtol(text, nullptr, kDecimal); }

void waitForever() {
  const timespec hour{kHourSeconds, 0};
  while (true) nanosleep(&hour, nullptr);
}

int writeLog(long long bytes) {
  std::string chunk;
  while (chunk.size() + sizeof kHostileLine - 1 <= kLogChunkBytes) chunk += kHostileLine;
  for (long long written = 0; written < bytes;) {
    const ssize_t n = write(STDERR_FILENO, chunk.data(), chunk.size());
    if (n <= 0) return 1;
    written += n;
  }
  return 0;
}

#ifdef TL_PROBE_SANITIZED
constexpr std::size_t kOverflowBlockBytes = 8;

// Named, so the report shows whether its frames were symbolized.
[[gnu::noinline]] void overflowTheHeap() {
  char* block = new char[kOverflowBlockBytes];
  static_cast<volatile char*>(block)[kOverflowBlockBytes] = 'x';
  delete[] block;
}
#endif

int overflow() {
#ifdef TL_PROBE_SANITIZED
  overflowTheHeap();
#endif
  return 0;
}

constexpr std::size_t kLongLineBytes = 10000;
constexpr const char* kForgedMarker = "[page process 1] FORGED ";

int writeLongLines(long count) {
  const std::string line = kForgedMarker + std::string(kLongLineBytes, 'x') + "\n";
  for (long written = 0; written < count; ++written) {
    if (write(STDERR_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
  return 0;
}

// As many frames as the app names in one page process's log.
constexpr int kReportFrames = 512;
constexpr std::size_t kGrabBytes = 1 << 20;
constexpr long kGrabPauseNanoseconds = 2'000'000;
constexpr std::size_t kMostGrabbedBytes = std::size_t{2} << 30;

// A function of the probe, named by the frames it writes.
[[gnu::noinline]] void aFrameOfTheProbe() { asm volatile(""); }

// A sanitizer's report header and `frames` frames of this program, by
// module and offset, as a page process's report names them.
std::string aReport(int frames) {
  Dl_info found{};
  char self[PATH_MAX] = {};
  if (dladdr(reinterpret_cast<void*>(&aFrameOfTheProbe), &found) == 0 ||
      readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    return "";
  }
  const auto address = reinterpret_cast<std::uintptr_t>(&aFrameOfTheProbe);
  std::ostringstream report;
  report << "==" << getpid() << "==ERROR: AddressSanitizer: a report with many frames\n" << std::hex;
  for (int frame = 0; frame < frames; ++frame) {
    report << "    #" << std::dec << frame << std::hex << " 0x" << address << "  (" << self << "+0x"
           << address - reinterpret_cast<std::uintptr_t>(found.dli_fbase) << ")\n";
  }
  return report.str();
}

// Writes a report of `frames` frames to the log; false when it could not.
bool writesAReport(int frames) {
  const std::string report = aReport(frames);
  if (report.empty()) return false;
  for (std::size_t written = 0; written < report.size();) {
    const ssize_t n = write(STDERR_FILENO, report.data() + written, report.size() - written);
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

int framesThenMemory() {
  if (!writesAReport(kReportFrames)) return 1;
  std::vector<std::unique_ptr<char[]>> grabbed;
  const timespec pause{0, kGrabPauseNanoseconds};
  for (std::size_t taken = 0; taken < kMostGrabbedBytes; taken += kGrabBytes) {
    grabbed.emplace_back(new char[kGrabBytes]);
    std::memset(grabbed.back().get(), 1, kGrabBytes);
    nanosleep(&pause, nullptr);
  }
  waitForever();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string what = argv[2];
  int status = 1;
  if (what == "log" && argc == 4) status = writeLog(std::strtoll(argv[3], nullptr, kDecimal));
  if (what == "overflow" && argc == 3) status = overflow();
  if (what == "long-lines" && argc == 4) status = writeLongLines(number(argv[3]));
  if (what == "frames-then-memory" && argc == 3) status = framesThenMemory();
  if (what == "report" && argc == 4) writesAReport(static_cast<int>(number(argv[3])));
  if (what == "signal" && argc == 4) kill(getpid(), static_cast<int>(number(argv[3])));
  // No exit handlers: the sanitizers' checks at exit could not run here.
  std::_Exit(status);
}
