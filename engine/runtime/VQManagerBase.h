#pragma once
// VQManagerBase: the common base of the engine's managers. The engine client
// calls onInit when a login starts or succeeds and onDestroy at logout; both
// do nothing unless a manager overrides them.
//
// Thread safety: the hooks are called under the client's operation lock.

class VQManagerBase {
 public:
  virtual void onInit() {}
  virtual void onDestroy() {}
  virtual ~VQManagerBase() = default;
};
