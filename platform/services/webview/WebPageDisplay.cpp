#include "platform/services/webview/WebPageDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/foundation/SingleInstances.h"
#include "platform/foundation/Text.h"
#include "platform/services/webview/WebPageProcessSpawn.h"

namespace services {
namespace {

namespace fs = std::filesystem;

// The private folder's name in the system's temporary folder (mkdtemp).
constexpr const char* kFolderPattern = "web-page-display-XXXXXX";
// Its parts, each 0700.
constexpr const char* kAuthorityFile = "Xauthority";
constexpr const char* kHome = "home";
constexpr const char* kCache = "cache";
constexpr const char* kData = "data";
constexpr const char* kConfig = "config";
constexpr const char* kRuntime = "runtime";
// fontconfig's folder under XDG_CONFIG_HOME (the fonts file) and under
// XDG_CACHE_HOME (its cache, where fonts.conf puts it): WebKit's sandbox
// shows its web processes both if they exist when it starts one (a file
// elsewhere they could not read), so both are made at once.
constexpr const char* kFontsFolder = "fontconfig";
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kAuthorityFileMode = 0600;

// The authority entry: any address, any display number (the display's
// number is known only once the server runs), the cookie.
constexpr std::uint16_t kFamilyWild = 0xFFFF;
constexpr const char* kCookieName = "MIT-MAGIC-COOKIE-1";
constexpr std::size_t kCookieBytes = 16;

// The server writes its display's number, then a newline, on this
// descriptor once it accepts clients (-displayfd).
constexpr int kDisplayDescriptor = 3;
// A display number's digits at most.
constexpr std::size_t kMostNumberDigits = 6;

// The folder made for one display, removed with everything in it when this
// goes.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Makes the folder (mkdtemp: 0700) and its parts; false (errno set)
  // when it could not.
  bool make() {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / kFolderPattern).string();
    if (error || !mkdtemp(pattern.data())) return false;
    path_ = pattern;
    for (const char* part : {kHome, kCache, kData, kConfig, kRuntime}) {
      if (mkdir(at(part).c_str(), kPrivateFolderMode) != 0) return false;
    }
    for (const char* part : {kConfig, kCache}) {
      if (mkdir(fontsFolder(part).c_str(), kPrivateFolderMode) != 0) return false;
    }
    return true;
  }

