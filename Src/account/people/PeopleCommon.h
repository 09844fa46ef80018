#pragma once
// What the people screens share: the root navigation stack they show toasts
// and sheets over, the toast location they use, and the person carried by
// the follow and ban notifications.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "Src/core/data/OtherUserObj.h"
#include "Src/ui/BaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

namespace travel::people {

// The content of a screen's top bar: a back button and a title.
struct TopBar {
  uikit::UIViewPtr content;
  std::shared_ptr<uikit::UIButton> backBtn;
  std::shared_ptr<uikit::UILabel> titleLabel;
};
// Puts the content into `screen`'s own top bar (drawNavTopContentView, with
// its shadow); the back button runs `goBack`.
TopBar addTopBar(BaseViewController& screen, std::function<void()> goBack);

// The back button's work: cancels the screen's own requests, hides the wait
// view and pops the screen, animated, when it is the top of its navigation
// stack (a screen that is no longer on top pops nothing).
void leaveScreen(BaseViewController& screen);

// Toasts appear near the top of the view they are shown over.
inline constexpr std::int32_t kToastLocation = 2;

// Posted by the card after a talk ban or its lifting that the server
// accepted; object: the person (OtherUserObj::dictionary).
inline constexpr const char* kBlackSomeoneChangeNotification = "KNotification_BlackSomeoneChange";

// The person of a notification (a follow's, a ban's); null when it carries
// none.
std::shared_ptr<OtherUserObj> personFromNotice(const foundation::Notification& note);

// Opens the app's one user card for `uid`.
void showPersonCard(const std::string& uid);

// Shows the picture at `url` in the image view through the web-image
// loader, with the fade-in and no placeholder; an empty address clears the
// image.
void setPicture(const std::shared_ptr<uikit::UIImageView>& imageView, const std::string& url);

}  // namespace travel::people
