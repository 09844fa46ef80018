/*
 * Decides what a web page view does next: a fixed table pairs each state with each event and gives
 * the state that follows and the steps to carry out. handle() is the way in; it looks up the cell,
 * moves to the new state, updates the load number, the targets and the ceiling timer, then passes
 * the steps to the perform callback, which does the actual work. The ceiling timer feeds back into
 * handle() as one more event when a sent load takes too long. Because cells are found by position
 * alone, the order of the table's rows is part of the code, and a compile-time check holds it.
 */
#include "platform/services/webview/WebPageLife.h"

#include <utility>

#include "platform/foundation/Timer.h"
#include "platform/services/webview/WebPageProcess.h"

namespace services {
namespace {

using S = WebPageState;
using E = WebPageEvent::Kind;

// The table: every state, top to bottom, meets every event, in the order
// of both enums. A cell names the state that follows, the steps the view
// carries out and why.
constexpr std::array<WebPageCell, kWebPageStates * kWebPageEvents> kTable{{
    // Nothing loaded yet, or a first load stopped.
    {S::NoPage, E::Start, S::Loading, kNothing, "the first load starts"},
    {S::NoPage, E::Reload, S::Loading, kNothing, "no page set aside: as any load"},
    {S::NoPage, E::Sent, S::NoPage, kNothing, "no load"},
    {S::NoPage, E::LaidOut, S::NoPage, kNothing, "no load"},
    {S::NoPage, E::Ceiling, S::NoPage, kNothing, "no load"},
    {S::NoPage, E::Stop, S::NoPage, kNothing, "nothing to stop"},
    {S::NoPage, E::LoadFailed, S::NoPage, kNothing, "no load"},
    {S::NoPage, E::ShownEnded, S::NoPage, kNothing, "no page shown"},
    {S::NoPage, E::ShownEndedAgain, S::NoPage, kNothing, "no page"},
    {S::NoPage, E::LoadGivenUp, S::NoPage, kNothing, "no load"},
    {S::NoPage, E::ShownGivenUp, S::NoPage, kNothing, "no page"},
    {S::NoPage, E::Hide, S::NoPage, kNothing, "nothing drawn"},
    {S::NoPage, E::Back, S::NoPage, kNothing, "nothing to show"},
    {S::NoPage, E::DrawAsked, S::NoPage, kEndDraw, "nothing to draw"},
    {S::NoPage, E::SectionLink, S::NoPage, kNothing, "no page: the link loads"},
    {S::NoPage, E::Freed, S::NoPage, kNothing, "no load"},

    // A first load (or one after the notice's page went) with no page shown.
    {S::Loading, E::Start, S::Loading, kEndLoad | kCancel, "the load under way is cancelled"},
    {S::Loading, E::Reload, S::Loading, kEndLoad | kCancel, "no page set aside: as any load"},
    {S::Loading, E::Sent, S::Loading, kNothing, "its ceiling starts"},
    {S::Loading, E::LaidOut, S::Shown, kShowLoad | kFinish, "its page is shown"},
    {S::Loading, E::Ceiling, S::CannotShow, kEndLoad | kShowNotice | kFail, "no page to go back to"},
    {S::Loading, E::Stop, S::NoPage, kEndLoad | kCancel, "as before it began"},
    {S::Loading, E::LoadFailed, S::CannotShow, kEndLoad | kShowNotice | kFail, "no page to go back to"},
    {S::Loading, E::ShownEnded, S::Loading, kNothing, "no page shown"},
    {S::Loading, E::ShownEndedAgain, S::Loading, kNothing, "no page shown"},
    {S::Loading, E::LoadGivenUp, S::SetAside, kEndLoad | kSetAside | kFail, "it loads afresh when back"},
    {S::Loading, E::ShownGivenUp, S::Loading, kNothing, "no page shown"},
    {S::Loading, E::Hide, S::Loading, kNothing, "the load goes on"},
    {S::Loading, E::Back, S::Loading, kNothing, "the load goes on"},
    {S::Loading, E::DrawAsked, S::Loading, kEndDraw, "nothing drawn yet"},
    {S::Loading, E::SectionLink, S::Loading, kNothing, "no page: the link loads"},
    {S::Loading, E::Freed, S::NoPage, kEndLoad | kCancel, "the load is cancelled"},

    // A page shown, nothing loading.
    {S::Shown, E::Start, S::ShownWhileLoading, kNothing, "the page stays until the next is shown"},
    {S::Shown, E::Reload, S::ShownWhileLoading, kNothing, "no page set aside: as any load"},
    {S::Shown, E::Sent, S::Shown, kNothing, "no load"},
    {S::Shown, E::LaidOut, S::Shown, kNothing, "no load"},
    {S::Shown, E::Ceiling, S::Shown, kNothing, "no load"},
    {S::Shown, E::Stop, S::Shown, kNothing, "nothing to stop"},
    {S::Shown, E::LoadFailed, S::Shown, kNothing, "no load"},
    {S::Shown, E::ShownEnded, S::SetAside, kEndShown | kSetAside | kReload,
     "it loads afresh: at once on screen, else when back"},
    {S::Shown, E::ShownEndedAgain, S::CannotShow, kEndShown | kShowNotice, "no page left to show, no load to end"},
    {S::Shown, E::LoadGivenUp, S::Shown, kNothing, "no load"},
    {S::Shown, E::ShownGivenUp, S::SetAside, kEndShown | kSetAside | kReload,
     "it loads afresh: at once on screen, else when back"},
    {S::Shown, E::Hide, S::Shown, kNothing, "kept a while"},
    {S::Shown, E::Back, S::Shown, kNothing, "drawn anew by its process"},
    {S::Shown, E::DrawAsked, S::Shown, kDraw, "its process draws"},
    {S::Shown, E::SectionLink, S::Shown, kScrollWithin, "it scrolls to its anchor"},
    {S::Shown, E::Freed, S::Shown, kNothing, "no load"},

    // A page shown while the next one loads.
    {S::ShownWhileLoading, E::Start, S::ShownWhileLoading, kEndLoad | kCancel, "the load under way is cancelled"},
    {S::ShownWhileLoading, E::Reload, S::ShownWhileLoading, kEndLoad | kCancel, "no page set aside: as any load"},
    {S::ShownWhileLoading, E::Sent, S::ShownWhileLoading, kNothing, "its ceiling starts"},
    {S::ShownWhileLoading, E::LaidOut, S::Shown, kShowLoad | kFinish, "the new page takes the old one's place"},
    {S::ShownWhileLoading, E::Ceiling, S::Shown, kEndLoad | kFail, "the page shown stays"},
    {S::ShownWhileLoading, E::Stop, S::Shown, kEndLoad | kCancel, "the page shown stays"},
    {S::ShownWhileLoading, E::LoadFailed, S::Shown, kEndLoad | kFail, "the page shown stays"},
    {S::ShownWhileLoading, E::ShownEnded, S::SetAsideWhileLoading, kEndShown | kSetAside | kReload,
     "it loads afresh in the load's place: at once on screen, else when back"},
    {S::ShownWhileLoading, E::ShownEndedAgain, S::CannotShowWhileLoading, kEndShown | kShowNotice, "the load goes on"},
    {S::ShownWhileLoading, E::LoadGivenUp, S::Shown, kEndLoad | kFail, "the page shown stays"},
    {S::ShownWhileLoading, E::ShownGivenUp, S::SetAsideWhileLoading, kEndShown | kSetAside, "the load goes on"},
    {S::ShownWhileLoading, E::Hide, S::ShownWhileLoading, kNothing, "kept a while"},
    {S::ShownWhileLoading, E::Back, S::ShownWhileLoading, kNothing, "drawn anew by its process"},
    {S::ShownWhileLoading, E::DrawAsked, S::ShownWhileLoading, kDraw, "its process draws"},
    {S::ShownWhileLoading, E::SectionLink, S::ShownWhileLoading, kScrollWithin, "it scrolls; the load goes on"},
    {S::ShownWhileLoading, E::Freed, S::Shown, kEndLoad | kCancel, "the load is cancelled"},

    // A page whose process was given up: its place is kept, blank.
    {S::SetAside, E::Start, S::SetAsideWhileLoading, kNothing, "kept until a page is shown"},
    {S::SetAside, E::Reload, S::SetAsideWhileReloading, kNothing, "kept until it is shown again"},
    {S::SetAside, E::Sent, S::SetAside, kNothing, "no load"},
    {S::SetAside, E::LaidOut, S::SetAside, kNothing, "no load"},
    {S::SetAside, E::Ceiling, S::SetAside, kNothing, "no load"},
    {S::SetAside, E::Stop, S::SetAside, kNothing, "nothing to stop"},
    {S::SetAside, E::LoadFailed, S::SetAside, kNothing, "no load"},
    {S::SetAside, E::ShownEnded, S::SetAside, kNothing, "no page shown"},
    {S::SetAside, E::ShownEndedAgain, S::SetAside, kNothing, "no page shown"},
    {S::SetAside, E::LoadGivenUp, S::SetAside, kNothing, "no load"},
    {S::SetAside, E::ShownGivenUp, S::SetAside, kNothing, "no page shown"},
    {S::SetAside, E::Hide, S::SetAside, kNothing, "nothing drawn"},
    {S::SetAside, E::Back, S::SetAside, kReload, "it loads afresh"},
    {S::SetAside, E::DrawAsked, S::SetAside, kEndDraw | kReload, "it loads afresh"},
    {S::SetAside, E::SectionLink, S::SetAside, kNothing, "no page drawn: the link loads"},
    {S::SetAside, E::Freed, S::SetAside, kNothing, "no load"},

    // A page set aside while another page loads (a link it started, a load
    // the app asked): the page the person left comes back unless the load's
    // page is shown.
    {S::SetAsideWhileLoading, E::Start, S::SetAsideWhileLoading, kEndLoad | kCancel, "the load under way is cancelled"},
    {S::SetAsideWhileLoading, E::Reload, S::SetAsideWhileReloading, kEndLoad | kCancel,
     "the page set aside loads in the load's place"},
    {S::SetAsideWhileLoading, E::Sent, S::SetAsideWhileLoading, kNothing, "its ceiling starts"},
    {S::SetAsideWhileLoading, E::LaidOut, S::Shown, kShowLoad | kFinish, "its page is shown"},
    {S::SetAsideWhileLoading, E::Ceiling, S::SetAside, kEndLoad | kFail | kReload, "the page left comes back"},
    {S::SetAsideWhileLoading, E::Stop, S::SetAside, kEndLoad | kCancel | kReload, "the page left comes back"},
    {S::SetAsideWhileLoading, E::LoadFailed, S::SetAside, kEndLoad | kFail | kReload, "the page left comes back"},
    {S::SetAsideWhileLoading, E::ShownEnded, S::SetAsideWhileLoading, kNothing, "no page shown"},
    {S::SetAsideWhileLoading, E::ShownEndedAgain, S::SetAsideWhileLoading, kNothing, "no page shown"},
    {S::SetAsideWhileLoading, E::LoadGivenUp, S::SetAside, kEndLoad | kFail | kReload, "the page left comes back"},
    {S::SetAsideWhileLoading, E::ShownGivenUp, S::SetAsideWhileLoading, kNothing, "no page shown"},
    {S::SetAsideWhileLoading, E::Hide, S::SetAsideWhileLoading, kNothing, "the load goes on"},
    {S::SetAsideWhileLoading, E::Back, S::SetAside, kEndLoad | kCancel | kReload,
     "the page left loads afresh in the load's place"},
    {S::SetAsideWhileLoading, E::DrawAsked, S::SetAsideWhileLoading, kEndDraw, "a load is under way"},
    {S::SetAsideWhileLoading, E::SectionLink, S::SetAsideWhileLoading, kNothing, "no page drawn: the link loads"},
    {S::SetAsideWhileLoading, E::Freed, S::SetAside, kEndLoad | kCancel, "the load is cancelled"},

    // The page set aside loads afresh.
    {S::SetAsideWhileReloading, E::Start, S::SetAsideWhileLoading, kEndLoad | kCancel,
     "another page loads in its place"},
    {S::SetAsideWhileReloading, E::Reload, S::SetAsideWhileReloading, kEndLoad | kCancel,
     "the load under way is cancelled"},
    {S::SetAsideWhileReloading, E::Sent, S::SetAsideWhileReloading, kNothing, "its ceiling starts"},
    {S::SetAsideWhileReloading, E::LaidOut, S::Shown, kShowLoad | kFinish, "its page is shown again"},
    {S::SetAsideWhileReloading, E::Ceiling, S::SetAside, kEndLoad | kShowNotice | kFail,
     "the page left cannot be shown: the notice over it"},
    {S::SetAsideWhileReloading, E::Stop, S::SetAside, kEndLoad | kShowNotice | kCancel,
     "the page left cannot be shown: the notice over it"},
    {S::SetAsideWhileReloading, E::LoadFailed, S::SetAside, kEndLoad | kShowNotice | kFail,
     "the page left cannot be shown: the notice over it"},
    {S::SetAsideWhileReloading, E::ShownEnded, S::SetAsideWhileReloading, kNothing, "no page shown"},
    {S::SetAsideWhileReloading, E::ShownEndedAgain, S::SetAsideWhileReloading, kNothing, "no page shown"},
    {S::SetAsideWhileReloading, E::LoadGivenUp, S::SetAside, kEndLoad | kSetAside | kFail,
     "it loads afresh when back"},
    {S::SetAsideWhileReloading, E::ShownGivenUp, S::SetAsideWhileReloading, kNothing, "no page shown"},
    {S::SetAsideWhileReloading, E::Hide, S::SetAsideWhileReloading, kNothing, "the load goes on"},
    {S::SetAsideWhileReloading, E::Back, S::SetAsideWhileReloading, kNothing, "the load goes on"},
    {S::SetAsideWhileReloading, E::DrawAsked, S::SetAsideWhileReloading, kEndDraw, "its load is under way"},
    {S::SetAsideWhileReloading, E::SectionLink, S::SetAsideWhileReloading, kNothing, "no page drawn: the link loads"},
    {S::SetAsideWhileReloading, E::Freed, S::SetAside, kEndLoad | kCancel, "the load is cancelled"},

    // No page can be shown: the notice.
    {S::CannotShow, E::Start, S::CannotShowWhileLoading, kNothing, "the notice stays until a page is shown"},
    {S::CannotShow, E::Reload, S::CannotShowWhileLoading, kNothing, "no page set aside: as any load"},
    {S::CannotShow, E::Sent, S::CannotShow, kNothing, "no load"},
    {S::CannotShow, E::LaidOut, S::CannotShow, kNothing, "no load"},
    {S::CannotShow, E::Ceiling, S::CannotShow, kNothing, "no load"},
    {S::CannotShow, E::Stop, S::CannotShow, kNothing, "nothing to stop"},
    {S::CannotShow, E::LoadFailed, S::CannotShow, kNothing, "no load"},
    {S::CannotShow, E::ShownEnded, S::CannotShow, kNothing, "no page shown"},
    {S::CannotShow, E::ShownEndedAgain, S::CannotShow, kNothing, "no page shown"},
    {S::CannotShow, E::LoadGivenUp, S::CannotShow, kNothing, "no load"},
    {S::CannotShow, E::ShownGivenUp, S::CannotShow, kNothing, "no page shown"},
    {S::CannotShow, E::Hide, S::CannotShow, kNothing, "the notice stays"},
    {S::CannotShow, E::Back, S::CannotShow, kNothing, "the notice stays"},
    {S::CannotShow, E::DrawAsked, S::CannotShow, kEndDraw, "nothing to draw"},
    {S::CannotShow, E::SectionLink, S::CannotShow, kNothing, "no page: the link loads"},
    {S::CannotShow, E::Freed, S::CannotShow, kNothing, "no load"},

    // The notice while a load runs.
    {S::CannotShowWhileLoading, E::Start, S::CannotShowWhileLoading, kEndLoad | kCancel,
     "the load under way is cancelled"},
    {S::CannotShowWhileLoading, E::Reload, S::CannotShowWhileLoading, kEndLoad | kCancel,
     "no page set aside: as any load"},
    {S::CannotShowWhileLoading, E::Sent, S::CannotShowWhileLoading, kNothing, "its ceiling starts"},
    {S::CannotShowWhileLoading, E::LaidOut, S::Shown, kShowLoad | kFinish, "its page replaces the notice"},
    {S::CannotShowWhileLoading, E::Ceiling, S::CannotShow, kEndLoad | kFail, "the notice stays"},
    {S::CannotShowWhileLoading, E::Stop, S::CannotShow, kEndLoad | kCancel, "the notice stays"},
    {S::CannotShowWhileLoading, E::LoadFailed, S::CannotShow, kEndLoad | kFail, "the notice stays"},
    {S::CannotShowWhileLoading, E::ShownEnded, S::CannotShowWhileLoading, kNothing, "no page shown"},
    {S::CannotShowWhileLoading, E::ShownEndedAgain, S::CannotShowWhileLoading, kNothing, "no page shown"},
    {S::CannotShowWhileLoading, E::LoadGivenUp, S::SetAside, kEndLoad | kSetAside | kFail,
     "the load loads afresh when back"},
    {S::CannotShowWhileLoading, E::ShownGivenUp, S::CannotShowWhileLoading, kNothing, "no page shown"},
    {S::CannotShowWhileLoading, E::Hide, S::CannotShowWhileLoading, kNothing, "the load goes on"},
    {S::CannotShowWhileLoading, E::Back, S::CannotShowWhileLoading, kNothing, "the load goes on"},
    {S::CannotShowWhileLoading, E::DrawAsked, S::CannotShowWhileLoading, kEndDraw, "nothing to draw"},
    {S::CannotShowWhileLoading, E::SectionLink, S::CannotShowWhileLoading, kNothing, "no page: the link loads"},
    {S::CannotShowWhileLoading, E::Freed, S::CannotShow, kEndLoad | kCancel, "the load is cancelled"},
}};

// Walks the table once at compile time and compares each row's own state and event with those its
// position stands for. Only the position is checked: a wrong next state or wrong steps in a row
// would still pass, so those need care when a row is edited.
constexpr bool inOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    // With 16 events to a state, the quotient is the state and the remainder the event. Row 35
    // gives 35 / 16 = 2 and 35 % 16 = 3, so it must be the Shown row for LaidOut.
    if (static_cast<std::size_t>(kTable[i].state) != i / kWebPageEvents ||
        static_cast<std::size_t>(kTable[i].event) != i % kWebPageEvents) {
      return false;
    }
  }
  return true;
}
// cell() never compares the state or event it finds, so a row out of place would silently answer
// for another pair; this turns that into a build error. A row left out is caught too: the rows
// after it move up by one, and the last slot is left value-initialised, which does not match its
// position. A new state or event therefore needs its full set of rows, placed where its enum puts
// it.
static_assert(inOrder(), "every state meets every event once, in the order of both");

