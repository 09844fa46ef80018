#pragma once
// Lifeline: ties the handlers an object hands out to the object's life.
//
// Handlers outlive the call that made them: a gesture's action, a repeating
// timer, an animation's completion, a delayed piece of work, a notification
// block. The object may go first (a person's tap is still on its way when a
// push closes the screen that holds the list). A handler made by `bind`
// holds its object weakly: once the object is gone, or is being destroyed,
// the handler does nothing; while the handler runs it keeps the object
// alive, so a handler that makes its own object go can finish its work.
//
// The object holds the lifeline as a member and names itself as the owner;
// the owner type gives weak_from_this() (std::enable_shared_from_this).
// `bind` works from the owner's constructor on, before anyone shares it: the
// lifeline's token, not the owner's control block, says whether the owner
// still lives. An owner no shared_ptr ever held (one on the stack) is kept
// alive by its scope alone.
//
// A delayed call ("run this on the main thread in so many seconds, for this
// object, unless it has gone") is spelled one way: `after`, on the owner's
// lifeline (a view or a screen offers it as its own after()). It runs once
// and cannot be called off; a delay its owner calls off or starts again is
// a one-shot timer the owner keeps and stops (the app's Ticker), and several
// delays pending at once are several calls of `after`.
//
// Thread safety: main thread only, as the handlers it guards; but bind and
// after may be called on any thread while the owner lives (the token never
// changes), for an owner that hands work to the main thread.

#include <memory>
#include <utility>

#include "platform/foundation/DispatchQueue.h"

namespace foundation {

class Lifeline {
 public:
  Lifeline() = default;
  // Each owner has a lifeline of its own.
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;

  // `call` wrapped to run only while `owner` lives, keeping it alive while
  // it runs. The wrapper takes whatever arguments `call` takes.
  template <typename Owner, typename Call>
  auto bind(Owner* owner, Call call) const {
    return [life = std::weak_ptr<const void>(token_), owner, call = std::move(call)](auto&&... args) {
      if (life.expired()) return;
      const auto keep = owner->weak_from_this().lock();
      if (!keep && wasShared(owner->weak_from_this())) return;  // the owner is being destroyed
      call(std::forward<decltype(args)>(args)...);
    };
  }

  // Runs `call` once on the main thread `seconds` of clock time from now,
  // bound to `owner` as bind() binds it.
  template <typename Owner, typename Call>
  void after(Owner* owner, double seconds, Call call) const {
    DispatchQueue::main()->asyncAfter(seconds, bind(owner, std::move(call)));
  }

 private:
  // Whether a shared_ptr ever owned the object: its weak self then has a
  // control block, an empty weak_ptr has none.
  template <typename T>
  static bool wasShared(const std::weak_ptr<T>& self) {
    const std::weak_ptr<T> none;
    return self.owner_before(none) || none.owner_before(self);
  }

  // Lives exactly as long as the lifeline's owner.
  std::shared_ptr<const void> token_ = std::make_shared<char>();
};

}  // namespace foundation
