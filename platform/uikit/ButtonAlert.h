#pragma once
// What alert views and action sheets share: a title, a row of button
// titles with a cancel index, showing (the alert joins the alerts on
// screen, newest on top) and dismissal with the index of the button that
// ended it. Headless, a test answers the alert on top by a button title,
// as a person would tap it.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace uikit {

class ButtonAlert : public UIView {
 public:
  ButtonAlert(const std::string& title, const std::string& message);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }
  const std::string& message() const { return message_; }
  void setMessage(const std::string& message) { message_ = message; }
  // Appends a button; answers its index.
  long addButtonWithTitle(const std::string& title);
  std::string buttonTitleAtIndex(long index) const;
  long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
  long cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(long index) { cancelIndex_ = index; }
  bool isVisible() const;

  // A tap on a button: the delegate hears the click, then the dismissal.
  void clickButtonAtIndex(long index);
  void dismissWithClickedButtonIndex(long index, bool animated);

  // The alerts on screen, oldest first.
  static std::vector<std::shared_ptr<ButtonAlert>> visibleAlerts();
  // Taps the button with `title` on the alert on top; false when there is
  // no alert or no such button.
  static bool answer(const std::string& title);
  // Drops every alert on screen without telling anyone (a fresh app).
  static void reset();

  std::string describedText() const override { return title_; }

 protected:
  void present();
  virtual void willPresent() {}
  virtual void clicked(long) {}
  virtual void willDismiss(long) {}
  virtual void didDismiss(long) {}

 private:
  std::string title_;
  std::string message_;
  std::vector<std::string> buttons_;
  long cancelIndex_ = -1;
};

}  // namespace uikit