// The states in which a load is under way; NoPage, Shown, SetAside and CannotShow have none.
// handle() relies on this to arm and drop the ceiling, so a new loading state must be added here
// as well as to the table: otherwise its Sent would arm no timer, and any event ending in it would
// invalidate a timer already running.
constexpr bool hasLoad(S state) {
  return state == S::Loading || state == S::ShownWhileLoading ||
         state == S::SetAsideWhileLoading || state == S::SetAsideWhileReloading || state == S::CannotShowWhileLoading;
}

}  // namespace

// The whole table by reference, with no copy made; it is a constant of static storage, so the
// reference stays good for the program's whole run. Its rows keep the order that cell() counts on.
const std::array<WebPageCell, kWebPageStates * kWebPageEvents>& WebPageLife::table() { return kTable; }

// Finds the row by arithmetic instead of a search. SetAside is state 4 and Back is event 12, so
// the index is 4 * 16 + 12 = 76, the row that stays in SetAside and asks for kReload. There is no
// range check: both arguments must be real enumerators, as a value cast from outside the enums
// could index past the end or reach another state's row.
const WebPageCell& WebPageLife::cell(WebPageState state, WebPageEvent::Kind event) {
  return kTable[static_cast<std::size_t>(state) * kWebPageEvents + static_cast<std::size_t>(event)];
}

