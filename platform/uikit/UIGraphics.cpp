/*
 * Keeps two lists in step: a stack of raw context pointers whose last entry is current, and the
 * owning pointers of the image contexts made here. Beginning an image context adds to both and
 * ending it removes from both, so begin and end calls must pair up.
 */
#include "platform/uikit/UIGraphics.h"

#include <memory>
#include <vector>

#include "platform/uikit/UIScreen.h"

namespace uikit {
namespace {

// The phone's context stack and the image contexts it owns (main thread only).
std::vector<CGContext*>& contextStack() {
  static std::vector<CGContext*> stack;
  return stack;
}

std::vector<std::unique_ptr<CGContext>>& imageContexts() {
  static std::vector<std::unique_ptr<CGContext>> contexts;
  return contexts;
}

}  // namespace

CGContext* UIGraphicsGetCurrentContext() { return contextStack().empty() ? nullptr : contextStack().back(); }

void UIGraphicsPushContext(CGContext& context) { contextStack().push_back(&context); }

void UIGraphicsPopContext() {
  if (!contextStack().empty()) contextStack().pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale) {
  auto context = std::make_unique<CGContext>(size, scale > 0 ? scale : UIScreen::mainScreen().scale());
  if (opaque) {
    context->setFillColor(UIColor::whiteColor());
    context->fillRect({{0, 0}, size});
  }
  UIGraphicsPushContext(*context);
  // Moving the owner leaves the context at the same heap address, so the pointer pushed above
  // stays good.
  imageContexts().push_back(std::move(context));
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

UIImagePtr UIGraphicsGetImageFromCurrentImageContext() {
  CGContext* current = UIGraphicsGetCurrentContext();
  // A current context that is not in the owned list, such as one pushed by the view renderer,
  // gives nullptr.
  for (const auto& context : imageContexts()) {
    if (context.get() == current) return current->makeImage();
  }
  return nullptr;
}

void UIGraphicsEndImageContext() {
  if (imageContexts().empty()) return;
  CGContext* last = imageContexts().back().get();
  auto& stack = contextStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (*it == last) {
      // A reverse iterator's base lies one past its element, hence the step before the erase.
      stack.erase(std::next(it).base());
      break;
    }
  }
  imageContexts().pop_back();
}

}  // namespace uikit
