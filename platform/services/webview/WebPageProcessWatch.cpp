#include "platform/services/webview/WebPageProcessWatch.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace services {
namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;
// /proc/<pid>/stat up to its processor times, with room for a long command.
constexpr std::size_t kStatBytes = 512;
// Significant figures of a number in a line of the log.
constexpr int kFiguresInText = 3;

// The process's resident memory in bytes; -1 when it cannot be read.
std::int64_t residentBytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "re");
  if (!file) return -1;
  long size = 0;
  long resident = 0;
  const int read = std::fscanf(file, "%ld %ld", &size, &resident);
  std::fclose(file);
  if (read != 2) return -1;
  return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// The processor time process `pid` has spent, its threads' together, in
// seconds (/proc/<pid>/stat: utime and stime, the 14th and 15th fields);
// -1 when it cannot be read.
double processorSeconds(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "re");
  if (!file) return -1;
  char line[kStatBytes];
  const std::size_t got = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  line[got] = '\0';
  // The command, in parentheses, may hold spaces and parentheses: the
  // fields follow the last one.
  const char* fields = std::strrchr(line, ')');
  unsigned long long user = 0;
  unsigned long long system = 0;
  if (!fields ||
      std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) {
    return -1;
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string inText(double value) {
  std::ostringstream text;
  text << std::setprecision(kFiguresInText) << value;
  return text.str();
}

}  // namespace

WebPageProcessWatch::Usage WebPageProcessWatch::usageOf(pid_t pid) {
  return {residentBytes(pid), processorSeconds(pid)};
}

WebPageProcessWatch::WebPageProcessWatch(const WebPageCeilings& ceilings)
    : ceilings_(ceilings),
      unasked_(ceilings.unaskedCoreShare, ceilings.unaskedWindowSeconds),
      life_(ceilings.lifeBurstSeconds, ceilings.lifeCoreShare) {}

std::optional<WebPageProcessWatch::End> WebPageProcessWatch::check(const Usage& usage,
                                                                   const std::optional<WebPageChannelRules::Busy>& busy,
                                                                   double now) {
  if (usage.residentBytes > peak_.load()) peak_ = usage.residentBytes;
  if (usage.residentBytes > ceilings_.memoryBytes) {
    return End{"the page took more than " + inText(static_cast<double>(ceilings_.memoryBytes) / kMebibyte) + " MiB",
               ""};
  }
  if (const std::optional<double> past = life_.sample(now, usage.processorSeconds)) {
    return End{WebPageCeilings::kSpentItsShare, std::string(WebPageCeilings::kSpentItsShare) + ": " + inText(*past) +
                                                    " s past " + inText(life_.burstSeconds()) + " s and " +
                                                    inText(life_.coreShare()) + " of a core; ended"};
  }
  std::optional<WebPageUnaskedWork::Asked> asked;
  if (busy) {
    asked = {busy->header.page, busy->header.sequence, ceilings_.processorSecondsFor(busy->kind),
             busy->kind == WebPageKind::Picture};
  }
  if (const std::optional<WebPageUnaskedWork::Passed> passed = unasked_.sample(now, usage.processorSeconds, asked)) {
    return End{WebPageCeilings::kWorkedUnasked, std::string(WebPageCeilings::kWorkedUnasked) + ": " +
                                                    inText(passed->spent) + " s of processor time in " +
                                                    inText(passed->seconds) + " s; ended"};
  }
  if (!busy) return std::nullopt;
  const double ceiling = ceilings_.secondsFor(busy->kind);
  if (now - busy->since > ceiling) return End{WebPageCeilings::tookLonger(ceiling), ""};
  return std::nullopt;
}

}  // namespace services
