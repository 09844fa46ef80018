/*
 * Asks the page for its facts as JSON and turns the answer into bounded C++ values. collect()
 * passes the wire's limits to the page's script, and read() applies its own checks to what comes
 * back, so it does not rely on the script having kept them. The outer object is judged strictly:
 * without a usable width, height and both lists there are no facts. Entries are judged singly, so
 * a malformed link or anchor is dropped and its neighbours stay. The helpers and read() hold no
 * state and need no page.
 */
#include "platform/services/webview/host/WebPageHostCollector.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/services/webview/host/WebPageHostLimits.h"

namespace services {
namespace {

using L = WebPageWireLimits;
using Json = rapidjson::Value;

constexpr double kMostPoints = WebPageHostLimits::kMostPoints;

// Both bounds are included. The kind is tested first because rapidjson asserts when GetDouble() is
// called on a value that is no number.
bool finiteWithin(const Json& value, double low, double high) {
  return value.IsNumber() && std::isfinite(value.GetDouble()) && value.GetDouble() >= low && value.GetDouble() <= high;
}

std::string textOf(const Json& value, std::size_t most) {
  return value.IsString() ? cutText(std::string(value.GetString(), value.GetStringLength()), most) : std::string();
}

// The value is [x, y, width, height]. Round 0 checks x with width and round 1 y with height:
// places may be negative, sides may not. So [-5, 10, 100, 20] is taken and [0, 0, -1, 20] is
// refused.
std::optional<uikit::CGRect> rectOf(const Json& value) {
  if (!value.IsArray() || value.Size() != 4) return std::nullopt;
  for (int i = 0; i < 2; ++i) {
    if (!finiteWithin(value[i], -kMostPoints, kMostPoints) || !finiteWithin(value[i + 2], 0, kMostPoints)) {
      return std::nullopt;
    }
  }
  return uikit::CGRectMake(value[0].GetDouble(), value[1].GetDouble(), value[2].GetDouble(), value[3].GetDouble());
}

// A link: [address, words, fixed, rows].
std::optional<WebPageLink> linkOf(const Json& value) {
  if (!value.IsArray() || value.Size() != 4 || !value[2].IsBool() || !value[3].IsArray()) return std::nullopt;
  WebPageLink link;
  // An address past the limit is refused, not shortened, since a cut one would lead elsewhere. The
  // extra byte is there for the size test below. A value that is no string becomes an empty
  // address and does not drop the link.
  const std::string address = textOf(value[0], L::kMostAddressBytes + 1);
  if (address.size() > L::kMostAddressBytes) return std::nullopt;
  link.address = address;
  link.text = textOf(value[1], L::kMostLinkTextBytes);
  link.fixed = value[2].GetBool();
  for (const Json& row : value[3].GetArray()) {
    if (link.rows.size() >= L::kMostLinkRows) break;
    // A bad row is skipped and does not count towards the limit.
    if (std::optional<uikit::CGRect> rect = rectOf(row)) link.rows.push_back(*rect);
  }
  // Without a single usable row the link has no place on the page, so it is dropped.
  if (link.rows.empty()) return std::nullopt;
  return link;
}

// An anchor: [name, x, y].
std::optional<WebPageAnchor> anchorOf(const Json& value) {
  // The array and its size are tested before any element is indexed. A name past its limit drops
  // the anchor, as a cut name would be another name.
  if (!value.IsArray() || value.Size() != 3 || !value[0].IsString() ||
      value[0].GetStringLength() > L::kMostAnchorNameBytes || !finiteWithin(value[1], -kMostPoints, kMostPoints) ||
      !finiteWithin(value[2], -kMostPoints, kMostPoints)) {
    return std::nullopt;
  }
  return WebPageAnchor{value[0].GetString(), {value[1].GetDouble(), value[2].GetDouble()}};
}

}  // namespace

void WebPageHostCollector::collect(std::function<void(WebPageFacts)> done) {
  // Texts are cut in the page at as many characters as the wire takes
  // bytes of them (the title's limit is the longest).
  const std::string call = "tlHost.collect(" + std::to_string(L::kMostLinks) + ", " + std::to_string(L::kMostLinkRows) +
                           ", " + std::to_string(L::kMostAnchorNames) + ", " +
                           std::to_string(std::max(L::kMostTitleBytes, L::kMostLinkTextBytes)) + ", " +
                           std::to_string(L::kMostAddressBytes) + ", " + std::to_string(L::kMostAnchorNameBytes) + ")";
  // A script that failed gives no text, the empty text fails to parse, and `done` gets empty
  // facts. The callback holds only `done`, not this object.
  scripts_.inHost(call, [done = std::move(done)](std::optional<std::string> json) {
    done(read(json.value_or("")).value_or(WebPageFacts{}));
  });
}

std::optional<WebPageFacts> WebPageHostCollector::read(const std::string& json) {
  rapidjson::Document document;
  if (document.Parse(json.data(), json.size()).HasParseError() || !document.IsObject()) return std::nullopt;
  // HasMember() comes first because rapidjson's operator[] asserts on a name that is absent. The
  // pointers lead into `document`, so they hold only while read() runs.
  const auto member = [&](const char* name) -> const Json* {
    return document.HasMember(name) ? &document[name] : nullptr;
  };
  const Json* width = member("width");
  const Json* height = member("height");
  const Json* links = member("links");
  const Json* anchors = member("anchors");
  if (!width || !height || !finiteWithin(*width, 0, kMostPoints) || !finiteWithin(*height, 0, kMostPoints) || !links ||
      !links->IsArray() || !anchors || !anchors->IsArray()) {
    return std::nullopt;
  }
  WebPageFacts facts;
  if (const Json* title = member("title")) facts.title = textOf(*title, L::kMostTitleBytes);
  const Json* fixedLayer = member("fixedLayer");
  // A flag that is absent or no boolean counts as false and does not fail the page.
  facts.fixedLayer = fixedLayer && fixedLayer->IsBool() && fixedLayer->GetBool();
  facts.contentSize = {width->GetDouble(), height->GetDouble()};
  for (const Json& value : links->GetArray()) {
    // The limit counts links kept, so malformed ones use up none of it.
    if (facts.navigation.links.size() >= L::kMostLinks) break;
    if (std::optional<WebPageLink> link = linkOf(value)) facts.navigation.links.push_back(std::move(*link));
  }
  for (const Json& value : anchors->GetArray()) {
    if (facts.navigation.anchors.size() >= L::kMostAnchorNames) break;
    if (std::optional<WebPageAnchor> anchor = anchorOf(value)) facts.navigation.anchors.push_back(std::move(*anchor));
  }
  return facts;
}

}  // namespace services
