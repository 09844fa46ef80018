/*
 * Prints a view tree by walking it depth first, each parent before its children, with every line
 * appended to one string. Tag, hidden, alpha, transform and text appear only when they differ from
 * the plain case, which keeps ordinary lines short.
 */
#include "platform/uikit/ViewDescription.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace uikit {
namespace {

// %g keeps six significant digits and drops trailing zeros: 180.0 gives "180", 97.5 gives "97.5".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void describeInto(const UIView& view, int depth, std::string& out) {
  const CGRect f = view.frame();
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += className(view) + " (" + number(f.origin.x) + ", " + number(f.origin.y) + ", " +
         number(f.size.width) + ", " + number(f.size.height) + ")";
  if (view.tag() != 0) out += " tag=" + std::to_string(view.tag());
  if (view.isHidden()) out += " hidden";
  if (view.alpha() != 1) out += " alpha=" + number(view.alpha());
  if (!view.transform().isIdentity()) out += " transformed";
  const std::string text = view.describedText();
  if (!text.empty()) out += " \"" + text + "\"";
  out += "\n";
  for (const auto& child : view.subviews()) describeInto(*child, depth + 1, out);
}

}  // namespace

// typeid on the reference yields the object's dynamic class, not UIView.
std::string className(const UIView& view) { return className(typeid(view)); }

std::string className(const std::type_info& type) {
  const char* mangled = type.name();
  int status = 0;
  // The demangled buffer comes from malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string result = status == 0 && name ? name.get() : mangled;
  const size_t colon = result.rfind("::");
  // For "uikit::UILabel" the last "::" is at 5, so the text from 7 on, "UILabel", is returned.
  return colon == std::string::npos ? result : result.substr(colon + 2);
}

std::string describe(const UIView& view) {
  std::string out;
  describeInto(view, 0, out);
  return out;
}

}  // namespace uikit