  std::string at(const char* part) const { return (fs::path(path_) / part).string(); }
  std::string fontsFolder(const char* part) const { return (fs::path(at(part)) / kFontsFolder).string(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void appendField(std::string& entry, const std::string& field) {
  entry += static_cast<char>(field.size() >> 8);
  entry += static_cast<char>(field.size() & 0xFF);
  entry += field;
}

// Writes the authority file `path` (0600, made anew) with a fresh random
// cookie, in the format the X server's -auth and its clients' XAUTHORITY
// read: family, address, display number, name and data, each but the first
// after its length, in big-endian 16-bit numbers.
bool writeAuthority(const std::string& path) {
  const foundation::Data cookie = foundation::SecureRandom::bytes(kCookieBytes);
  if (cookie.size() != kCookieBytes) return false;
  std::string entry{static_cast<char>(kFamilyWild >> 8), static_cast<char>(kFamilyWild & 0xFF)};
  appendField(entry, "");
  appendField(entry, "");
  appendField(entry, kCookieName);
  appendField(entry, std::string(cookie.begin(), cookie.end()));
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kAuthorityFileMode);
  if (file < 0) return false;
  const bool written = write(file, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  return close(file) == 0 && written;
}

// What the server wrote on its -displayfd descriptor: its display's
// number, or why there is none.
struct NamedDisplay {
  int number = -1;
  // Whether the server closed the descriptor first (it is ending).
  bool ended = false;
  std::string why;
};

// The display number the server writes on `descriptor`, read until
// `deadline`.
NamedDisplay readDisplayNumber(int descriptor, std::chrono::steady_clock::time_point deadline) {
  std::string digits;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{descriptor, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return {-1, false, "it named no display in time"};
    char byte = 0;
    const ssize_t got = read(descriptor, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {-1, true, "it ended before naming its display"};
    if (byte == '\n' && !digits.empty()) return {std::stoi(digits), false, ""};
    if (byte < '0' || byte > '9' || digits.size() == kMostNumberDigits)
      return {-1, false, "it named its display wrongly"};
    digits += byte;
  }
}

// How a server that ended by itself with wait status `status` ended.
std::string serverEnding(int status) {
  if (WIFSIGNALED(status)) return "by signal " + std::to_string(WTERMSIG(status));
  return "with status " + std::to_string(WEXITSTATUS(status));
}

// Asks `pid` to end, waits kEndSeconds for it, then kills it; reaped either way.
void endServer(pid_t pid) {
  kill(pid, SIGTERM);
  reapPageProgram(pid, WebPageDisplay::kEndSeconds);
}

}  // namespace

// A display that runs: its server and its folder.
class WebPageDisplay::Running {
 public:
  // Starts `server` on a folder made for it, with `fonts` copied there;
  // nullptr when it could not, `why` saying why.
  static std::unique_ptr<Running> start(const std::string& server, const std::string& fonts, std::string& why) {
    auto running = std::unique_ptr<Running>(new Running);
    if (!running->folder_.make()) {
      why = std::string("no private folder could be made: ") + std::strerror(errno);
      return nullptr;
    }
    std::error_code copied;
    fs::copy_file(fonts, running->fontsFile(), copied);
    if (copied) {
      why = "the fonts file " + fonts + " could not be copied: " + copied.message();
      return nullptr;
    }
    if (!writeAuthority(running->authorityFile())) {
      why = std::string("the authority file could not be written: ") + std::strerror(errno);
      return nullptr;
    }
    if (access(server.c_str(), X_OK) != 0) {
      why = "no X server at " + server;
      return nullptr;
    }
    return running->startServer(server, why) ? std::move(running) : nullptr;
  }

  ~Running() {
    if (pid_ > 0) endServer(pid_);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Whether the server still runs; one that ended is reaped.
  bool runs() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

  pid_t pid() const { return pid_; }

  std::vector<std::string> environment() const {
    return {"DISPLAY=:" + std::to_string(number_),
            "XAUTHORITY=" + authorityFile(),
            "FONTCONFIG_FILE=" + fontsFile(),
            "NO_AT_BRIDGE=1",
            "HOME=" + folder_.at(kHome),
            "XDG_CACHE_HOME=" + folder_.at(kCache),
            "XDG_DATA_HOME=" + folder_.at(kData),
            "XDG_CONFIG_HOME=" + folder_.at(kConfig),
            "XDG_RUNTIME_DIR=" + folder_.at(kRuntime)};
  }

 private:
  Running() = default;

  std::string authorityFile() const { return folder_.at(kAuthorityFile); }
  std::string fontsFile() const { return (fs::path(folder_.fontsFolder(kConfig)) / kFontsFile).string(); }

  bool startServer(const std::string& server, std::string& why) {
    int display[2];
    if (pipe2(display, O_CLOEXEC) != 0) {
      why = std::string("no pipe for its display's number: ") + std::strerror(errno);
      return false;
    }
    const std::string screen =
        std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x" + std::to_string(kScreenDepth);
    // No TCP port; no reset when its last client leaves (a page program
    // ending would otherwise make it start over for the next one).
    const SessionProgram program{
        {kEndWithAppProgram, "--pdeathsig", "KILL", "--", server, "-displayfd", std::to_string(kDisplayDescriptor),
         "-nolisten", "tcp", "-noreset", "-auth", authorityFile(), "-screen", "0", screen},
        {},
        -1,
        {{display[1], kDisplayDescriptor}}};
    pid_ = spawnInSession(program);
    const int error = errno;
    close(display[1]);
    if (pid_ < 0) {
      close(display[0]);
      why = std::string("it could not be started: ") + std::strerror(error);
      return false;
    }
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kStartSeconds));
    const NamedDisplay named = readDisplayNumber(display[0], deadline);
    close(display[0]);
    if (named.number >= 0) {
      number_ = named.number;
      return true;
    }
    why = named.why;
    // One that is ending is waited for, to say how it ended; any other is
    // killed at once.
    const ReapedPageProgram reaped = reapPageProgram(std::exchange(pid_, -1), named.ended ? kEndSeconds : 0);
    if (named.ended && reaped.exited) why += " (" + serverEnding(reaped.status) + ")";
    return false;
  }

  PrivateFolder folder_;
  pid_t pid_ = -1;
  int number_ = -1;
};

WebPageDisplay& WebPageDisplay::shared() {
  static WebPageDisplay display;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { display.end(); });
  return display;
}

std::string WebPageDisplay::defaultFontsFile() { return besideThisProgram(kFontsFile); }

WebPageDisplay::WebPageDisplay(std::string server, std::string fonts)
    : server_(std::move(server)), fonts_(std::move(fonts)) {}

WebPageDisplay::~WebPageDisplay() = default;

bool WebPageDisplay::start() {
  if (running_ && running_->runs()) return true;
  running_.reset();
  std::string why;
  running_ = Running::start(server_, fonts_, why);
  error_ = running_ ? "" : "the page display (" + server_ + ") could not start: " + why;
  return running_ != nullptr;
}

std::vector<std::string> WebPageDisplay::environment() const {
  return running_ ? running_->environment() : std::vector<std::string>{};
}

pid_t WebPageDisplay::serverProcess() const { return running_ ? running_->pid() : -1; }

void WebPageDisplay::end() { running_.reset(); }

}  // namespace services