// Only stores the ceiling's length and the callback; no timer exists until the first Sent that
// meets a load. The callback is later called from within handle(), on the caller's own stack.
WebPageLife::WebPageLife(double ceilingSeconds, Perform perform)
    : ceilingSeconds_(ceilingSeconds), perform_(std::move(perform)) {}

// The timer's callback holds a bare pointer to this object, so the timer must not outlive it in a
// state where it can still fire. The pointer is null if no load was ever sent.
WebPageLife::~WebPageLife() {
  if (ceiling_) ceiling_->invalidate();
}

// Can be true together with pageShown(), in ShownWhileLoading, where the old page stays up until
// the next one is laid out. Both are false in NoPage, SetAside and CannotShow.
bool WebPageLife::loading() const { return hasLoad(state_); }

// A page set aside does not count, even while it reloads: its process is gone and only its place
// is kept. It counts again once LaidOut brings the state back to Shown.
bool WebPageLife::pageShown() const {
  return state_ == S::Shown || state_ == S::ShownWhileLoading;
}

// Takes one event through the table. The order matters: the state and everything remembered with
// it are settled first and the callback runs last, so whatever the callback asks of this object,
// another handle() included, meets the new state and not a half-made one.
void WebPageLife::handle(const WebPageEvent& event) {
  // Refers to a row of the constant table, so it stays valid and unchanged when state_ is
  // overwritten on the next line. The lookup has to come first, since it needs the old state.
  const WebPageCell& next = cell(state_, event.kind);
  state_ = next.next;
  // What the state remembers: the load's number and target, the page set
  // aside (the page shown that goes, else the load's), the ceiling.
  if (event.kind == E::Start || event.kind == E::Reload) {
    // Start and Reload lead to a loading state from every state, so both always begin a new load.
    // The state alone may not show it: Start during Loading stays in Loading, and only the number
    // tells the new load from the one it replaced.
    ++loadNumber_;
    // Kept because a later LoadGivenUp may have to set this load's page aside, and the target is
    // then taken from here, not from that event.
    loadTarget_ = event.target;
  }
  if (next.steps & kSetAside) {
    // With page P shown while Q loads, ShownEnded carries P as its target, so P is set aside and
    // loadTarget_ stays Q. If Q instead loads with no page shown and gets LoadGivenUp, there is no
    // shown page to keep, so Q itself is set aside. This is done before the callback runs, so a
    // kReload among the same steps finds the right page already recorded.
    setAside_ = event.kind == E::ShownGivenUp || event.kind == E::ShownEnded ? event.target : loadTarget_;
  }
  // The ceiling counts from Sent, not from Start, so time spent before the load is sent is not
  // held against it. A Sent that arrives when no load is under way, such as one delivered after
  // Stop, changes nothing and must not start a timer.
  if (event.kind == E::Sent && hasLoad(state_)) armCeiling();
  // Covers every way a load can end, be it shown, failed, stopped, freed or given up, without
  // naming the events. It also runs for events that meet an idle state, so the same timer may be
  // invalidated more than once. A Start that replaces a running load does not come through here,
  // as the new state still has a load; the old timer then stays until the next Sent replaces it.
  if (!hasLoad(state_) && ceiling_) ceiling_->invalidate();
  // Called for every event, also when the steps are kNothing. The steps are flags joined in one
  // value: Loading with Ceiling gives kEndLoad, kShowNotice and kFail together. The event goes
  // along because the steps alone do not say which target or reason they concern.
  perform_(next.steps, event);
}

// Starts the one-shot timer that turns a slow load into a Ceiling event. At most one is kept: a
// second Sent for the same load drops the first timer and begins the full wait again.
void WebPageLife::armCeiling() {
  if (ceiling_) ceiling_->invalidate();
  // Copied so that the timer names the load it was armed for and not whichever is newest when it
  // fires. If load 3 is sent and a Start then makes loadNumber_ 4, the timer still pending asks
  // current(3), not current(4).
  const std::uint64_t load = loadNumber_;
  // One copy serves both as the wait and as the figure in the failure's reason, so the two cannot
  // differ.
  const double seconds = ceilingSeconds_;
  // The life lives as long as its view, which invalidates the timer first.
  ceiling_ = foundation::Timer::scheduledTimerWithTimeInterval(seconds, false, [this, load, seconds](foundation::Timer&) {
    if (current(load)) handle({E::Ceiling, WebPageCeilings::tookLonger(seconds), {}});
  });
}

}  // namespace services
