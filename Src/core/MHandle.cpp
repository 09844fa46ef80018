/*
 * Keeps the red dot on the home live-list tab in step with the server, and supplies the user card,
 * a default share object and a one-shot sound. An activation schedules a delayed refresh, which
 * asks the server only when the tab exists and a user is logged in. The reply handler looks up the
 * tab and the session again instead of keeping them, since both may have changed while the request
 * ran.
 */
#include "Src/core/MHandle.h"

#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/UserManager.h"
#include "Src/core/data/ValueReading.h"
#include "platform/av/AVAudioSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"

namespace {

// The live-list tab, element 0 of the home tabs; null before the home
// screen has loaded.
HomeLiveListTab* liveListTab() {
  const auto delegate = AppDelegate::current();
  if (!delegate || delegate->homeTabBarControllersArray.empty()) return nullptr;
  // The cast also gives null when the first tab is of another type, so callers need one null check
  // for all these cases.
  return dynamic_cast<HomeLiveListTab*>(delegate->homeTabBarControllersArray.front().get());
}

void setRedDotHidden(bool hidden) {
  if (HomeLiveListTab* tab = liveListTab()) {
    // The tab holds its dot weakly: once the view is gone, lock() gives null and the call does
    // nothing.
    if (const auto dot = tab->haveMsgRedView.lock()) dot->setHidden(hidden);
  }
}

}  // namespace

std::shared_ptr<MHandle> MHandle::sharedInstance() { return SharedInstance<MHandle>::get(); }

MHandle::MHandle() {
  // The card's nib is registered for the destination's loader, so the
  // helper keeps the one card every screen shows people on.
  personCenterView = std::dynamic_pointer_cast<uikit::UIView>(travel::destination::personCenterView());
  observeActivations();
}

MHandle::~MHandle() {
  if (activationObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(activationObserver_);
  if (soundMusicPlayer) soundMusicPlayer->stop();
}

void MHandle::observeActivations() {
  // Removed in the destructor; the delayed refresh goes through the lifeline.
  activationObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      uikit::UIApplicationDidBecomeActiveNotification, nullptr, nullptr, [this](const foundation::Notification&) {
        lifeline_.after(this, kBecomeActiveDelay, [this] { handleWhenApplicationDidBecomeActive(); });
      });
}

void MHandle::handleWhenApplicationDidBecomeActive() { getSystemMessageHasNew(); }

void MHandle::getSystemMessageHasNew() {
  // Without the tab there is no dot to set, so no request is sent.
  if (!liveListTab()) return;
  const std::shared_ptr<UserManager> session = UserManager::sharedInstance();
  // With nobody logged in the dot is hidden at once, without asking the server.
  if (!session->isLegalLogin()) return setRedDotHidden(true);
  // The uid is copied now so that the reply can be matched to it: asked for account 7 and answered
  // while account 9 is logged in, the reply is dropped.
  const std::string askingUid = session->loginUser()->uid;
  AuthorizeURL::sharedInstance().startWithM(
      kRedDotModule, kRedDotAction, foundation::Value(), false, false, false, false,
      [askingUid](const auto&, const foundation::Value& reply, bool success, const auto&) {
        if (!success) return;
        // A late answer for an account that has gone changes nothing.
        const std::shared_ptr<UserManager> now = UserManager::sharedInstance();
        if (!now->isLegalLogin() || now->loginUser()->uid != askingUid) return;
        // The flag is inverted on its way to the view: a true have_new_msg gives hidden = false,
        // so the dot shows.
        setRedDotHidden(!ValueReading::flag(reply, kHaveNewMsgKey));
      },
      RequestOwner::app());
}

std::shared_ptr<ShareInfoObj> MHandle::getShareObj() const {
  auto share = std::make_shared<ShareInfoObj>();
  share->shareTitle = kShareTitle;
  share->shareSinaTitle = kShareSinaTitle;
  share->shareContent = kShareContent;
  share->shareLocalImage = uikit::UIImage::imageNamed(kShareLocalImage);
  share->shareURL = kShareURL;
  return share;
}

void MHandle::playSound(const std::string& name, const std::string& type) {
  av::AVAudioSession::sharedInstance().setCategory(av::AVAudioSessionCategory::Ambient);
  if (soundMusicPlayer) soundMusicPlayer->stop();
  const std::string path = foundation::Bundle::pathForResource(name, type.empty() ? kDefaultSoundType : type);
  // An empty path means that no such resource was found. The player is then reset to null, so the
  // stopped one from the previous sound isn't kept.
  soundMusicPlayer = path.empty() ? nullptr : av::AVAudioPlayer::playerWithContentsOfFile(path);
  if (!soundMusicPlayer) return;
  // The count is of repeats after the first pass, so 0 plays the sound once.
  soundMusicPlayer->numberOfLoops = 0;
  soundMusicPlayer->prepareToPlay();
  soundMusicPlayer->play();
}
