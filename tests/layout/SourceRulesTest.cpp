// Rules every source keeps that the compiler cannot hold: the app and the
// engine read time only from the one clock and never sleep or wait on the
// real clock, the app spells a delayed call one way (its owner's after() or
// a Ticker), and no test fixture resets a single instance by hand (the test
// environment resets them all, at the start and end of every test). The rules
// read each source as tokens (SourceTokens.h), so neither a comment nor a
// literal reads as code, and a rule holds however the code is laid out.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/layout/SourceTokens.h"
#include "tests/layout/SourceTree.h"

namespace layouttest {
namespace {

using Tokens = std::vector<Token>;
using Kind = Token::Kind;

bool is(const Tokens& tokens, std::size_t at, const std::string& text) {
  return at < tokens.size() && tokens[at].text == text && tokens[at].kind != Kind::Literal;
}

bool isIdentifier(const Tokens& tokens, std::size_t at) {
  return at < tokens.size() && tokens[at].kind == Kind::Identifier;
}

// Names that read the real clock, sleep, or wait on the real clock
// (std::condition_variable's and std::future's timed waits), however reached.
const std::set<std::string> kClockReadsOrSleeps = {"system_clock", "steady_clock",  "high_resolution_clock",
                                                   "gettimeofday", "clock_gettime", "sleep_for",
                                                   "sleep_until",  "usleep",        "nanosleep",
                                                   "wait_for",     "wait_until"};
// Functions of the C library that read the time or sleep when called as
// themselves, not as another scope's or object's member of the same name.
const std::set<std::string> kFreeClockReadsOrSleeps = {"time", "sleep"};
// Words after which a name and "(" are a call, not a declaration.
const std::set<std::string> kWordsBeforeAnExpression = {"return", "co_return", "co_yield", "throw", "else", "do"};

// Whether tokens[at] is a name (not a word that starts an expression).
bool isAName(const Tokens& tokens, std::size_t at) {
  return isIdentifier(tokens, at) && !kWordsBeforeAnExpression.contains(tokens[at].text);
}

// Whether tokens[at] names a function called as itself: `time(`,
// `std::time(`, `::sleep(`; not `clock.time(`, `Clock::time(` or the
// declaration `double time(`.
bool isFreeCall(const Tokens& tokens, std::size_t at) {
  if (!is(tokens, at + 1, "(")) return false;
  if (at == 0) return true;
  const Token& before = tokens[at - 1];
  if (before.text == "." || before.text == "->") return false;
  // A name before "::" is its scope: std's, or another one's.
  if (before.text == "::") return at < 2 || tokens[at - 2].text == "std" || !isAName(tokens, at - 2);
  // A name before it is its type: a declaration.
  return !isAName(tokens, at - 1);
}

// The lines of `text` that read time, sleep or wait on the real clock.
std::set<std::size_t> clockReadsOrSleeps(const std::string& text) {
  const Tokens tokens = tokenize(text);
  std::set<std::size_t> found;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != Kind::Identifier) continue;
    const bool reads = kClockReadsOrSleeps.contains(tokens[at].text) ||
                       (kFreeClockReadsOrSleeps.contains(tokens[at].text) && isFreeCall(tokens, at));
    if (reads) found.insert(tokens[at].line);
  }
  return found;
}

// The resets single instances have, as a fixture would call them by hand,
// each answering whether the reset's name is at tokens[at].

bool callsAt(const Tokens& tokens, std::size_t at, const std::string& name) {
  return is(tokens, at, name) && is(tokens, at + 1, "(");
}

bool startsCallAt(const Tokens& tokens, std::size_t at, const std::string& prefix) {
  return isIdentifier(tokens, at) && tokens[at].text.starts_with(prefix) && is(tokens, at + 1, "(");
}

// `Owner::name(`, where Owner is `owner` or, when `owner` starts with '*',
// any name ending in the rest of it.
bool callsMemberOfAt(const Tokens& tokens, std::size_t at, const std::string& owner, const std::string& name) {
  if (at < 2 || !callsAt(tokens, at, name) || !is(tokens, at - 1, "::") || !isIdentifier(tokens, at - 2)) return false;
  const std::string& spelled = tokens[at - 2].text;
  return owner.starts_with('*') ? spelled.ends_with(owner.substr(1)) : spelled == owner;
}

