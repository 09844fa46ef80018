#pragma once
// Shared stateless helpers: the MD5 text digest the server signature rests
// on, random and masked sample numbers, JSON text, storyboard lookup, layer
// decorations, a rectangle crossing test, colours from hexadecimal text and
// moving a view's anchor point.
//
// Thread safety: the digest, random numbers, JSON and colours are callable
// from any thread; the rest touch views and are main-thread only.

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"

class Common {
 public:
  // 32 lower-case hexadecimal digits of the MD5 of the text's UTF-8 bytes
  // before its first zero byte.
  static std::string md5(const std::string& text);
  // A cryptographically random integer in [from, to]; needs from <= to.
  static int32_t getRandomNumber(int32_t from, int32_t to);
  // A masked sample mobile number, e.g. 158****4271.
  static std::string getARadomPhoneNum();
  // A masked sample account number, e.g. 52013****.
  static std::string getARadomQQNum();
  // Pretty-printed JSON text; empty for values JSON cannot hold.
  static std::string convertArrayToJsonWithArray(const foundation::Value& object);
  // A new screen from a storyboard; nullptr when either name is unknown.
  static uikit::UIViewControllerPtr getVCWithSotryBoardName(const std::string& storyboard,
                                                           const std::string& identifier);
  // Rounds the chosen corners (UIRectCorner flags) with a mask over the
  // current bounds.
  static void cornerForView(uikit::UIView& view, float radius, unsigned corners);
  static void handleShadeWithColor(const uikit::UIColorPtr& color, uikit::CGSize offset, float radius,
                                   float opacity, uikit::UIView& view);
  // Sets each of radius, border width and colour only when given (> 0,
  // non-null).
  static void handleCorner(float radius, float borderWidth, const uikit::UIColorPtr& borderColor,
                           uikit::UIView& view);
  // True when the rectangles overlap or touch.
  static bool checkCrossWithFrame(const uikit::CGRect& a, const uikit::CGRect& b);
  // #RGB, RGB, #RRGGBB, RRGGBB, #RRGGBBAA or RRGGBBAA (alpha last); other
  // lengths are read right-aligned. No hexadecimal number gives clear;
  // more than eight digits read as ffffffff.
  static uikit::UIColorPtr colorFromHexString(const std::string& text);
  // Moves the anchor without moving the view on screen.
  static void setAnchorPoint(uikit::CGPoint anchor, uikit::UIView& view);
};
