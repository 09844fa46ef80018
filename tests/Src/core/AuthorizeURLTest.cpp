/*
 * Runs AuthorizeURL against a scripted local app server and checks both directions of a call: the
 * signed request the server received, and the completion, toast, wait view and alert its reply
 * leads to. Most tests script a reply, start a request through the fixture, serve the main queue
 * until the completion has counted itself in an Outcome, and then read the server's recorded
 * requests. The wait view, the toast view and the alert are app-wide, so tests that run several
 * rounds reset what they compare between rounds. Where no completion is due, a test waits for the
 * transport to go idle instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "Src/core/AuthorizeURL.h"
#include "Src/core/UpgradeAlertView.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/core/ServerAPITestSupport.h"
#include "tests/support/Gate.h"

namespace {

using foundation::Value;
using servertest::ServerAPITest;

// Builds a parameter or reply dictionary from a braced list. A nullptr entry is passed to
// setObject as well, which the test of parameters without a value relies on.
Value dictionary(std::initializer_list<std::pair<const char*, Value>> entries) {
  Value dict = Value::makeDictionary();
  for (const auto& [key, value] : entries) dict.setObject(value, key);
  return dict;
}

// What one completion reported. It counts calls rather than setting a flag, so a completion that
// ran twice shows up as 2. A waiter takes calls > 0 as the sign that the other fields are filled
// in.
struct Outcome {
  int calls = 0;
  bool success = false;
  Value reply;
  bool hadError = false;
  bool onMainThread = false;
};

// Starts one request and serves the main queue until its completion ran.
class AuthorizeURLTest : public ServerAPITest {
 protected:
  void SetUp() override {
    ServerAPITest::SetUp();
    // With no user id and no advertising identifier, neither Luid nor deviceid is sent. The sign
    // then covers just a, ios, m, networktype and the test's own parameters.
    client = makeClient("", std::nullopt);
  }

  // Turns the asynchronous request into a blocking one. The completion writes to the local outcome
  // by reference, so the method must not return before that has happened.
  Outcome call(const std::string& module, const std::string& action, const Value& params) {
    Outcome outcome;
    start(module, action, params, false, outcome);
    servertest::waitFor([&] { return outcome.calls > 0; });
    return outcome;
  }

  // Starts one request that reports into `outcome`, which outlives it.
  void start(const std::string& module, const std::string& action, const Value& params, bool waitView,
             Outcome& outcome) {
    // Toasts are off, and the last switch is on so that a transport failure also reaches the
    // completion. Without it, call() would wait for a completion that never comes after a dropped
    // connection.
    client->startWithM(
        module, action, params, waitView, false, false, true,
        [&outcome](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr& error) {
          ++outcome.calls;
          outcome.success = success;
          outcome.reply = reply;
          outcome.hadError = error != nullptr;
          outcome.onMainThread = foundation::RunLoop::isMainThread();
        },
        screen);
  }

  // Whether the window, drawn as the screen shows it, has the dark wait
  // square in its middle: a point inside the square's rounded corners is
  // darker than the white screen beside it.
  bool waitSquareDrawn() {
    // The comparison needs a light surround, so the root view is painted white first. With 255
    // outside the square, the point 6 inside its left edge must read below 191 to count as drawn.
    // Both points lie at half the square's height, away from the rounded corners.
    harness.keyWindow()->rootViewController()->view()->setBackgroundColor(uikit::UIColor::whiteColor());
    const auto drawn = uikit::renderToImage(*harness.keyWindow(), 1);
    const uikit::CGRect square = PopManager::sharedInstance().waitView->frame();
    const int y = static_cast<int>(square.origin.y + square.size.height / 2);
    const auto red = [&](double x) { return drawn->pixelAt(static_cast<int>(x), y) >> 24; };
    return red(square.origin.x + kInsideSquare) + kDarker < red(square.origin.x - kInsideSquare);
  }

  static constexpr double kInsideSquare = 6;    // points in from the square's left edge (or out from it)
  static constexpr std::uint32_t kDarker = 64;  // how much darker than the screen the square draws

  // Gives an empty request when the server has received nothing, so a test then fails on its
  // expectations instead of reading past an empty list.
  peers::AppRequest lastRequest() const {
    auto requests = server.requests();
    return requests.empty() ? peers::AppRequest() : requests.back();
  }

  // Replaced by tests that need a user id or an advertising identifier. SetUp makes the plain one
  // anew for each test.
  std::unique_ptr<AuthorizeURL> client;
  // The requests of the screen that starts them.
  const std::shared_ptr<ScreenRequests> screen = std::make_shared<ScreenRequests>();
};

TEST_F(AuthorizeURLTest, SignTakesValuesInByteOrderOfTheirKeysThenThePhrase) {
  // Every row also carries the common "ios" (2) and "networktype" (0), and
  // "m" = "Mod", "a" = "act". `values` is the expected text before the phrase.
  struct Row {
    const char* rule;
    Value params;
    std::string values;
  };
  // In the first row the keys sort as Zed, a, alpha, ios, m, networktype, because upper case
  // letters have lower byte values. Their values z, act, x, 2, Mod, 0 joined without separators
  // give zactx2Mod0. In the numbers row neg comes before networktype, so -7 stands ahead of the
  // final 0.
  const Row rows[] = {
      {"case-sensitive: upper case before lower case", dictionary({{"Zed", "z"}, {"alpha", "x"}}), "zactx2Mod0"},
      {"a key before the longer keys it begins", dictionary({{"ab", "2"}, {"abc", "3"}, {"i", "4"}}), "act2342Mod0"},
      {"numbers in decimal", dictionary({{"n", 42}, {"neg", -7}, {"d", 2.5}}), "act2.52Mod42-70"},
      {"values with no text add nothing", dictionary({{"e", ""}, {"f", "F"}}), "actF2Mod0"},
      {"the caller's value replaces a common one", dictionary({{"ios", "9"}}), "act9Mod0"},
      // The whole value is signed: the phrase must not be cut off after a zero byte.
      {"a zero byte is signed like any other", dictionary({{"z", std::string("x\0y", 3)}}),
       std::string("act2Mod0x\0y", 11)},
  };
  for (const Row& row : rows) {
    server.script("Mod", "act", peers::AppReply::envelope(1, ""));
    const Outcome outcome = call("Mod", "act", row.params);
    const peers::AppRequest request = lastRequest();
    EXPECT_TRUE(request.signValid) << row.rule;
    // The expected digest is computed here from the row's text, independently of the client.
    // signValid above is the server's own verdict, so client and server agreeing on a wrong order
    // would still fail here.
    EXPECT_EQ(request.param("sign"),
              foundation::Digest::md5(row.values + ServerAPISettings::kDefaultRequestSignPhrase))
        << row.rule;
    EXPECT_TRUE(outcome.success) << row.rule;
  }
}

TEST_F(AuthorizeURLTest, FollowCallSignsInTheDocumentedKeyOrder) {
  client = makeClient("u9", "IDFA-1");
  server.script("User", "doFocus", peers::AppReply::envelope(1, ""));
  call("User", "doFocus", dictionary({{"accesskey", "k"}, {"uid", "7"}, {"type", "1"}}));
  // Luid, a, accesskey, deviceid, ios, m, networktype, type, uid.
  EXPECT_EQ(lastRequest().param("sign"),
            foundation::Digest::md5(std::string("u9doFocuskIDFA-12User017") +
                                    ServerAPISettings::kDefaultRequestSignPhrase));
  EXPECT_TRUE(lastRequest().signValid);
}

TEST_F(AuthorizeURLTest, CommonParametersTravelInTheBodyAndRouteOnlyInTheQuery) {
  struct Row {
    const char* who;
    std::string uid;
    std::optional<std::string> idfa;
    bool luid;
    bool deviceid;
  };
  // The last two rows differ in how the identifier is missing: one has none, the other an empty
  // text. Both must leave deviceid out altogether rather than send it empty.
  const Row rows[] = {
      {"logged in, tracking on", "u1", "AD-ID", true, true},
      {"logged out", "", "AD-ID", false, true},
      {"tracking off", "u1", std::nullopt, true, false},
      {"tracking gives an empty identifier", "u1", "", true, false},
  };
  for (const Row& row : rows) {
    client = makeClient(row.uid, row.idfa);
    server.clearRequests();
    // ios is also a common parameter, normally 2, so the 5 shows which one wins. gone has a null
    // value and must not appear in the body under its name.
    call("Index", "haveNewSysmsg", dictionary({{"ios", 5}, {"gone", nullptr}, {"limit", "20"}}));
    const peers::AppRequest request = lastRequest();
    EXPECT_EQ(request.target, "/?m=Index&a=haveNewSysmsg") << row.who;
    EXPECT_TRUE(request.signValid) << row.who;
    EXPECT_EQ(request.param("ios"), "5") << row.who << ": the caller wins";
    EXPECT_EQ(request.param("networktype"), "0") << row.who;
    EXPECT_EQ(request.param("limit"), "20") << row.who;
    EXPECT_FALSE(request.has("gone")) << row.who << ": a parameter without a value is left out";
    EXPECT_FALSE(request.has("m") || request.has("a")) << row.who;
    // The sign belongs to the body. The exact target above already fixes the query to m and a, in
    // that order.
    EXPECT_FALSE(request.query.count("sign")) << row.who;
    EXPECT_EQ(request.has("Luid"), row.luid) << row.who;
    if (row.luid) {
      EXPECT_EQ(request.param("Luid"), row.uid) << row.who;
    }
    EXPECT_EQ(request.has("deviceid"), row.deviceid) << row.who;
    // The guard is needed for the row without an identifier, where dereferencing idfa would read
    // an empty optional.
    if (row.deviceid) {
      EXPECT_EQ(request.param("deviceid"), *row.idfa) << row.who;
    }
  }
}

TEST_F(AuthorizeURLTest, NetworkTypeTravelsAsReportedAndStartsAtNone) {
  call("Index", "badwords", Value());
  EXPECT_EQ(lastRequest().param("networktype"), "0");
  // The client stays the same across both calls, so the changed value shows that the network type
  // is read for each request and not kept from when the client was made.
  reachability->set(net::NetworkType::WiFi);
  call("Index", "badwords", Value());
  EXPECT_EQ(lastRequest().param("networktype"), "2");
}

// The four switches W, P, E, N.
struct Switches {
  // As the test below uses them: w shows the wait view, p toasts the message of an accepted reply,
  // e toasts refusals and transport failures, and n brings the completion after a transport
  // failure. A reply that did arrive reaches the completion whatever n is.
  bool w, p, e, n;
};

TEST_F(AuthorizeURLTest, ReplyCheckAndTheFourSwitches) {
  // Accepted completes with success. Refused and NewVersion complete without success but also
  // without an error, since a reply did arrive; NewVersion shows the alert in place of a toast.
  // Transport carries an error and completes just when the fourth switch is on.
  enum class Kind { Accepted, Refused, NewVersion, Transport };
  struct Case {
    const char* name;
    peers::AppReply reply;
    Kind kind;
    const char* message;  // the text toasted when a switch asks for one
    bool cancel = false;
  };
  auto withSigning = [](peers::AppReply reply, peers::AppReply::Signing signing) {
    reply.signing = signing;
    return reply;
  };
  auto withStatus = [](peers::AppReply reply, int status) {
    reply.status = status;
    return reply;
  };
  // The delay of 1000 ms keeps the request running while the test cancels it. An immediate answer
  // could win the race and turn the case into an accepted one.
  auto slow = [] {
    peers::AppReply reply = peers::AppReply::envelope(1, "late");
    reply.delayMs = 1000;
    return reply;
  };
  auto closed = [] {
    peers::AppReply reply = peers::AppReply::envelope(1, "cut");
    reply.closeConnection = true;
    return reply;
  };
  using Signing = peers::AppReply::Signing;
  // A reply whose sign check fails is toasted as 非法操作 and not with its own msg. A nosign of 1
  // lifts the check, while a null nosign counts as absent: the same body is refused unsigned and
  // accepted signed. With status 500 even a valid, signed body is a transport failure.
  const Case cases[] = {
      {"flag 1 signed", peers::AppReply::envelope(1, "好"), Kind::Accepted, "好"},
      {"flag 1 signed wrongly", withSigning(peers::AppReply::envelope(1, "好"), Signing::Invalid), Kind::Refused,
       "非法操作"},
      {"flag 1 without a sign header", withSigning(peers::AppReply::envelope(1, "好"), Signing::Absent), Kind::Refused,
       "非法操作"},
      {"nosign", withSigning(peers::AppReply::envelope(1, "ok", dictionary({{"nosign", 1}})), Signing::Absent),
       Kind::Accepted, "ok"},
      {"null nosign, unsigned",
       withSigning(peers::AppReply::raw(200, R"({"flag":1,"msg":"ok","nosign":null})"), Signing::Absent), Kind::Refused,
       "非法操作"},
      {"null nosign, signed", peers::AppReply::raw(200, R"({"flag":1,"msg":"ok","nosign":null})"), Kind::Accepted,
       "ok"},
      {"flag as text", peers::AppReply::raw(200, R"({"flag":"1","msg":"ok"})"), Kind::Accepted, "ok"},
      {"flag -10", peers::AppReply::envelope(-10, "请升级"), Kind::NewVersion, ""},
      {"other flag", peers::AppReply::envelope(2, "余额不足"), Kind::Refused, "余额不足"},
      {"not JSON", peers::AppReply::raw(200, "<html>oops</html>"), Kind::Refused, ""},
      {"not UTF-8, signed", peers::AppReply::raw(200, "{\"flag\":1,\"msg\":\"\xff\"}"), Kind::Refused, ""},
      {"HTTP 500 with a valid body", withStatus(peers::AppReply::envelope(1, "ok"), 500), Kind::Transport,
       "_(・ω・｣ ∠)连...连不上网了"},
      {"connection closed", closed(), Kind::Transport, "_(・ω・｣ ∠)连...连不上网了"},
      {"cancelled with its screen", slow(), Kind::Transport, "", true},
  };
  // All on, all off, and two opposite mixes, so each switch is seen on twice and off twice in
  // every case.
  const Switches switchSets[] = {{true, true, true, true}, {false, false, false, false},
                                 {true, false, true, false}, {false, true, false, true}};
  const auto toastView = PopNewView::sharedInstance();
  const auto window = harness.keyWindow();
  for (const Case& c : cases) {
    for (const Switches& s : switchSets) {
      const std::string label = std::string(c.name) + " W" + std::to_string(s.w) + " P" + std::to_string(s.p) +
                                " E" + std::to_string(s.e) + " N" + std::to_string(s.n);
      server.script("Live", "gifts", c.reply);
      // The toast view is shared, so the text of the previous round would otherwise be taken for
      // this round's toast.
      toastView->dismissFromSuperView();
      toastView->message.clear();

      Outcome outcome;
      client->startWithM(
          "Live", "gifts", Value(), s.w, s.p, s.e, s.n,
          [&outcome](const AFNetGetData::Task&, const Value& replyValue, bool success,
                     const AFNetGetData::ErrorPtr& error) {
            ++outcome.calls;
            outcome.success = success;
            outcome.reply = replyValue;
            outcome.hadError = error != nullptr;
          },
          screen);
      // Checked before the main queue is served again, so the wait view must already be up when
      // startWithM returns.
      EXPECT_EQ(PopManager::sharedInstance().isShow, s.w) << label;
      // The same screen is cancelled in each of the four rounds of this case, and later rounds
      // still start requests on it. Cancelling therefore ends the running requests without closing
      // the screen object to new ones.
      if (c.cancel) screen->cancelAll();
      // Without the fourth switch a transport failure makes no completion call, so there is no
      // call to wait for and the end of the transport's work is awaited instead.
      const bool completes = c.kind != Kind::Transport || s.n;
      if (completes) {
        servertest::waitFor([&] { return outcome.calls > 0; });
      } else {
        servertest::waitUntilTransportIdle(*transport);
      }
      // Lets work still queued on the main queue finish before the views are inspected. It also
      // gives an unwanted second completion the chance to show up in the count.
      harness.runUntilIdle();

      EXPECT_FALSE(PopManager::sharedInstance().isShow) << label << ": the wait view is hidden on every outcome";
      EXPECT_EQ(outcome.calls, completes ? 1 : 0) << label;
      EXPECT_EQ(outcome.success, c.kind == Kind::Accepted) << label;
      EXPECT_EQ(outcome.hadError, c.kind == Kind::Transport && s.n) << label;
      // The prefix picks the two unreadable bodies, "not JSON" and "not UTF-8, signed", so the
      // case names are part of the logic here. Renaming one of them would silently drop its check.
      if (completes && (c.kind == Kind::Transport || std::string(c.name).starts_with("not "))) {
        EXPECT_TRUE(outcome.reply.isNull()) << label;
      }
      if (c.kind == Kind::Refused && std::string(c.name) == "other flag") {
        EXPECT_EQ(outcome.reply["flag"].intValue(), 2) << label << ": the caller reads the refusal's flag";
      }

      // A cancel is no failure: it says nothing.
      const bool toasts = (c.kind == Kind::Accepted && s.p) || (c.kind == Kind::Refused && s.e) ||
                          (c.kind == Kind::Transport && s.e && !c.cancel);
      EXPECT_EQ(toastView->message, toasts ? std::string(c.message) : std::string()) << label;
      // Cases that expect an empty text, such as "not JSON", say nothing about where the toast
      // view hangs, so the window is compared just for a real message.
      if (toasts && *c.message) {
        EXPECT_EQ(toastView->mySuperView.lock(), window) << label;
      }

      // The alert does not depend on the switches: flag -10 brings it even with all four off. It
      // is removed at the end of the round, or the next round would find it and fail.
      const auto alert = harness.findView<UpgradeAlertView>();
      EXPECT_EQ(alert != nullptr, c.kind == Kind::NewVersion) << label;
      if (alert) {
        EXPECT_EQ(alert->titleLabel()->text(), "有新版本") << label;
        EXPECT_EQ(alert->messageLabel()->text(), "请升级") << label;
        alert->removeFromSuperview();
      }
    }
  }
}

TEST_F(AuthorizeURLTest, NewVersionButtonClosesTheAlertAndOpensTheStorePage) {
  server.script("Live", "liveStatus", peers::AppReply::envelope(-10, "1.2.0 上线了"));
  const Outcome outcome = call("Live", "liveStatus", Value());
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.reply["msg"].stringValue(), "1.2.0 上线了");
  const auto alert = harness.findView<UpgradeAlertView>();
  // Asserts rather than expects, because the lines below dereference the alert.
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->button()->currentTitle(), "愉♂悦升级");
  EXPECT_EQ(storeOpenings, 0);
  // The tap goes through the button's visible text, as a user would find it, and must both open
  // the store once and take the alert out of the window.
  EXPECT_TRUE(harness.tap(harness.findViewWithText("愉♂悦升级")));
  EXPECT_EQ(storeOpenings, 1);
  EXPECT_EQ(harness.findView<UpgradeAlertView>(), nullptr);
}

// A server may close a kept-alive connection after reading a request,
// without a byte of answer. The request may have taken effect (a gift
// charged), so it is one failure, never sent again by the transport; the
// next request goes through.
TEST_F(AuthorizeURLTest, RequestOnAConnectionClosedWithoutAnAnswerIsNotSentAgain) {
  peers::AppReply dropped = peers::AppReply::envelope(1, "never answered");
  dropped.dropWithoutAnswer = true;
  server.script("Live", "gifts", peers::AppReply::envelope(1, "first"));
  server.script("Live", "gifts", dropped);
  // This reply is bait. A resend of the dropped request would consume it, making the second call
  // succeed and the server count 3 requests instead of 2. As things should go, it answers the
  // third call.
  server.script("Live", "gifts", peers::AppReply::envelope(1, "charged twice"));

  EXPECT_TRUE(call("Live", "gifts", Value()).success) << "leaves a kept-alive connection behind";
  const Outcome failed = call("Live", "gifts", Value());
  EXPECT_FALSE(failed.success);
  EXPECT_TRUE(failed.hadError);
  EXPECT_EQ(failed.calls, 1);
  EXPECT_EQ(server.requests().size(), 2u) << "the dropped request was sent once";

  const Outcome next = call("Live", "gifts", Value());
  EXPECT_TRUE(next.success);
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(AuthorizeURLTest, RequestStartedOffTheMainThreadStillReportsOnIt) {
  server.script("Index", "badwords", peers::AppReply::envelope(1, "", dictionary({{"deny", "x"}})));
  Outcome outcome;
  std::atomic<bool> started{false};
  // The block refers to locals of this test, so the test must not end before the block has set
  // started.
  foundation::DispatchQueue::global()->async([&] {
    client->startWithM(
        "Index", "badwords", Value(), true, false, false, false,
        [&outcome](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
          ++outcome.calls;
          outcome.success = success;
          outcome.reply = reply;
          outcome.onMainThread = foundation::RunLoop::isMainThread();
        },
        screen);
    started = true;
    // The answer may reach the main thread before this line: wake its wait.
    foundation::RunLoop::main().wake();
  });
  // Waits for both events because they can come in either order. started is atomic since the
  // global queue's thread writes it, while the outcome is expected to be written on the main
  // thread, which is also the one reading it here.
  servertest::waitFor([&] { return outcome.calls > 0 && started; });
  EXPECT_TRUE(started);
  EXPECT_TRUE(outcome.success);
  EXPECT_TRUE(outcome.onMainThread);
  EXPECT_EQ(outcome.reply["deny"].stringValue(), "x");
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
}

// Regression: the first of two requests with the wait view to end hid the
// one app-wide wait view while the other still ran. Each request holds a
// sign of its own: the wait view stays drawn until the last one ends.
TEST_F(AuthorizeURLTest, TheFirstOfTwoWaitingRequestsToEndLeavesTheWaitViewOfTheOther) {
  supporttest::Gate held;
  // The server holds the answer to closeLive until the gate opens, which fixes the order of the
  // two endings without relying on timing.
  server.setHandler("Live", "closeLive", [&held](const peers::AppRequest&) {
    held.wait();
    return peers::AppReply::envelope(1, "");
  });
  server.script("Live", "gifts", peers::AppReply::envelope(1, ""));
  // Makes sure the square is absent to begin with, so that the later sightings come from these
  // requests.
  EXPECT_FALSE(waitSquareDrawn());

  Outcome slow;
  Outcome quick;
  start("Live", "closeLive", Value(), true, slow);
  start("Live", "gifts", Value(), true, quick);
  harness.advance(1);
  EXPECT_TRUE(waitSquareDrawn());
  servertest::waitFor([&] { return quick.calls > 0; });
  harness.advance(1);
  // Shows that closeLive is still unanswered, so the square seen next must belong to it.
  EXPECT_EQ(slow.calls, 0);
  EXPECT_TRUE(waitSquareDrawn()) << "the request still running keeps its wait view";

  held.open();
  servertest::waitFor([&] { return slow.calls > 0; });
  harness.advance(1);
  EXPECT_TRUE(quick.success && slow.success);
  EXPECT_FALSE(waitSquareDrawn()) << "the last request to end takes the wait view away";
  EXPECT_EQ(PopManager::sharedInstance().waitView->superview(), nullptr);
}

// Whose a request is decides where its wait view goes: a screen's request
// takes it away when the screen goes (cancelled); one that outlives its
// screen also, but runs on to its reply; one of the app's own never shows it.
TEST_F(AuthorizeURLTest, TheWaitViewGoesWithTheScreenWhoseRequestItIs) {
  struct Case {
    const char* name;
    bool ofAScreen;
    bool outlives;
  };
  const Case cases[] = {
      {"the screen's", true, false}, {"outliving its screen", true, true}, {"the app's", false, false}};
  for (const Case& c : cases) {
    // The round ends by expecting an empty text, so anything left by an earlier test or round has
    // to go first.
    PopNewView::sharedInstance()->message.clear();
    supporttest::Gate held;
    server.setHandler("Live", "closeLive", [&held](const peers::AppRequest&) {
      held.wait();
      return peers::AppReply::envelope(1, "");
    });
    const auto requests = std::make_shared<ScreenRequests>();
    const RequestOwner owner = !c.ofAScreen ? RequestOwner::app()
                               : c.outlives ? RequestOwner::outlivingScreen(requests)
                                            : RequestOwner(requests);
    Outcome outcome;
    // The error toast is on, so a cancel wrongly treated as a failure would be seen. The fourth
    // switch is on as well, so the cancelled request also completes and the wait below ends in all
    // three cases.
    client->startWithM(
        "Live", "closeLive", Value(), true, false, true, true,
        [&outcome](const AFNetGetData::Task&, const Value&, bool success, const AFNetGetData::ErrorPtr& error) {
          ++outcome.calls;
          outcome.success = success;
          outcome.hadError = error != nullptr;
        },
        owner);
    harness.advance(1);
    EXPECT_EQ(waitSquareDrawn(), c.ofAScreen) << c.name;

    // The gate is still shut here, so the wait view can vanish only because of the cancel and not
    // because a reply arrived.
    requests->cancelAll();
    harness.advance(1);
    EXPECT_FALSE(waitSquareDrawn()) << c.name << ": the screen has gone";
    held.open();
    servertest::waitFor([&] { return outcome.calls > 0; });
    // The plain screen request was cancelled and fails. The outliving one and the app's own ran on
    // to the reply released by the gate and succeed.
    EXPECT_EQ(outcome.success, !c.ofAScreen || c.outlives) << c.name;
    EXPECT_EQ(PopNewView::sharedInstance()->message, "") << c.name << ": a cancel says nothing";
    // The handler refers to this round's gate, which ends with the loop body. It is therefore
    // replaced before the round is over.
    servertest::waitUntilTransportIdle(*transport);
    // Later requests get their answer without the gate.
    server.setHandler("Live", "closeLive", [](const peers::AppRequest&) { return peers::AppReply::envelope(1, ""); });
  }
}

TEST_F(AuthorizeURLTest, WithoutNetworkOnlyTheFourthSwitchBringsTheCompletion) {
  ServerAPISettings settings;
  settings.baseURL = "http://127.0.0.1:1/?";  // nothing listens there
  AuthorizeURL offline(*transport, AuthorizeURL::Environment{settings, std::nullopt, nullptr, nullptr});
  for (const bool callBack : {false, true}) {
    int calls = 0;
    // Starts as true so that the completion has to change it; a false left from the start would
    // prove nothing.
    bool success = true;
    offline.startWithM(
        "User", "doFocus", Value(), true, false, false, callBack,
        [&](const AFNetGetData::Task&, const Value&, bool ok, const AFNetGetData::ErrorPtr&) {
          ++calls;
          success = ok;
        },
        screen);
    // One wait serves both rounds, since with the switch off there is no completion to wait for.
    servertest::waitUntilTransportIdle(*transport);
    EXPECT_EQ(calls, callBack ? 1 : 0);
    if (callBack) {
      EXPECT_FALSE(success);
    }
    EXPECT_FALSE(PopManager::sharedInstance().isShow);
  }
}

TEST_F(AuthorizeURLTest, PagesCarryTheirCursorBothWays) {
  // A page with one row, the cursor 31 and more to follow. The caller reads the cursor back as
  // text and the flag have_next as the number 1, and would send 31 as the next last_id.
  Value list = Value::makeArray();
  list.addObject(dictionary({{"uid", "3"}}));
  server.script("User", "myFans", peers::AppReply::page(list, "31", true));
  const Outcome outcome = call("User", "myFans", dictionary({{"last_id", "0"}, {"limit", "20"}}));
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(lastRequest().param("last_id"), "0");
  EXPECT_EQ(lastRequest().param("limit"), "20");
  EXPECT_EQ(outcome.reply["list"][0]["uid"].stringValue(), "3");
  EXPECT_EQ(outcome.reply["last_id"].stringValue(), "31");
  EXPECT_EQ(outcome.reply["have_next"].intValue(), 1);
}

TEST_F(AuthorizeURLTest, ARequestWithATamperedSignIsRefusedByTheServer) {
  // The server refuses a request signed with another phrase.
  ServerAPISettings settings;
  settings.baseURL = server.baseURL();
  settings.requestSignPhrase = "another phrase!";
  AuthorizeURL stranger(*transport, AuthorizeURL::Environment{settings, std::nullopt, nullptr, nullptr});
  Outcome outcome;
  // All four switches are off and the completion still comes, because a refusal is a reply from
  // the server and not a transport failure. That is why waiting on the call count works here.
  stranger.startWithM(
      "User", "doFocus", Value(), false, false, false, false,
      [&outcome](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
        ++outcome.calls;
        outcome.success = success;
        outcome.reply = reply;
      },
      RequestOwner::app());
  servertest::waitFor([&] { return outcome.calls > 0; });
  EXPECT_FALSE(lastRequest().signValid);
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.reply["flag"].intValue(), peers::AppServer::kBadSignFlag);
}

}  // namespace