// `name(` called on what a call answers: `....accessor().name(` or `->`.
bool callsOnAnswerOfAt(const Tokens& tokens, std::size_t at, const std::string& name) {
  return at >= 3 && callsAt(tokens, at, name) && (is(tokens, at - 1, ".") || is(tokens, at - 1, "->")) &&
         is(tokens, at - 2, ")") && is(tokens, at - 3, "(");
}

// SharedInstance<...>::set(nullptr), whose template arguments may hold any
// tokens.
bool dropsASharedInstanceAt(const Tokens& tokens, std::size_t at) {
  if (at < 3 || !callsAt(tokens, at, "set") || !is(tokens, at + 2, "nullptr") || !is(tokens, at - 1, "::") ||
      !is(tokens, at - 2, ">")) {
    return false;
  }
  int depth = 0;
  for (std::size_t back = at - 2; back > 0; --back) {
    if (is(tokens, back, ">")) ++depth;
    if (is(tokens, back, "<") && --depth == 0) return is(tokens, back - 1, "SharedInstance");
  }
  return false;
}

bool resetsASingleInstanceAt(const Tokens& tokens, std::size_t at) {
  // SingleInstances::resetAllForTesting(), the user defaults' and the payment
  // queue's own resets; VQTunables::reset(), ButtonAlert::reset().
  if (startsCallAt(tokens, at, "resetAllForTesting") || callsAt(tokens, at, "resetStandardUserDefaults") ||
      startsCallAt(tokens, at, "resetDefaultQueue") || callsMemberOfAt(tokens, at, "*Tunables", "reset") ||
      callsMemberOfAt(tokens, at, "ButtonAlert", "reset")) {
    return true;
  }
  // RunLoop::main().reset(), CameraSimulation::shared().reset(): a single
  // instance's accessor answering the instance to reset.
  if (callsOnAnswerOfAt(tokens, at, "reset") && is(tokens, at - 5, "::") && isIdentifier(tokens, at - 4)) return true;
  // NotificationCenter::defaultCenter().removeAllObservers().
  if (callsOnAnswerOfAt(tokens, at, "removeAllObservers") && is(tokens, at - 4, "defaultCenter")) return true;
  return dropsASharedInstanceAt(tokens, at);
}

bool resetsASingleInstance(const Tokens& tokens, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at) {
    if (resetsASingleInstanceAt(tokens, at)) return true;
  }
  return false;
}

// GoogleTest's set-up and tear-down hooks.
const std::set<std::string> kHooks = {"SetUp",         "TearDown",        "SetUpTestSuite", "TearDownTestSuite",
                                      "SetUpTestCase", "TearDownTestCase"};
// What may stand between a function's parameters and its body or
// initialiser list.
const std::set<std::string> kQualifiers = {"const", "override", "final", "noexcept", "&", "&&"};
// What stands before a constructor's or destructor's name where it is
// declared: the class's scope, the "~", or the start of a member.
const std::set<std::string> kBeforeAConstructor = {"::", "~", ";", "{", "}", ":", "explicit"};

// The names of the classes and structs `tokens` defines.
std::set<std::string> classNames(const Tokens& tokens) {
  std::set<std::string> names;
  for (std::size_t at = 0; at + 2 < tokens.size(); ++at) {
    if (!(is(tokens, at, "class") || is(tokens, at, "struct")) || !isIdentifier(tokens, at + 1)) continue;
    const std::size_t after = at + (is(tokens, at + 2, "final") ? 3 : 2);
    if (is(tokens, after, ":") || is(tokens, after, "{")) names.insert(tokens[at + 1].text);
  }
  return names;
}

// Whether tokens[at] names a fixture hook: one of GoogleTest's or a
// constructor or destructor of a class the file defines.
bool isHookName(const Tokens& tokens, std::size_t at, const std::set<std::string>& classes) {
  if (!isIdentifier(tokens, at) || !is(tokens, at + 1, "(")) return false;
  if (kHooks.contains(tokens[at].text)) return true;
  return classes.contains(tokens[at].text) && (at == 0 || kBeforeAConstructor.contains(tokens[at - 1].text));
}

