/*
 * Drives one app process through console commands, drawn from a seed or read back from a file,
 * until they run out or WalkJudge finds a reason to stop. A run reads the replayed file if there
 * is one, starts the peers and then the app, walks, and quits the app. Each command is recorded
 * before it is sent, and after each answer the new part of the app's log is judged before the
 * screen is. Reasons travel up as strings, where an empty one means the walk still holds. The step
 * count, the log position and the replayed commands are not reset, so one Monkey serves one run.
 */
#include "tools/demo/monkey/Monkey.h"

#include <cstdlib>
#include <fstream>

#include "Src/core/AppDelegate.h"
#include "Src/core/goToVC.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Unicode.h"
#include "tools/demo/monkey/SeededDraws.h"
#include "tools/demo/monkey/StepChooser.h"

namespace monkey {
namespace {

// Every walk starts on the home screen, once the app has launched.
constexpr const char* kFirstCommand = "screen HomeViewController";
// The console's answer to "memory": "ok N bytes in use".
constexpr const char* kHeapCommand = "memory";
// The space belongs to the prefix: lookAtHeap skips its 3 characters to land on the first digit.
constexpr const char* kHeapAnswer = "ok ";
// A number no traveller of the world has.
constexpr const char* kStrangerMobile = "13999999999";
// Lives of the world's data, by their hosts: running, running, ended; and
// one the world does not have.
constexpr const char* kLiveHosts[] = {"1004", "1003", "1002", "99999"};
// Pages of the world's data, and one it does not have.
constexpr const char* kPages[] = {"activity.html", "replay-kyoto.html", "no-such-page.html"};
constexpr const char* kCommentMark = "#";

// The app's links: its own scheme to lives and pages, with odd and foreign
// targets among them.
std::vector<std::string> linksOf(const std::string& pages) {
  const std::string scheme = AppDelegate::kURLScheme;
  // A link is the scheme, the number of the target type, "=" and the target. The bare room link in
  // the odd list below therefore has an empty target.
  const std::string room = scheme + std::to_string(goToVC::kLiveRoomType) + "=";
  const std::string page = scheme + std::to_string(goToVC::kWebPageType) + "=";
  std::vector<std::string> links;
  for (const char* host : kLiveHosts) links.push_back(room + host);
  for (const char* name : kPages) links.push_back(page + pages + name);
  for (const std::string& odd : {room, page + "javascript:alert(1)", page + "file:///etc/passwd", scheme + "9=1",
                                 scheme, std::string("https://example.invalid/")}) {
    links.push_back(odd);
  }
  return links;
}

// The world's pushes, and pushes to each kind of target, odd ones among them.
std::vector<std::string> pushesOf(const foundation::Value& world, const std::string& pages) {
  std::vector<std::string> pushes;
  for (std::size_t i = 0; i < world.count(); ++i) {
    pushes.push_back(foundation::JSONSerialization::dataWithJSONObject(world[i]).text);
  }
  const std::string page = std::to_string(goToVC::kWebPageType);
  const std::string room = std::to_string(goToVC::kLiveRoomType);
  const auto push = [](const std::string& type, const std::string& target) {
    // The target goes into the JSON text as it is, without escaping, so it must hold no quote or
    // backslash.
    return R"({"aps":{"alert":"旅行直播"},"goToType":")" + type + R"(","goToIdOrURL":")" + target + R"("})";
  };
  pushes.push_back(push(page, pages + kPages[0]));
  // Picks by position in kLiveHosts: 1 is a running life and 3 the one the world lacks. Reordering
  // that list changes what these pushes cover.
  pushes.push_back(push(room, kLiveHosts[1]));
  pushes.push_back(push(room, kLiveHosts[3]));
  pushes.push_back(push(page, "javascript:alert(1)"));
  pushes.push_back(push("7", ""));
  pushes.push_back(R"({"aps":{}})");
  // Here the type and the target are numbers, where the pushes built above carry them as strings.
  pushes.push_back(R"({"goToType":3,"goToIdOrURL":1004})");
  return pushes;
}

StepChooser::Targets targetsOf(road::RoadPeers& peers) {
  StepChooser::Targets targets;
  for (const auto& traveller : peers.world().travellers()) {
    // Travellers without a number are left out. The stranger's number added below keeps the list
    // from ever being empty.
    if (!traveller.mobile.empty()) targets.mobiles.push_back(traveller.mobile);
  }
  targets.mobiles.push_back(kStrangerMobile);
  const std::string pages = peers.pageOrigin() + peers::LocalWorld::kPagePrefix;
  targets.links = linksOf(pages);
  targets.pushes = pushesOf(peers.world().pushes(), pages);
  return targets;
}

}  // namespace

Monkey::Monkey(MonkeyOptions options) : options_(std::move(options)) {}

Monkey::~Monkey() {
  // The app goes before the peers it talks to. After a finished walk this stops the app a second
  // time, and after a failed start some of the three were never made, hence the checks.
  if (app_) app_->stop();
  if (peers_) peers_->stop();
  if (commands_) std::fclose(commands_);
}

void Monkey::say(const std::string& line) {
  std::fprintf(options_.out, "%s\n", line.c_str());
  std::fflush(options_.out);
}

bool Monkey::start() {
  // The peers come first because the app is started with the environment they supply.
  peers_ = std::make_unique<road::RoadPeers>(options_.folder);
  std::string error;
  if (!peers_->start(error)) {
    say("the world did not start: " + error);
    return false;
  }
  app_ = std::make_unique<road::AppInstance>("monkey", options_.appProgram, options_.folder + "/home", shots(),
                                             options_.stepSeconds, MonkeyOptions::kReplySeconds);
  if (!app_->start(peers_->environment())) {
    say("the app did not start: " + options_.appProgram);
    return false;
  }
  commands_ = std::fopen(commandFile().c_str(), "w");
  if (!commands_) {
    say("cannot write " + commandFile());
    return false;
  }
  return true;
}

bool Monkey::run() {
  if (options_.replay.empty()) {
    say("the walk of seed " + std::to_string(options_.seed) + ": " + std::to_string(options_.steps) + " steps");
  } else {
    say("the walk of " + options_.replay);
  }
  // Read whole before the walk writes its own command file, which may be this one.
  if (!options_.replay.empty() && !readReplay()) return false;
  if (!start()) return false;
  say("its commands go to " + commandFile());
  // Starts with the comment mark, so readReplay passes over this line when the file is replayed.
  std::fprintf(commands_, "%s seed %u\n", kCommentMark, options_.seed);
  std::string why = walk();
  // The app is quit and checked for leaks only after a walk that held; otherwise the first reason
  // is kept.
  if (why.empty()) why = end();
  if (why.empty()) {
    say("the walk held: " + std::to_string(steps_) + " steps");
    say("screens: " + shots());
    return true;
  }
  say("the walk failed at step " + std::to_string(steps_) + ": " + why);
  say("screens: " + shots() + ", the app's log: " + app_->logPath());
  sayHowToReplay();
  return false;
}

bool Monkey::readReplay() {
  std::ifstream in(options_.replay);
  if (!in) {
    say("cannot read " + options_.replay);
    return false;
  }
  for (std::string line; std::getline(in, line);) {
    // The home screen command is dropped because walk sends it itself; kept, it would run twice
    // and shift the numbering of every later step.
    if (!line.empty() && line.rfind(kCommentMark, 0) != 0 && line != kFirstCommand) replayed_.push_back(line);
  }
  return true;
}

std::string Monkey::walk() {
  ScreenSeen seen;
  if (std::string why = step(kFirstCommand, seen); !why.empty()) return why;
  const bool replaying = !options_.replay.empty();
  // The first command counts as a step. Three replayed commands give 4 steps, and the default of
  // 300 means the home screen and 299 chosen commands.
  const std::size_t steps = replaying ? replayed_.size() + 1 : options_.steps;
  SeededDraws draws(options_.seed);
  StepChooser chooser(targetsOf(*peers_));
  while (steps_ < steps) {
    // steps_ is already 1 on the first pass, so the replay begins at replayed_[0]. A seeded choice
    // depends on the draws and on the last screen seen, so the same seed repeats a walk only while
    // the app shows the same screens.
    const std::string command = replaying ? replayed_[steps_ - 1] : chooser.next(draws.nextStep(), seen);
    if (std::string why = step(command, seen); !why.empty()) return why;
    chooser.heard(command, seen);
    // Looks after steps 20, 40, 60 and so on. The look is not a step and is not recorded, yet a
    // replay makes it at the same points because its steps are numbered alike.
    if (steps_ % MonkeyOptions::kHeapEverySteps == 0) {
      if (std::string why = lookAtHeap(); !why.empty()) return why;
    }
  }
  return {};
}

std::string Monkey::step(const std::string& command, ScreenSeen& seen) {
  ++steps_;
  // Written and flushed before sending, so that a command which brings the app down is already in
  // the file to replay.
  std::fprintf(commands_, "%s\n", command.c_str());
  std::fflush(commands_);
  say(std::to_string(steps_) + ". " + foundation::UTF16::prefix(command, MonkeyOptions::kPrintedAnswer));
  std::string answer;
  const std::string why = ask(command, answer);
  say("   " + foundation::UTF16::prefix(answer, MonkeyOptions::kPrintedAnswer));
  if (!why.empty()) return why;
  // Reached only when the app answered and its log was in order; on failure the caller's last
  // screen stays unchanged.
  seen = ScreenSeen::fromAnswer(answer);
  return judge_.afterStep(true, seen);
}

std::string Monkey::ask(const std::string& command, std::string& answer) {
  answer = app_->send(command);
  const bool answered = app_->answered();
  // An app that ended has written all of its report by now.
  if (!answered) app_->stop();
  if (std::string why = lookAtLog(); !why.empty()) return why;
  // The log is judged first, so a report in it is given as the reason rather than the mere lack of
  // an answer.
  return answered ? std::string() : judge_.afterStep(false, ScreenSeen());
}

std::string Monkey::lookAtLog() {
  std::ifstream log(app_->logPath(), std::ios::binary);
  // Only text added since the last look is judged. With 500 bytes read and 620 now in the log,
  // this reads 120 and moves the mark to 620, so no report is judged twice.
  log.seekg(logRead_);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  logRead_ += static_cast<long>(text.size());
  return judge_.afterLog(text);
}

std::string Monkey::lookAtHeap() {
  std::string answer;
  if (std::string why = ask(kHeapCommand, answer); !why.empty()) return why;
  // No reading while a screen would not settle: the next look counts.
  if (answer.rfind(kHeapAnswer, 0) != 0) return {};
  // For "ok 1234 bytes in use" the parse starts after "ok " and ends at the next space, giving
  // 1234.
  const std::size_t bytes = std::strtoull(answer.c_str() + std::string(kHeapAnswer).size(), nullptr, 10);
  say("   the heap holds " + std::to_string(bytes) + " bytes");
  return judge_.afterHeap(bytes);
}

// Quits the app, which runs its leak check as it ends.
std::string Monkey::end() {
  // The app must have ended before the log is read, as its leak check writes there on the way out.
  const std::string ended = app_->stop();
  if (std::string why = lookAtLog(); !why.empty()) return why;
  return judge_.atEnd(ended);
}

void Monkey::sayHowToReplay() {
  // The replay gets a folder of its own, since a run empties the command file in its folder as it
  // starts.
  const std::string program = "monkey --app " + options_.appProgram + " --out " + options_.folder + "-replay";
  say("replay its commands: " + program + " --replay " + commandFile());
  say("  or by hand: tools/app/look-around " + commandFile());
  if (options_.replay.empty()) {
    // Names the steps taken, not those asked for: a walk of 300 that failed at step 57 is replayed
    // with 57 and ends where it failed.
    say("replay its seed: " + program + " --seed " + std::to_string(options_.seed) + " --steps " +
        std::to_string(steps_));
  }
}

}  // namespace monkey
