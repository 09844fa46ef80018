#pragma once
// VQContactListener: what the contact manager tells about the roster, and
// ContactListenerHandler, the manager's fan-out to every registered listener.
//
// Thread safety: the handler's list is guarded by one recursive mutex held
// for each whole operation, listener calls included, so a registration from
// another thread waits until the event in progress has reached every
// listener. A listener removed from inside a call is not called again, a
// listener added from inside a call hears the next event first.

#include <string>

#include "engine/runtime/VQSTL.h"

namespace velquo {

class VQContactListener {
 public:
  virtual void onContactAdded(const std::string& /*userName*/) {}
  virtual void onContactDeleted(const std::string& /*userName*/) {}
  virtual void onContactInvited(const std::string& /*userName*/, const std::string& /*reason*/) {}
  virtual void onContactAgreed(const std::string& /*userName*/) {}
  virtual void onContactRefused(const std::string& /*userName*/) {}

 protected:
  ~VQContactListener() = default;
};

class ContactListenerHandler {
 public:
  void registerContactListener(VQContactListener* listener);
  void removeContactListener(VQContactListener* listener);
  void onContactInvited(const std::string& userName, const std::string& reason);
  void onContactDeleted(const std::string& userName);
  void onContactAdded(const std::string& userName);
  void onContactAgreed(const std::string& userName);
  void onContactRefused(const std::string& userName);

 private:
  template <typename Call>
  void forEach(Call call);

  VQVector<VQContactListener*> listeners_;
};

}  // namespace velquo
