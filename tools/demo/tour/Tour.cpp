/*
 * Plays a list of steps against one app process and the local peers it talks to, ending at the
 * first step that fails. A step passes up to three gates in order: the command's answer begins
 * with "ok", the check settles to an empty string, and the screen is drawn to a picture. The
 * command's answer stays in lastAnswer_, where checks read it. Steps use the peers and the app
 * without testing the pointers, so start() has to succeed first.
 */
#include "tools/demo/tour/Tour.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/foundation/JSONSerialization.h"

namespace tour {
namespace {

constexpr const char* kOk = "ok";
constexpr const char* kCleanEnd = "exit status 0";

// A step's number, zero-padded so that the pictures sort in step order.
std::string stepNumber(std::size_t number) {
  char text[24];
  // Three is a minimum width: 7 gives "007", while 1000 keeps its four digits. 24 bytes hold the
  // 20 digits of the largest 64-bit number and the terminator.
  std::snprintf(text, sizeof text, "%03zu", number);
  return text;
}

}  // namespace

Tour::Tour(TourOptions options) : options_(std::move(options)) {}

Tour::~Tour() {
  // The app ends before the peers it was started against. Either pointer is still null when run()
  // was not called or start() failed early.
  if (app_) app_->stop();
  if (peers_) peers_->stop();
}

void Tour::say(const std::string& line) {
  std::fprintf(options_.out, "%s\n", line.c_str());
  std::fflush(options_.out);
}

bool Tour::start() {
  peers_ = std::make_unique<road::RoadPeers>(options_.folder);
  std::string error;
  if (!peers_->start(error)) {
    say("the world did not start: " + error);
    return false;
  }
  for (const std::string& line : peers_->describe()) say("   " + line);
  // The reply limit exceeds the step time, by default 30 seconds against 20, leaving the app time
  // to report its own failure.
  app_ = std::make_unique<road::AppInstance>("tour", options_.appProgram, appHome(), shots(),
                                             options_.stepSeconds,
                                             options_.stepSeconds + TourOptions::kReplyMarginSeconds);
  if (!app_->start(peers_->environment())) {
    say("the app did not start: " + options_.appProgram);
    return false;
  }
  return true;
}

bool Tour::run(const std::vector<Step>& steps) {
  if (!start()) return false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!runStep(i, steps[i])) {
      say("the tour stopped at step " + std::to_string(i + 1) + " of " + std::to_string(steps.size()));
      say("screens: " + shots());
      return false;
    }
    ++passed_;
  }
  say("the tour passed: " + std::to_string(steps.size()) + " steps");
  say("screens: " + shots());
  return true;
}

bool Tour::runStep(std::size_t index, const Step& step) {
  say(std::to_string(index + 1) + ". " + step.doing);
  if (!step.command.empty()) {
    const std::string command = expand(step.command);
    lastAnswer_ = command == kRelaunch ? relaunch() : app_->send(command);
    say("   > " + command);
    say("   " + lastAnswer_);
    if (lastAnswer_.rfind(kOk, 0) != 0) return false;
  }
  if (step.check) {
    const std::string why = settle(step.check);
    if (!why.empty()) {
      say("   the books disagree: " + why);
      say("   " + app_->send("show"));
      return false;
    }
    say("   the books agree");
  }
  // This answer stays out of lastAnswer_, so a following step without a command still checks the
  // last command's answer.
  const std::string shot = app_->send("shot step-" + stepNumber(index + 1));
  if (shot.rfind(kOk, 0) == 0) return true;
  say("   " + shot);
  return false;
}

std::string Tour::relaunch() {
  const std::string ended = app_->stop();
  // An app that ended any other way is not started again, and the step fails on this answer.
  if (ended != kCleanEnd) return "fail the app did not end cleanly: " + ended;
  if (!app_->start(peers_->environment())) return "fail the app did not start again: " + options_.appProgram;
  return "ok the app ended with " + ended + " and started again";
}

std::string Tour::expand(std::string command) const {
  const auto replace = [&command](const std::string& mark, const std::string& text) {
    // Only the first occurrence of a mark is replaced; a command without it stays as it is.
    const std::size_t at = command.find(mark);
    if (at != std::string::npos) command.replace(at, mark.size(), text);
  };
  replace(kPagesMark, peers_->pageOrigin() + peers::LocalWorld::kPagePrefix);
  replace(kPushMark, foundation::JSONSerialization::dataWithJSONObject(peers_->world().pushes()[0]).text);
  return command;
}

std::string Tour::settle(const std::function<std::string(Tour&)>& check) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.stepSeconds);
  // The check runs at least once, even with no step time. The command is not repeated, so a retry
  // sees changed books but the same lastAnswer_.
  std::string why = check(*this);
  while (!why.empty() && std::chrono::steady_clock::now() < deadline) {
    // The app's requests reach the world on the server's threads.
    std::this_thread::sleep_for(std::chrono::duration<double>(TourOptions::kCheckPollSeconds));
    why = check(*this);
  }
  return why;
}

}  // namespace tour
