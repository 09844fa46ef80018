/*
 * Delivers contact events to the registered listeners in the order they registered. The event
 * methods wrap their arguments in a lambda and leave the work to forEach(), which runs it against
 * the shared list under that list's lock. The handler stores plain pointers and deletes none of
 * them, so a listener has to be removed before it is destroyed.
 */
#include "engine/social/VQContactListener.h"

#include <algorithm>

#include "engine/runtime/VQLog.h"

namespace velquo {

void ContactListenerHandler::registerContactListener(VQContactListener* listener) {
  std::lock_guard lock(listeners_.mutex);
  auto& items = listeners_.items;
  // A pointer is held at most once, so an event reaches a listener once and one removal is enough.
  if (std::find(items.begin(), items.end(), listener) != items.end()) return;
  VQLog::getInstance().debugStream() << "registerContactListener";
  items.push_back(listener);
}

void ContactListenerHandler::removeContactListener(VQContactListener* listener) {
  std::lock_guard lock(listeners_.mutex);
  auto& items = listeners_.items;
  const auto it = std::find(items.begin(), items.end(), listener);
  if (it == items.end()) return;
  VQLog::getInstance().debugStream() << "removeContactListener";
  items.erase(it);
}

template <typename Call>
void ContactListenerHandler::forEach(Call call) {
  std::lock_guard lock(listeners_.mutex);
  // Walk a copy, so a listener may (un)register from inside its call.
  const auto registered = listeners_.items;
  for (auto* listener : registered) {
    // The copy may name a listener that is gone by now. With A, B and C registered and A removing
    // B in its call, B is still in the copy but no longer found here, so it is skipped and C comes
    // next.
    const auto& now = listeners_.items;
    if (std::find(now.begin(), now.end(), listener) != now.end()) call(*listener);
  }
}

void ContactListenerHandler::onContactInvited(const std::string& userName, const std::string& reason) {
  forEach([&](VQContactListener& listener) { listener.onContactInvited(userName, reason); });
}
void ContactListenerHandler::onContactDeleted(const std::string& userName) {
  forEach([&](VQContactListener& listener) { listener.onContactDeleted(userName); });
}
void ContactListenerHandler::onContactAdded(const std::string& userName) {
  forEach([&](VQContactListener& listener) { listener.onContactAdded(userName); });
}
void ContactListenerHandler::onContactAgreed(const std::string& userName) {
  forEach([&](VQContactListener& listener) { listener.onContactAgreed(userName); });
}
void ContactListenerHandler::onContactRefused(const std::string& userName) {
  forEach([&](VQContactListener& listener) { listener.onContactRefused(userName); });
}

}  // namespace velquo
