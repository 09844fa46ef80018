#pragma once
// A button with titles, title colours, images and background images per
// control state; a state without its own value shows the normal state's.
// Its title label and image view are subviews kept in step with the state.
//
// Thread safety: main thread only.

#include <map>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace uikit {

enum class UIButtonType { Custom = 0, System = 1 };

class UIButton : public UIControl {
 public:
  static constexpr double kTitleFontSize = 15;

  explicit UIButton(const CGRect& frame = {});
  static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

  void setTitle(const std::string& title, unsigned state);
  std::string titleForState(unsigned state) const;
  void setTitleColor(UIColorPtr color, unsigned state);
  UIColorPtr titleColorForState(unsigned state) const;
  void setImage(UIImagePtr image, unsigned state);
  UIImagePtr imageForState(unsigned state) const;
  void setBackgroundImage(UIImagePtr image, unsigned state);
  UIImagePtr backgroundImageForState(unsigned state) const;

  std::string currentTitle() const { return titleForState(state()); }
  UIImagePtr currentImage() const { return imageForState(state()); }
  const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  void layoutSubviews() override;
  std::string describedText() const override { return currentTitle(); }
  // The background image of the current state, stretched over the bounds.
  void drawRect(const CGRect& rect) override;

 private:
  template <typename T>
  static T valueForState(const std::map<unsigned, T>& values, unsigned state);
  void updateContent();

  std::map<unsigned, std::string> titles_;
  std::map<unsigned, UIColorPtr> titleColors_;
  std::map<unsigned, UIImagePtr> images_;
  std::map<unsigned, UIImagePtr> backgroundImages_;
  std::shared_ptr<UILabel> titleLabel_ = std::make_shared<UILabel>();
  std::shared_ptr<UIImageView> imageView_ = std::make_shared<UIImageView>();
};

}  // namespace uikit