// The index of the "{" opening the body of the function whose name is at
// tokens[at], past its parameters, qualifiers and initialiser list;
// tokens.size() when it is only declared, or called.
std::size_t bodyOf(const Tokens& tokens, std::size_t at) {
  std::size_t next = closingToken(tokens, at + 1) + 1;
  while (next < tokens.size() && kQualifiers.contains(tokens[next].text)) ++next;
  if (!is(tokens, next, ":")) return is(tokens, next, "{") ? next : tokens.size();
  // Each initialiser is a name and its arguments, in parentheses or braces.
  for (++next; next < tokens.size();) {
    while (next < tokens.size() && !is(tokens, next, "(") && !is(tokens, next, "{") && !is(tokens, next, ";")) ++next;
    if (!is(tokens, next, "(") && !is(tokens, next, "{")) return tokens.size();
    next = closingToken(tokens, next) + 1;
    if (!is(tokens, next, ",")) break;
    ++next;
  }
  return is(tokens, next, "{") ? next : tokens.size();
}

// The lines of the test file's set-up and tear-down code (hooks,
// constructors and destructors) that reset a single instance.
std::vector<std::size_t> fixtureResets(const std::string& text) {
  const Tokens tokens = tokenize(text);
  const auto classes = classNames(tokens);
  std::vector<std::size_t> found;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (!isHookName(tokens, at, classes)) continue;
    const std::size_t open = bodyOf(tokens, at);
    if (open < tokens.size() && resetsASingleInstance(tokens, open, closingToken(tokens, open))) {
      found.push_back(tokens[at].line);
    }
  }
  return found;
}

// The calls that schedule work for later by hand: the run loop's, a
// queue's, and a timer made outside a Ticker.
const std::set<std::string> kHandDelays = {"scheduleAt", "asyncAfter", "scheduledTimerWithTimeInterval",
                                           "timerWithTimeInterval"};

// The lines of `text` that schedule work for later other than through an
// owner's after() or a Ticker: `loop.scheduleAt(`, `queue->asyncAfter(`,
// `Timer::scheduledTimerWithTimeInterval(`.
std::set<std::size_t> handDelays(const std::string& text) {
  const Tokens tokens = tokenize(text);
  std::set<std::size_t> found;
  for (std::size_t at = 1; at < tokens.size(); ++at) {
    if (!kHandDelays.contains(tokens[at].text) || tokens[at].kind != Kind::Identifier || !is(tokens, at + 1, "(")) {
      continue;
    }
    if (is(tokens, at - 1, ".") || is(tokens, at - 1, "->") || is(tokens, at - 1, "::")) found.insert(tokens[at].line);
  }
  return found;
}

// Line `number` (1-based) of `text`.
std::string lineOf(const std::string& text, std::size_t number) {
  std::size_t start = 0;
  for (std::size_t line = 1; line < number && start != std::string::npos; ++line) {
    start = text.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return text.substr(start, text.find('\n', start) - start);
}

TEST(SourceRules, TheAppAndTheEngineReadTimeOnlyFromTheClockAndNeverSleep) {
  for (const std::string area : {"Src", "engine"}) {
    const auto files = sourceFiles(area);
    ASSERT_FALSE(files.empty()) << area;
    for (const auto& file : files) {
      const std::string text = readFile(sourceRoot() / file);
      for (const auto line : clockReadsOrSleeps(text)) {
        ADD_FAILURE() << file << ":" << line
                      << " reads the time, sleeps or waits on the real clock itself: " << lineOf(text, line);
      }
    }
  }
}

// The one timer kind the app keeps makes its timers itself.
constexpr const char* kTickerFile = "Src/ui/Ticker.h";

TEST(SourceRules, TheAppSpellsADelayedCallOneWay) {
  const auto files = sourceFiles("Src");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    if (file == kTickerFile) continue;
    const std::string text = readFile(sourceRoot() / file);
    for (const auto line : handDelays(text)) {
      ADD_FAILURE() << file << ":" << line
                    << " schedules work by hand, not by its owner's after() or a Ticker: " << lineOf(text, line);
    }
  }
}

// The test environment and the reset list's own tests are where resets
// belong; these rules' own tests spell out the breaks they catch.
bool mayResetSingleInstances(const std::string& file) {
  return file.starts_with("tests/support/") || file.starts_with("tests/layout/") ||
         file == "tests/platform/foundation/SingleInstancesTest.cpp";
}

TEST(SourceRules, NoFixtureResetsASingleInstanceByHand) {
  const auto files = sourceFiles("tests");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    if (mayResetSingleInstances(file)) continue;
    const std::string text = readFile(sourceRoot() / file);
    for (const auto line : fixtureResets(text)) {
      ADD_FAILURE() << file << ":" << line << ": " << lineOf(text, line) << "... resets a single instance by hand";
    }
  }
}

