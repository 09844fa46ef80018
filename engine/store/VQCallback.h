#pragma once
// VQCallback: the completion callback a message carries while a send,
// resend or download runs on it. Its calls reach their functions only while
// the enabled flag of the observer handle it was built on is set; once the
// handle (owned by the object that issued the call) is gone, every call does
// nothing and reports false.
//
// Thread safety: the flag is atomic; the functions are called on the caller's
// thread and must be safe to call from there.

#include <atomic>
#include <functional>
#include <memory>

namespace velquo {

class VQError;

// Owns the shared enabled flag: set at construction, cleared at destruction.
class VQCallbackObserverHandle {
 public:
  VQCallbackObserverHandle() : mEnabled(std::make_shared<std::atomic<bool>>(true)) {}
  ~VQCallbackObserverHandle() { mEnabled->store(false); }
  VQCallbackObserverHandle(const VQCallbackObserverHandle&) = delete;
  VQCallbackObserverHandle& operator=(const VQCallbackObserverHandle&) = delete;

  std::shared_ptr<std::atomic<bool>> enabledFlag() const { return mEnabled; }

 private:
  std::shared_ptr<std::atomic<bool>> mEnabled;
};

class VQCallback {
 public:
  using SuccessFunction = std::function<bool()>;
  using ErrorFunction = std::function<bool(std::shared_ptr<VQError>)>;
  using ProgressFunction = std::function<void(int)>;

  VQCallback(
      const VQCallbackObserverHandle& handle, SuccessFunction onSuccess, ErrorFunction onError,
      ProgressFunction onProgress = [](int) {})
      : mEnabled(handle.enabledFlag()),
        mSuccess(std::move(onSuccess)),
        mError(std::move(onError)),
        mProgress(std::move(onProgress)) {}

  bool onSuccess() const { return enabled() && mSuccess && mSuccess(); }
  bool onFail(std::shared_ptr<VQError> error) const {
    return enabled() && mError && mError(std::move(error));
  }
  void onProgress(int percentage) const {
    if (enabled() && mProgress) mProgress(percentage);
  }

 private:
  bool enabled() const { return mEnabled->load(); }

  std::shared_ptr<std::atomic<bool>> mEnabled;
  SuccessFunction mSuccess;
  ErrorFunction mError;
  ProgressFunction mProgress;
};

}  // namespace velquo
