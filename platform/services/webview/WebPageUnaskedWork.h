#pragma once
// WebPageUnaskedWork: the processor time a page process spends that the
// app did not ask for, window by window of real time, and whether it passed
// its share of a core over a window. Each stretch between two samples of
// the process's processor time is charged to the request of the app's open
// at the later sample (or, when none is, at the earlier one): a request may
// take up to its own processor ceiling (a draw takes milliseconds), and
// what it takes past that counts as unasked, as does every stretch with no
// request open at either sample. A request answered still owns the work
// of a short tail after its answer, within the same ceiling: WebKit paints
// the view for its display after it answered a draw or a load, and on a
// slow machine that paint comes seconds later. So work asked for never
// counts, however often the app asks, but a process that keeps a request
// open while it spins (or spins once answered) is measured all the same.
//
// Thread safety: none; one thread samples (the page process's watcher).

#include <cstdint>
#include <optional>

namespace services {

class WebPageUnaskedWork {
 public:
  // The request of the app's open at a sample, and the processor time it
  // may take.
  struct Asked {
    std::uint32_t page = 0;
    std::uint32_t sequence = 0;
    double processorSeconds = 0;
  };

  WebPageUnaskedWork(double coreShare, double windowSeconds, double tailSeconds)
      : coreShare_(coreShare), windowSeconds_(windowSeconds), tailSeconds_(tailSeconds) {}

  // What a window spent unasked, in how many seconds of it.
  struct Passed {
    double spent = 0;
    double seconds = 0;
  };
  // At `now` (seconds of real time), the process has spent `processor`
  // seconds in all (negative: not known), and `asked` is open. What it
  // spent unasked in the window under way, once past the share of the
  // whole window (the window then ends); else nullopt.
  std::optional<Passed> sample(double now, double processor, const std::optional<Asked>& asked);

 private:
  struct Sample {
    double processor;
    std::optional<Asked> asked;
  };
  // What of `spent`, from the sample before to `now`, counts as unasked.
  double unaskedOf(double now, double spent, const std::optional<Asked>& asked);
  // The part of `spent` that passes the ceiling of `request`.
  double pastCeiling(const Asked& request, double spent);

  const double coreShare_;
  const double windowSeconds_;
  const double tailSeconds_;
  std::optional<Sample> last_;
  double windowSince_ = 0;
  double unasked_ = 0;  // in the window under way
  // The request charged last, and what it has taken.
  std::optional<Asked> charged_;
  double chargedSeconds_ = 0;
  // The request seen open last, and when.
  std::optional<Asked> lastOpen_;
  double lastOpenAt_ = 0;
};

}  // namespace services
