#pragma once
// What the pull-down header and the load-more footer share: the content of
// their nibs (a picture, a state label and a spinner), the three-state
// machine's state values, observing a scroll view's key paths while attached
// to it, the look of each state and the animated change of the list's
// content insets.
//
// A pull view observes its list weakly and never retains it; whoever keeps
// the pull view detaches it with setParentView(nullptr) while the list still
// exists (the destructor does so too).
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSKeyValueObserving.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScrollView.h"

class PullStateView : public uikit::UIView, public uikit::NSKeyValueObserver {
 public:
  enum State : int { kStateNormal = 0, kStateReady = 1, kStateLoading = 2 };

  // Inset animations: 0.3 s, no delay, from the current state and letting
  // touches through (the platform's options 4 | 2).
  static constexpr double kInsetAnimationSeconds = 0.3;
  static constexpr unsigned long kInsetAnimationOptions = 6;
  // Size of the nib content both views load.
  static constexpr double kContentWidth = 320;
  static constexpr double kContentHeight = 50;

  ~PullStateView() override;

  std::shared_ptr<uikit::UIScrollView> parentView() const { return parentView_.lock(); }
  // Stops observing the current list, then observes `view` (nil detaches).
  void setParentView(const std::shared_ptr<uikit::UIScrollView>& view);

  int state = kStateNormal;
  uikit::UIEdgeInsets parentViewDefaultEdgeInsets;
  uikit::UIViewPtr customView;
  std::shared_ptr<uikit::UIActivityIndicatorView> loadingActView;
  std::shared_ptr<uikit::UILabel> loadingLabel;
  std::shared_ptr<uikit::UIImageView> loadingImageView;

  // What a nib of the two views holds: content of kContentWidth x
  // kContentHeight with the picture (named resource) at the left, the
  // label in the middle and the spinner beside it; connects the outlets and
  // answers the nib's top-level views.
  std::vector<uikit::UIViewPtr> buildNibContent(const std::string& picture);

  // The three states' looks; the normal state also puts the list's default
  // insets back when `reset`.
  void handleStateNormalWithNeedToResetContentInset(bool reset);
  void handleStateReadyLoad();
  virtual void handleStateStartLoad() = 0;

 protected:
  // The state label's text in each state; whether the ready state shows the
  // picture (unset: leaves it as it is).
  struct Texts {
    const char* normal;
    const char* ready;
    const char* loading;
    std::optional<bool> readyShowsPicture;
  };
  PullStateView(std::vector<std::string> keyPaths, Texts texts) : keyPaths_(std::move(keyPaths)), texts_(texts) {}

  // Registers the nib of `View` (its kNibName, drawing its kPictureName) on
  // first use and loads it with `view` as owner.
  template <class View>
  static void loadNib(View& view) {
    static std::once_flag once;
    std::call_once(once, [] {
      uikit::UINib::registerNib<View>(View::kNibName,
                                      [](View& owner) { return owner.buildNibContent(View::kPictureName); });
    });
    uikit::UINib::loadNibNamed(View::kNibName, view);
  }

  // The label text, spinner and picture of a state; `showPicture` empty
  // leaves the picture as it is.
  struct Look {
    const char* text;
    bool spinning;
    std::optional<bool> showPicture;
  };
  void applyLook(const Look& look);
  // Animates the list's insets; `completed` runs when the animation ends.
  void animateParentInsets(const uikit::UIEdgeInsets& insets, std::function<void()> completed);
  // Takes the size of the loaded content as the view's own and adds it.
  void adoptContent();
  // Follows a drag of `parent`: while dragging, ready when `pulledPastThreshold`
  // and normal otherwise; a release while ready starts loading.
  void followPull(const std::string& keyPath, const uikit::UIScrollView& parent, bool pulledPastThreshold);
  // Enters the loading state, holds the list open by `loadingInsets` and runs
  // `action` once the inset animation has ended.
  void beginLoading(const uikit::UIEdgeInsets& loadingInsets, std::function<void()> action);

 private:
  void detach();

  std::vector<std::string> keyPaths_;
  Texts texts_;
  std::weak_ptr<uikit::UIScrollView> parentView_;
};
