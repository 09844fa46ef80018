#pragma once
// WebPageLifeWork: the processor time a page process spends over its
// whole life, asked for or not, held to one bound over any window. The
// process starts with an allowance of a burst, which fills again at a share
// of a core up to that burst; every second it spends is taken from it, and
// one that spends past it is ended. So over any window of T seconds it
// spends at most burst + share * T, however its work is split into
// requests (pictures, draws after its own layouts, scrolls, a warm-up):
// no sequence of requests a page can cause buys it more.
//
// Thread safety: none; one thread samples (the page process's watcher).

#include <optional>

namespace services {

class WebPageLifeWork {
 public:
  WebPageLifeWork(double burstSeconds, double coreShare)
      : burst_(burstSeconds), share_(coreShare), left_(burstSeconds) {}

  // At `now` (seconds of real time) the process has spent `processor`
  // seconds in all (negative: not known): the seconds it spent past its
  // allowance, when it did; else nullopt.
  std::optional<double> sample(double now, double processor);

  double burstSeconds() const { return burst_; }
  double coreShare() const { return share_; }

 private:
  struct Sample {
    double now;
    double processor;
  };

  const double burst_;
  const double share_;
  double left_;
  std::optional<Sample> last_;
};

}  // namespace services
