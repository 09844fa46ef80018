/*
 * Keeps one table of behaviours and their command-line words, read one way to start the page
 * program and the other way by that program to learn how to behave. The behaviour and its hold
 * time travel as two text arguments, which the program turns back into an enum value and a number.
 */
#include "tests/peers/webpages/HostilePageProgram.h"

#include <array>
#include <utility>

namespace peers {
namespace {

using B = HostilePageBehaviour;

constexpr auto kNames = std::to_array<std::pair<B, const char*>>({
    {B::Honest, "honest"},
    {B::FloodsBridgeCalls, "floods-bridge-calls"},
    {B::AnswersWithTheWrongKind, "answers-with-the-wrong-kind"},
    {B::AnswersForAnotherPage, "answers-for-another-page"},
    {B::AnswersOutOfOrder, "answers-out-of-order"},
    {B::AnswersTwice, "answers-twice"},
    {B::AsksUnasked, "asks-unasked"},
    {B::Trickles, "trickles"},
    {B::SendsAnEmptyHead, "sends-an-empty-head"},
    {B::HoldsHeldPages, "holds-held-pages"},
    {B::SpinsOnceAnswered, "spins-once-answered"},
    {B::DrawsSlowly, "draws-slowly"},
    {B::SpinsWhileDrawing, "spins-while-drawing"},
    {B::LogsAndSpinsOnceAnswered, "logs-and-spins-once-answered"},
    {B::HoldsItsWarmUp, "holds-its-warm-up"},
});

}  // namespace

std::string hostilePageBehaviourName(HostilePageBehaviour behaviour) {
  for (const auto& [known, name] : kNames) {
    if (known == behaviour) return name;
  }
  // A behaviour left out of kNames ends here, so a new enum value needs its row there too.
  return {};
}

std::optional<HostilePageBehaviour> hostilePageBehaviourNamed(const std::string& name) {
  for (const auto& [behaviour, known] : kNames) {
    if (name == known) return behaviour;
  }
  return std::nullopt;
}

services::WebPageProgram hostilePageProgram(HostilePageBehaviour behaviour, double holdSeconds) {
  // std::to_string writes six decimals: 0.5 goes out as "0.500000".
  return {TL_HOSTILE_PAGE_PROGRAM, {hostilePageBehaviourName(behaviour), std::to_string(holdSeconds)}};
}

}  // namespace peers
