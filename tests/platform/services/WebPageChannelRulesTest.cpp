// What the app takes from a page engine, frame by frame: the replies it
// may give, what it may send unasked, and how much it may have outstanding
// (not how much it sends over its life).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/services/webview/wire/WebPageChannelRules.h"

namespace services {
namespace {

using Bounds = WebPageChannelBounds;

constexpr std::uint32_t kPage = 7;

WebPageFrame done(const WebPageHeader& header) { return WebPageWriter(WebPageKind::Done).header(header).take(); }

// A frame of a kind the wire does not know, naming `page`.
WebPageFrame unknownKind(std::uint32_t page) {
  constexpr auto kUnknown = static_cast<WebPageKind>(99);
  return WebPageWriter(kUnknown).header({page, 0}).take();
}

WebPageFrame call(std::uint32_t page, std::uint32_t number) {
  return encodeBridgeCall({page, number, "api", "f", "[]"});
}

WebPageFrame callRequest(const WebPageHeader& header) { return encodeCall(header, {"f", {}}); }

WebPageFrame navigation(std::uint32_t page, std::uint32_t id) {
  return encodeNavigate({page, id, "https://127.0.0.1/next", WebPageNavigationType::LinkClicked, true, false, "GET"});
}

// Rules that saw the page kPage loaded, its load answered.
WebPageChannelRules loadedRules() {
  WebPageChannelRules rules;
  rules.sent(encodeLoad({kPage, 0}, {}), 0);
  EXPECT_EQ(rules.received(done({kPage, 0}), 0), std::nullopt);
  return rules;
}

// Each reply that does not answer the oldest request open, and each frame
// the page sends unasked about no request of its, breaks the protocol; the
// answer itself is taken.
TEST(WebPageChannelRulesTest, AReplyAnswersTheOldestRequestByKindAndPage) {
  struct Case {
    const char* name;
    WebPageFrame frame;
    bool broken;
  };
  const Case cases[] = {
      {"the answer", done({kPage, 1}), false},
      {"the wrong kind", encodeTextMessage(WebPageKind::Evaluated, {kPage, 1}, ""), true},
      {"another page", done({kPage + 1, 1}), true},
      {"the next sequence", done({kPage, 2}), true},
      {"a kind the wire does not know", unknownKind(kPage), true},
      {"a call of another page", call(kPage + 1, 1), true},
      {"a request", callRequest({kPage, 1}), true},
  };
  for (const Case& c : cases) {
    WebPageChannelRules rules;
    rules.sent(callRequest({kPage, 1}), 0);
    rules.sent(encodeViewportRequest(WebPageKind::Draw, {kPage, 2}, {}), 0);
    const std::optional<std::string> verdict = rules.received(c.frame, 1);
    EXPECT_EQ(verdict, c.broken ? std::optional<std::string>(WebPageChannelRules::kBrokeProtocol) : std::nullopt)
        << c.name;
  }
  WebPageChannelRules rules;
  EXPECT_EQ(rules.received(unknownKind(kPage), 0), WebPageChannelRules::kBrokeProtocol) << "nothing asked";
  rules.sent(callRequest({kPage, 1}), 0);
  EXPECT_EQ(rules.received(done({kPage, 1}), 0), std::nullopt);
  EXPECT_EQ(rules.received(done({kPage, 1}), 0), WebPageChannelRules::kBrokeProtocol) << "answered twice";
}

// The Done that answers a tap says whether the focus takes typing, and
// nothing more.
TEST(WebPageChannelRulesTest, ATapsDoneSaysWhetherTheFocusTakesTyping) {
  const WebPageHeader tap{kPage, 1};
  const std::pair<const char*, WebPageFrame> broken[] = {
      {"no word of the focus", done(tap)},
      {"a word past yes", WebPageWriter(WebPageKind::Done).header(tap).u32(2).take()},
      {"a field more", WebPageWriter(WebPageKind::Done).header(tap).u32(1).u32(0).take()},
  };
  for (const bool editing : {false, true}) {
    WebPageChannelRules rules;
    rules.sent(encodeTap(tap, {1, 1}), 0);
    EXPECT_EQ(rules.received(encodeTapDone(tap, editing), 1), std::nullopt) << editing;
  }
  for (const auto& [name, frame] : broken) {
    WebPageChannelRules rules;
    rules.sent(encodeTap(tap, {1, 1}), 0);
    EXPECT_EQ(rules.received(frame, 1), WebPageChannelRules::kBrokeProtocol) << name;
  }
}

// A page calling the app each time the app calls it, and waiting for each
// answer as the engine does, may do so without end.
TEST(WebPageChannelRulesTest, APageWaitingForEachAnswerCallsTheAppWithoutEnd) {
  constexpr std::uint32_t kCalls = 10000;
  WebPageChannelRules rules = loadedRules();
  for (std::uint32_t n = 1; n <= kCalls; ++n) {
    rules.sent(callRequest({kPage, n}), n);
    ASSERT_EQ(rules.received(call(kPage, n), n), std::nullopt) << n;
    rules.delivered(encodeBridgeAnswer(n, "1"));
    ASSERT_EQ(rules.received(done({kPage, n}), n), std::nullopt) << n;
  }
}

// Calls whose answers have not reached the page are bounded: past the
// bound the page asked too much, and a later answer to one is no answer to
// another.
TEST(WebPageChannelRulesTest, CallsTheAppHasNotAnsweredAreBounded) {
  WebPageChannelRules rules = loadedRules();
  rules.sent(callRequest({kPage, 1}), 0);
  std::uint32_t number = 0;
  for (int n = 0; n < Bounds::kMostUnansweredCalls; ++n)
    ASSERT_EQ(rules.received(call(kPage, ++number), 0), std::nullopt);
  rules.delivered(encodeBridgeAnswer(number, ""));
  rules.delivered(encodeBridgeAnswer(number, ""));
  ASSERT_EQ(rules.received(call(kPage, ++number), 0), std::nullopt);
  EXPECT_EQ(rules.received(call(kPage, ++number), 0), WebPageChannelRules::kAskedTooMuch);
}

// What the page tells unasked (its calls, navigations it asks for, the
// address it committed to, its cookies) comes only once it was asked to
// load, and names the page it was asked to load, whether or not a request
// is open.
TEST(WebPageChannelRulesTest, WhatThePageTellsUnaskedIsAboutThePageItLoaded) {
  struct Case {
    const char* name;
    WebPageFrame frame;
    bool brokenBeforeALoad;
    bool brokenAfter;
  };
  const Case cases[] = {
      {"a call", call(kPage, 1), true, false},
      {"a call of another page", call(kPage + 1, 1), true, true},
      {"a navigation", navigation(kPage, 1), true, false},
      {"a navigation of another page", navigation(kPage + 1, 1), true, true},
      {"a commit", encodeCommitted({kPage, "https://127.0.0.1/"}), true, false},
      {"a commit of another page", encodeCommitted({kPage + 1, "https://127.0.0.1/"}), true, true},
      {"cookies", encodeCookies({"a=1; Domain=127.0.0.1"}), true, false},
  };
  const auto verdict = [](bool broken) {
    return broken ? std::optional<std::string>(WebPageChannelRules::kBrokeProtocol) : std::nullopt;
  };
  for (const Case& c : cases) {
    WebPageChannelRules before;
    EXPECT_EQ(before.received(c.frame, 0), verdict(c.brokenBeforeALoad)) << c.name;
    WebPageChannelRules after = loadedRules();
    EXPECT_EQ(after.received(c.frame, 0), verdict(c.brokenAfter)) << c.name;
  }
}

// Navigations the app has not decided are bounded: a decision delivered
// takes one off, past the bound the page asked too much.
TEST(WebPageChannelRulesTest, NavigationsTheAppHasNotDecidedAreBounded) {
  WebPageChannelRules rules = loadedRules();
  std::uint32_t id = 0;
  for (int n = 0; n < Bounds::kMostUndecidedNavigations; ++n) {
    ASSERT_EQ(rules.received(navigation(kPage, ++id), 0), std::nullopt);
  }
  rules.delivered(encodeDecision({id, false}));
  rules.delivered(encodeDecision({id, false}));
  ASSERT_EQ(rules.received(navigation(kPage, ++id), 0), std::nullopt);
  EXPECT_EQ(rules.received(navigation(kPage, ++id), 0), WebPageChannelRules::kAskedTooMuch);
}

// The request the engine works on is timed from when the one before it was
// answered.
TEST(WebPageChannelRulesTest, TheRequestUnderWayIsTimedFromTheReplyBeforeIt) {
  WebPageChannelRules rules;
  EXPECT_FALSE(rules.busy());
  rules.sent(callRequest({kPage, 1}), 1);
  rules.sent(encodeViewportRequest(WebPageKind::Draw, {kPage, 2}, {}), 2);
  ASSERT_EQ(rules.received(done({kPage, 1}), 4), std::nullopt);
  const std::optional<WebPageChannelRules::Busy> busy = rules.busy();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->kind, WebPageKind::Draw);
  EXPECT_EQ(busy->since, 4);
  ASSERT_EQ(rules.received(done({kPage, 2}), 5), std::nullopt);
  EXPECT_FALSE(rules.busy());
}

}  // namespace
}  // namespace services
