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
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSKeyValueObserving.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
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

 protected:
  explicit PullStateView(std::vector<std::string> keyPaths) : keyPaths_(std::move(keyPaths)) {}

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

 private:
  void detach();

  std::vector<std::string> keyPaths_;
  std::weak_ptr<uikit::UIScrollView> parentView_;
};
