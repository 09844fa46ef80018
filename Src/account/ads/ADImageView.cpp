/*
 * Shows an advert's picture and turns a tap into a router event, the jump to the advert's target
 * and the click report, in that order.
 */
#include "Src/account/ads/ADImageView.h"

#include "Src/account/ads/ADManager.h"
#include "Src/core/goToVC.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/UITapGestureRecognizer.h"

std::shared_ptr<ADImageView> ADImageView::create(const uikit::CGRect& frame, std::shared_ptr<ADObj> obj) {
  std::shared_ptr<ADImageView> view(new ADImageView(frame));
  view->myObj = std::move(obj);
  view->setUserInteractionEnabled(true);
  view->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  view->setClipsToBounds(true);
  YYWebGetImage::setImageWithImageView(view, view->myObj ? view->myObj->picNormal : std::string(), nullptr, false);
  // The handler captures a raw pointer, since a shared one would let the view own itself through
  // its recognizer.
  view->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
      view->whileAlive([tapped = view.get()](uikit::UIGestureRecognizer&) { tapped->imageTapped(); })));
  return view;
}

void ADImageView::imageTapped() {
  uikit::RouterUserInfo info;
  info.responders[kSelectedBtnTapEvent] = this;
  routerEventWithName(kSelectedBtnTapEvent, info);
  // Without an advert the router event has still gone out; the jump and the report are dropped.
  if (!myObj) return;
  goToVC::sharedInstance()->goToADSomewhereWithADObj(*myObj);
  ADManager::sharedInstance()->addStatiusWhenADClickedWithObj(*myObj);
}
