#pragma once
// The fixture of the tests that run a demo driver (the main road, the tour)
// as scripts/demo does: a fresh folder for the run's files, removed before
// and after, and a log file the driver prints to, read back for failures.
// The driver runs in the test's process at the real pace of the app
// processes it drives, so each test has a real-time test environment.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "tests/support/EnvironmentTest.h"

namespace demotest {

class DriverRunTest : public supporttest::RealTimeTest {
 protected:
  // The folder's name starts with `prefix`; the process id keeps parallel
  // runs apart (heap addresses and the time-based seed can repeat).
  explicit DriverRunTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              (prefix_ + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::remove_all(folder_);
    log_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(log_);
    std::filesystem::remove_all(folder_);
  }

  // A driver's options for this run: the built app, the folder, the log.
  template <typename Options>
  Options optionsOf(double stepSeconds) const {
    Options options;
    options.appProgram = TL_APP_PROGRAM;
    options.folder = folder_.string();
    options.stepSeconds = stepSeconds;
    options.out = log_;
    return options;
  }

  // What the driver printed so far.
  std::string printed() const {
    std::rewind(log_);
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, log_)) text.append(buffer, got);
    return text;
  }

  std::filesystem::path folder_;
  std::FILE* log_ = nullptr;

 private:
  const std::string prefix_;
};

}  // namespace demotest
