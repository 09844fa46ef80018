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
// Thread safety: main thread only, as the handlers it guards.

#include <memory>
#include <utility>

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