struct Case {
  const char* what;
  std::string code;
};

TEST(SourceRules, CatchesEachSpellingOfAClockReadASleepOrARealClockWait) {
  const std::vector<Case> breaks = {
      {"the system clock", "auto now = std::chrono::system_clock::now();"},
      {"the steady clock", "const auto t0 = std::chrono::steady_clock::now();"},
      {"the high-resolution clock", "const auto t0 = std::chrono::high_resolution_clock::now();"},
      {"gettimeofday", "gettimeofday(&tv, nullptr);"},
      {"clock_gettime", "clock_gettime(CLOCK_MONOTONIC, &ts);"},
      {"time(nullptr)", "const time_t now = time(nullptr);"},
      {"std::time(&t)", "std::time_t t; std::time(&t);"},
      {"::time(0)", "return ::time(0);"},
      {"sleep_for", "std::this_thread::sleep_for(std::chrono::milliseconds(5));"},
      {"sleep_until", "std::this_thread::sleep_until(deadline);"},
      {"usleep", "usleep(1000);"},
      {"nanosleep", "nanosleep(&pause, nullptr);"},
      {"sleep", "sleep(1);"},
      {"a condition variable's wait_for", "cv.wait_for(lock, std::chrono::seconds(1), [&] { return done; });"},
      {"a condition variable's wait_until", "done_->wait_until(lock, deadline);"},
      {"a future's wait_for", "if (reply.wait_for(std::chrono::seconds(1)) == std::future_status::ready) {}"},
      {"a sleep after a string holding //", "const std::string url = \"http://127.0.0.1/\"; sleep(1);"},
      {"a sleep after a raw string holding // and a quote", "auto page = R\"x(<a href=\"//\">)x\"; usleep(5);"},
      {"a sleep after a character literal quote", "if (c == '\"') sleep(1); // \""},
      {"a sleep after digit separators", "const int n = 1'000'000; usleep(n);"},
      {"a sleep after a block comment", "/* \" // */ usleep(5);"},
      {"a sleep in a macro", "#define PAUSE \\\n  usleep(5)"},
  };
  for (const auto& [what, code] : breaks) EXPECT_EQ(clockReadsOrSleeps(code).size(), 1u) << what << ": " << code;

  const std::vector<Case> allowed = {
      {"the one clock", "const double now = foundation::Clock::monotonic();"},
      {"a wait on the one clock", "clock->waitFor(lock, condition, 5, [&] { return done; });"},
      {"a comment", "// never sleep_for here: the clock moves"},
      {"a block comment", "/* usleep(5) would hold the thread */"},
      {"a line comment a backslash continues", "// the old wait: \\\n usleep(5);"},
      {"a string", "log(\"sleep(1) is not called\");"},
      {"a raw string", "auto text = R\"(std::this_thread::sleep_for(1s); time(nullptr))\";"},
      {"a member named sleep", "player->sleep();"},
      {"a member named time", "const double at = message.time();"},
      {"another scope's time", "const double at = foundation::Clock::time();"},
      {"a declaration named time", "double time() const;"},
      {"a name holding sleep", "session.sleepTimer(5);"},
  };
  for (const auto& [what, code] : allowed) EXPECT_TRUE(clockReadsOrSleeps(code).empty()) << what << ": " << code;
}

TEST(SourceRules, CatchesEachSpellingOfADelayedCallByHand) {
  const std::vector<Case> breaks = {
      {"the run loop's delayed work",
       "foundation::RunLoop::main().scheduleAt(foundation::Clock::monotonic() + 1, [this] { retry(); });"},
      {"a queue's delayed work", "foundation::DispatchQueue::main()->asyncAfter(2, [self] { self->start(); });"},
      {"a queue's delayed work through a variable", "queue.asyncAfter(delay, work);"},
      {"a timer of its own", "timer_ = foundation::Timer::scheduledTimerWithTimeInterval(1, false, tick);"},
      {"a timer not yet scheduled", "auto timer = Timer::timerWithTimeInterval(1, true, tick);"},
      {"a call laid over two lines", "loop\n    .scheduleAt(\n        due, work);"},
  };
  for (const auto& [what, code] : breaks) EXPECT_EQ(handDelays(code).size(), 1u) << what << ": " << code;

  const std::vector<Case> allowed = {
      {"the owner's after()", "lifeline_.after(this, kRetryDelay, [this] { retry(); });"},
      {"a screen's after()", "after(kFadeSeconds, [this] { fade(); });"},
      {"a Ticker", "retry_.startOnce(kRetryDelay, lifeline_.bind(this, [this](foundation::Timer&) { retry(); }));"},
      {"a comment", "// never RunLoop::main().scheduleAt(...) here"},
      {"a string", "log(\"asyncAfter(1, work)\");"},
      {"a name holding one", "retry.scheduleAtMost(3);"},
  };
  for (const auto& [what, code] : allowed) EXPECT_TRUE(handDelays(code).empty()) << what << ": " << code;
}

