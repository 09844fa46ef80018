/*
 * Small helpers that keep no state between calls. The sample numbers draw their digits through
 * getRandomNumber, and colour text is first brought to eight digits and then read by scanHex. The
 * view helpers change the layer of the view they are given, from its geometry at the time of the
 * call.
 */
#include "Src/ui/Common.h"

#include <array>
#include <cctype>
#include <cstring>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIStoryboard.h"

namespace {

constexpr std::array<const char*, 3> kPhoneSecondDigits = {"3", "5", "8"};
constexpr std::array<const char*, 7> kPhoneThirdDigits = {"0", "2", "5", "6", "7", "8", "9"};
constexpr int32_t kPhoneTailMin = 1000;
constexpr int32_t kPhoneTailMax = 9999;
constexpr int32_t kQQHeadMin = 100;
constexpr int32_t kQQHeadMax = 999999;
constexpr int kHexDigitsWithAlpha = 8;

// Reads the leading hexadecimal number ("0x" allowed) as the platform's
// scanner does: 0 when there is none, all ones when it overflows.
uint32_t scanHex(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // The prefix is skipped only when a hexadecimal digit follows it; a bare "0x" is read as the
  // digit 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
    i += 2;
  }
  uint64_t value = 0;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    // Holding the value at 2^32 keeps the next multiplication by 16 far inside 64 bits, however
    // long the text is.
    if (value > UINT32_MAX) value = uint64_t{UINT32_MAX} + 1;  // saturate, keep scanning
  }
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

}  // namespace

std::string Common::md5(const std::string& text) {
  // The digest covers the text as a C string: up to its first zero byte.
  return foundation::Digest::md5(std::string_view(text.c_str(), std::strlen(text.c_str())));
}

int32_t Common::getRandomNumber(int32_t from, int32_t to) {
  const uint32_t r = foundation::SecureRandom::uint32();
  // Unsigned 32-bit arithmetic; the full range has a span of 2^32, which
  // wraps to 0 and must not be used as a modulus.
  const uint32_t span = static_cast<uint32_t>(to) - static_cast<uint32_t>(from) + 1u;
  // For 1000 to 9999 the span is 9000, so r = 12345 gives offset 3345 and the result 4345. The sum
  // wraps in unsigned arithmetic, which makes negative lower bounds work too.
  const uint32_t offset = span == 0 ? r : r % span;
  return static_cast<int32_t>(static_cast<uint32_t>(from) + offset);
}

std::string Common::getARadomPhoneNum() {
  // getRandomNumber includes both ends, hence size() - 1 as the upper bound.
  const char* second = kPhoneSecondDigits[static_cast<size_t>(getRandomNumber(0, kPhoneSecondDigits.size() - 1))];
  const char* third = kPhoneThirdDigits[static_cast<size_t>(getRandomNumber(0, kPhoneThirdDigits.size() - 1))];
  return std::string("1") + second + third + "****" + std::to_string(getRandomNumber(kPhoneTailMin, kPhoneTailMax));
}

std::string Common::getARadomQQNum() { return std::to_string(getRandomNumber(kQQHeadMin, kQQHeadMax)) + "****"; }

std::string Common::convertArrayToJsonWithArray(const foundation::Value& object) {
  return foundation::JSONSerialization::dataWithJSONObject(object, foundation::JSONSerialization::Writing::PrettyPrinted)
      .text;
}

uikit::UIViewControllerPtr Common::getVCWithSotryBoardName(const std::string& storyboard,
                                                           const std::string& identifier) {
  auto board = uikit::UIStoryboard::storyboardWithName(storyboard);
  return board ? board->instantiateViewControllerWithIdentifier(identifier) : nullptr;
}

// The mask takes its size once and does not follow the view, so call this again after the bounds
// change. A layer has one mask, so a later call replaces the earlier corners.
void Common::cornerForView(uikit::UIView& view, float radius, unsigned corners) {
  auto mask = std::make_shared<uikit::CAShapeLayer>();
  mask->setFrame(view.bounds());
  mask->setPath(uikit::UIBezierPath::bezierPathWithRoundedRect(view.bounds(), corners, {radius, radius}));
  view.layer()->setMask(mask);
}

void Common::handleShadeWithColor(const uikit::UIColorPtr& color, uikit::CGSize offset, float radius, float opacity,
                                  uikit::UIView& view) {
  const auto& layer = view.layer();
  layer->setShadowColor(color);
  layer->setShadowOffset(offset);
  layer->setShadowRadius(radius);
  layer->setShadowOpacity(opacity);
}

// Values not given leave the layer as it was, so passing 0 does not remove an earlier radius or
// border.
void Common::handleCorner(float radius, float borderWidth, const uikit::UIColorPtr& borderColor,
                          uikit::UIView& view) {
  const auto& layer = view.layer();
  if (radius > 0) layer->setCornerRadius(radius);
  if (borderWidth > 0) layer->setBorderWidth(borderWidth);
  if (borderColor) layer->setBorderColor(borderColor);
}

bool Common::checkCrossWithFrame(const uikit::CGRect& a, const uikit::CGRect& b) {
  // Compares the distance of the centres with half the summed sizes: widths 10 and 20 meet while
  // the centres are at most 15 apart.
  const double dx = std::abs(a.midX() - b.midX());
  const double dy = std::abs(a.midY() - b.midY());
  return dx <= (a.size.width + b.size.width) / 2 && dy <= (a.size.height + b.size.height) / 2;
}

uikit::UIColorPtr Common::colorFromHexString(const std::string& text) {
  std::string hex;
  for (char c : text) {
    if (c != '#') hex += c;
  }
  // Doubling comes before the alpha step, because three digits need both: "#f80" becomes "ff8800",
  // then "ff8800ff", which is red 1, green 136/255, blue 0 and alpha 1.
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() == kHexDigitsWithAlpha - 2) hex += "ff";
  const uint32_t v = scanHex(hex);
  const auto component = [v](int shift) { return static_cast<float>((v >> shift) & 0xff) / 255.0f; };
  return uikit::UIColor::colorWithRed(component(24), component(16), component(8), component(0));
}

void Common::setAnchorPoint(uikit::CGPoint anchor, uikit::UIView& view) {
  const auto& layer = view.layer();
  const uikit::CGSize size = view.bounds().size;
  uikit::CGPoint next{anchor.x * size.width, anchor.y * size.height};
  uikit::CGPoint old{layer->anchorPoint().x * size.width, layer->anchorPoint().y * size.height};
  const uikit::CGAffineTransform t = view.transform();
  // The position is in the superview's coordinates, so both anchor offsets go through the view's
  // transform first. Its translation part cancels out in the difference.
  next = t.apply(next);
  old = t.apply(old);
  const uikit::CGPoint position = layer->position();
  // Shifts the position by the distance between the anchors: a 100 by 100 view without a
  // transform, going from (0.5, 0.5) to (0, 0), moves its position by (-50, -50). The old anchor
  // must be read before it is replaced.
  layer->setPosition({position.x - old.x + next.x, position.y - old.y + next.y});
  layer->setAnchorPoint(anchor);
}
