#pragma once
// WebPageProcessTree: a page program and every process it started, and
// what they take of the machine together, read from /proc. A page program
// on WebKit starts WebKit's network process and, each in WebKit's sandbox
// (two bubblewrap processes, the second the first process of the
// sandbox's own process namespace, which takes the sandbox's orphans), its
// web processes, which run the page's content: the page's memory and work
// are theirs more than the program's, so the watch reads them all.
//
// Members are found by their parents (/proc/<pid>/stat), from the page
// program down, parents before children. A process of the machine found
// outside the tree is not read again while it lives: its parent changes
// only to a process that takes orphans, and a process's orphans are its
// own descendants, so no process outside the tree comes into it; each
// finding reads the members and the processes new since the last. At most
// WebPageCeilings::kMostProcessesPerHost members are read; a tree found
// larger is said to be so, and its page is ended.
//
// Memory is each member's resident memory of its own (anonymous) and
// shared (shared memory objects: the drawn tiles WebKit's processes pass
// each other), read from /proc/<pid>/status of a thread that lives, so a
// process whose first thread ended is measured all the same (the memory
// is the process's, not the thread's). The resident pages of files
// (WebKit's libraries, fonts) are left out: they are the same files in
// every page program, shared between them, and no page grows them. A
// member's proportional share (Pss, /proc/<pid>/smaps_rollup) would count
// a shared page once over the processes that share it, but the kernel
// walks every page to answer it: milliseconds per WebKit process, too
// slow for a watch that reads it twenty times a second.
//
// Processor time is each member's, its threads together, and that of its
// children it reaped (/proc/<pid>/stat: utime, stime, cutime, cstime): a
// web process that ended is in the time of the sandbox process that reaped
// it, which is in the page program's once that ends and is reaped. Parents
// are read before their children, so a child reaped between two reads is
// missed once rather than counted twice. The total never falls: a process
// that leaves the tree (its parent ended first, and a reaper outside the
// tree took it) takes its time with it, which the page keeps spent; what
// it spends from then on is not counted. WebKit's web processes orphan
// nothing outside their sandbox, and the page program's children end with
// it. A child that started and ended between two findings counts in its
// parent's times once reaped.
//
// Thread safety: one thread reads (the page process's watcher).

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace services {

class WebPageProcessTree {
 public:
  // What the tree has taken, read at one moment.
  struct Usage {
    std::int64_t memoryBytes = -1;  // -1: not known
    double processorSeconds = -1;   // all its members' threads together; -1: not known
    int processes = 0;              // the page program included
    int webProcesses = 0;           // WebKit's web processes among them
  };

  // How often the members are found anew and their memory read: finding
  // them reads the list of the machine's processes, a few hundred
  // microseconds; their processor time is read at every read.
  static constexpr double kFindingSeconds = 0.05;

  explicit WebPageProcessTree(pid_t root) : root_(root) {}

  // What the page program and its descendants take at `now` (seconds of
  // real time). Past WebPageCeilings::kMostProcessesPerHost members it
  // reads only so many, and `processes` says how many were found.
  Usage read(double now);

  // The proportional share of memory (Pss, /proc/<pid>/smaps_rollup) of
  // the members found at the last read, summed: each page counted once
  // over every process of the machine that maps it, so trees summed count
  // what they share once. Slow (see above): for a measure taken now and
  // then, never for the watch. -1 when none was found.
  std::int64_t proportionalMemoryBytes() const;

  // Kills every descendant of the page program found at the last read
  // (the page program's children are handed to another reaper once it
  // ended), and waits up to `seconds` for them to be gone.
  void endDescendants(double seconds) const;

 private:
  // Finds the members anew, in members_.
  void findMembers();
  // Reads their memory and counts them, in usage_.
  void measure();

  const pid_t root_;
  // The processes of the machine outside the tree, as last seen in /proc.
  std::unordered_set<pid_t> strangers_;
  std::vector<pid_t> members_;                // parents before their children, the page program first
  std::unordered_map<pid_t, pid_t> parents_;  // of each member but the page program
  std::optional<double> foundAt_;
  Usage usage_;
};

}  // namespace services