TEST(SourceRules, CatchesEachSpellingOfAHandResetInAFixture) {
  const std::vector<Case> breaks = {
      {"in SetUp", "class RoomTest : public ::testing::Test {\n void SetUp() override { ButtonAlert::reset(); }\n};"},
      {"in TearDown", "void TearDown() override { SKPaymentQueue::resetDefaultQueueForTesting(); }"},
      {"in a static SetUpTestSuite",
       "static void SetUpTestSuite() { foundation::SingleInstances::resetAllForTesting(); }"},
      {"in a static TearDownTestSuite", "static void TearDownTestSuite() { VQTunables::reset(); }"},
      {"in the older SetUpTestCase", "static void SetUpTestCase() { ButtonAlert::reset(); }"},
      {"in the older TearDownTestCase", "static void TearDownTestCase() { ButtonAlert::reset(); }"},
      {"in a constructor after its initialiser list",
       "class RoomTest : public ::testing::Test {\n protected:\n  RoomTest()\n      : room(std::make_shared<Room>()),\n"
       "        seen{0} {\n    SharedInstance<InAppPurchase>::set(nullptr);\n  }\n};"},
      {"in a destructor defined outside its class",
       "struct RoomTest : ::testing::Test { ~RoomTest() override; };\nRoomTest::~RoomTest() { ButtonAlert::reset(); }"},
      {"in a constructor defined outside its class",
       "struct RoomTest : ::testing::Test { RoomTest(); };\nRoomTest::RoomTest() { VQClientTunables::reset(); }"},
      {"in a fixture on one line",
       "class RoomTest : public ::testing::Test { void SetUp() override { ButtonAlert::reset(); } };"},
      {"in a nested block",
       "void SetUp() override {\n  if (ready) { foundation::UserDefaults::resetStandardUserDefaults(); }\n}"},
      {"after a brace in a string", "void SetUp() override { log(\"}\"); ButtonAlert::reset(); }"},
      {"through a stand-in's accessor", "void SetUp() override { services::CameraSimulation::shared().reset(); }"},
      {"through the run loop's accessor", "void TearDown() override { foundation::RunLoop::main().reset(); }"},
      {"the notification center's observers",
       "void TearDown() override { NotificationCenter::defaultCenter().removeAllObservers(); }"},
      {"a shared instance dropped", "void TearDown() override { SharedInstance<std::map<int, Room>>::set(nullptr); }"},
  };
  for (const auto& [what, code] : breaks) EXPECT_EQ(fixtureResets(code).size(), 1u) << what << ":\n" << code;

  const std::vector<Case> allowed = {
      {"a hook that resets nothing", "void SetUp() override { harness.start(); }"},
      {"a reset named in a comment",
       "void SetUp() override { harness.start(); }  // SKPaymentQueue::resetDefaultQueueForTesting() is the environment's"},
      {"a reset named in a string", "void SetUp() override { log(\"ButtonAlert::reset()\"); }"},
      {"a fixture's own member", "class RoomTest : ::testing::Test {\n  void relaunch() { ButtonAlert::reset(); }\n};"},
      {"a test's body", "TEST_F(RoomTest, Relaunch) { SharedInstance<InAppPurchase>::set(nullptr); }"},
      {"a hook only declared", "void SetUp() override;\nvoid helper() { ButtonAlert::reset(); }"},
      {"a hook called", "void relaunch() { SetUp(); ButtonAlert::reset(); }"},
      {"a reset of what the fixture owns", "void TearDown() override { server.reset(); player->reset(); }"},
      {"a shared instance replaced", "void SetUp() override { SharedInstance<Api>::set(api); }"},
  };
  for (const auto& [what, code] : allowed) EXPECT_TRUE(fixtureResets(code).empty()) << what << ":\n" << code;
}

}  // namespace
}  // namespace layouttest
