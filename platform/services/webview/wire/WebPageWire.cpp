/*
 * Turns messages into frames and back, and cuts a byte stream into frames. An encode function
 * appends its fields through WebPageWriter in a fixed order, and its decode function reads them in
 * that same order through WebPageReader, which holds lengths, counts and numbers to limits; a
 * field that fails makes the whole message nullopt. The order of the fields is the format, so the
 * two sides must change together. On the receiving end WebPageFrameReader gathers pieces of any
 * size into whole frames, whose heads frameHead() writes. isReply(), isRequest() and answers()
 * sort the kinds for the channel's rules.
 */
#include "platform/services/webview/wire/WebPageWire.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace services {
namespace {

using L = WebPageWireLimits;

// Page geometry stays within this many points either way (a page's
// integer pixels, and sums of two of them).
constexpr double kMostPoints = 8589934592.0;
// The length in front of a frame counts its kind byte and its fields, but not its own four bytes.
constexpr std::size_t kLengthBytes = 4;

// The largest page laid out an honest engine sends (its kind, header,
// texts, flags and size, the most links with the most rows, the most
// anchors and the largest part) fits a frame from the page.
constexpr std::size_t kFieldBytes = 4;  // a length, a count or a flag
// A double travels as its 64 bits.
constexpr std::size_t kNumberBytes = 8;
constexpr std::size_t kRectBytes = 4 * kNumberBytes;
// The four fields are the address's length, the text's length, the fixed flag and the count of
// rows, as writeNavigation() writes them.
constexpr std::size_t kMostLinkBytes =
    4 * kFieldBytes + L::kMostAddressBytes + L::kMostLinkTextBytes + L::kMostLinkRows * kRectBytes;
// The name with its length, then the two numbers of the anchor's origin.
constexpr std::size_t kMostAnchorBytes = kFieldBytes + L::kMostAnchorNameBytes + 2 * kNumberBytes;
// The rectangle, the scale, then three fields (width, height and the pixels' byte count), and four
// bytes a pixel.
constexpr std::size_t kMostPartBytes =
    kRectBytes + kNumberBytes + 3 * kFieldBytes + static_cast<std::size_t>(L::kMostTilePixels) * 4;
// In the order encodeLaidOut() writes: the kind, the header's two fields, the title with its
// length, the fixed layer's flag and the content size. The three fields after that are the
// navigation's flag and the counts of links and of anchors. A field added to the message must be
// added here too, or the check below proves too little.
constexpr std::size_t kMostLaidOutBytes =
    1 + 2 * kFieldBytes + kFieldBytes + L::kMostTitleBytes + kFieldBytes + 2 * kNumberBytes +
    3 * kFieldBytes + L::kMostLinks * kMostLinkBytes + L::kMostAnchorNames * kMostAnchorBytes + kMostPartBytes;
// Raising a limit without the room for it in a frame stops the build here, not a large page at run
// time.
static_assert(kMostLaidOutBytes <= L::kMostFrameFromPageBytes);
// The most cookies fit a frame either way, with a load's other fields.
constexpr std::size_t kMostCookiesBytes = kFieldBytes + L::kMostCookies * (kFieldBytes + L::kMostCookieBytes);
// The 1024 bytes leave room for the load's small fields: the kind (1), the header (8), the
// viewport's five numbers (40) and the lengths of the address and the certificates (8), 57 in all.
static_assert(kMostCookiesBytes + L::kMostAddressBytes + L::kMostCaPemBytes + 1024 <= L::kMostFrameToPageBytes);
// The one byte more is the kind; a frame of cookies has no header.
static_assert(kMostCookiesBytes + 1 <= L::kMostFrameFromPageBytes);

// Reads the lowest byte first: 2C 01 00 00 gives 300. The caller must have all four bytes there.
// Each goes through unsigned char, because a plain char may be signed and a byte of 0x80 or more
// would then spread ones over the higher bits.
std::uint32_t readLength(const char* data) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  return value;
}

// Shifts the bytes out, lowest first, so the result does not depend on the machine's own byte
// order: 300 in four bytes becomes 2C 01 00 00.
void appendLittleEndian(std::string& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// Writer.

WebPageWriter& WebPageWriter::u32(std::uint32_t value) {
  appendLittleEndian(frame_.fields, value, sizeof value);
  return *this;
}

WebPageWriter& WebPageWriter::u64(std::uint64_t value) {
  appendLittleEndian(frame_.fields, value, sizeof value);
  return *this;
}

// Copies the bits instead of converting the value, so the reader gets back exactly the same
// double. memcpy does it without breaking C++'s aliasing rules, as a pointer cast would.
WebPageWriter& WebPageWriter::number(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return u64(bits);
}

WebPageWriter& WebPageWriter::text(const std::string& value) {
  return bytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

// The length goes first, as 32 bits, so the reader can check it before it touches the bytes. An
// empty value is the length 0 alone.
WebPageWriter& WebPageWriter::bytes(const std::uint8_t* data, std::size_t size) {
  u32(static_cast<std::uint32_t>(size));
  frame_.fields.append(reinterpret_cast<const char*>(data), size);
  return *this;
}

// WebPageReader::viewport() reads these five in the same order; two swapped here could still pass
// its ranges and go unnoticed.
WebPageWriter& WebPageWriter::viewport(const WebPageViewport& v) {
  return number(v.width).number(v.height).number(v.x).number(v.y).number(v.scale);
}

WebPageWriter& WebPageWriter::point(const uikit::CGPoint& p) { return number(p.x).number(p.y); }

WebPageWriter& WebPageWriter::rect(const uikit::CGRect& r) {
  return number(r.origin.x).number(r.origin.y).number(r.size.width).number(r.size.height);
}

// The sides go before the pixels, so the reader can work out how many bytes must follow and hold
// the stated length to that.
WebPageWriter& WebPageWriter::tile(const WebPageTile& t) {
  rect(t.rect).number(t.scale).u32(static_cast<std::uint32_t>(t.pixelWidth));
  u32(static_cast<std::uint32_t>(t.pixelHeight));
  return bytes(t.rgba.data(), t.rgba.size());
}

// Reader.

bool WebPageReader::take(void* out, std::size_t size) {
  // A failure sticks: once `ok_` is false each later take() fails too, so callers can chain reads
  // and test the outcome. The room left is found by subtraction, as `at_` never passes the end,
  // whereas `at_ + size` could overflow.
  if (!ok_ || data_.size() - at_ < size) return ok_ = false;
  std::memcpy(out, data_.data() + at_, size);
  at_ += size;
  return true;
}

bool WebPageReader::u32(std::uint32_t& value) {
  unsigned char raw[sizeof value];
  if (!take(raw, sizeof raw)) return false;
  value = 0;
  // The bytes are unsigned, so none spreads its sign into the higher bits when widened.
  for (std::size_t i = 0; i < sizeof raw; ++i) value |= static_cast<std::uint32_t>(raw[i]) << (8 * i);
  return true;
}

bool WebPageReader::u64(std::uint64_t& value) {
  unsigned char raw[sizeof value];
  if (!take(raw, sizeof raw)) return false;
  value = 0;
  for (std::size_t i = 0; i < sizeof raw; ++i) value |= static_cast<std::uint64_t>(raw[i]) << (8 * i);
  return true;
}

bool WebPageReader::number(double& value, double low, double high) {
  std::uint64_t bits = 0;
  if (!u64(bits)) return false;
  std::memcpy(&value, &bits, sizeof value);
  // NaN needs the isfinite test, since it compares false with both bounds and would pass them.
  // `value` has been overwritten by now, so a caller may use it only when this returns true.
  if (!std::isfinite(value) || value < low || value > high) return ok_ = false;
  return true;
}

bool WebPageReader::text(std::string& value, std::size_t most) {
  std::uint32_t size = 0;
  if (!u32(size)) return false;
  // Both tests come before the copy, so a length of four billion in a short frame allocates
  // nothing.
  if (size > most || data_.size() - at_ < size) return ok_ = false;
  value.assign(data_.data() + at_, size);
  at_ += size;
  return true;
}

// Reads flags and enums as well as list sizes: a `most` of 1 takes only 0 and 1, and an enum's
// last value as `most` makes the later cast sound.
bool WebPageReader::count(std::size_t& value, std::size_t most) {
  std::uint32_t raw = 0;
  if (!u32(raw)) return false;
  if (raw > most) return ok_ = false;
  value = raw;
  return true;
}

// The sides cannot be negative, but the place may lie on either side of the origin. The scale's
// lower bound is above zero, so code that divides by it has no zero to meet.
bool WebPageReader::viewport(WebPageViewport& v) {
  return number(v.width, 0, kMostPoints) && number(v.height, 0, kMostPoints) && number(v.x, -kMostPoints, kMostPoints) &&
         number(v.y, -kMostPoints, kMostPoints) && number(v.scale, 1.0 / L::kMostScale, L::kMostScale);
}

bool WebPageReader::point(uikit::CGPoint& p) {
  return number(p.x, -kMostPoints, kMostPoints) && number(p.y, -kMostPoints, kMostPoints);
}

// The origin may be negative, the size may not; an empty rectangle passes.
bool WebPageReader::rect(uikit::CGRect& r) {
  return number(r.origin.x, -kMostPoints, kMostPoints) && number(r.origin.y, -kMostPoints, kMostPoints) &&
         number(r.size.width, 0, kMostPoints) && number(r.size.height, 0, kMostPoints);
}

bool WebPageReader::tile(WebPageTile& t) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!rect(t.rect) || !number(t.scale, 1.0 / L::kMostScale, L::kMostScale) || !u32(width) || !u32(height)) {
    return false;
  }
  // The pixels must be exactly the part at its scale, within the limit. Two
  // 32-bit sides multiply without overflow only in unsigned 64 bits.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // One pixel of difference is allowed for rounding: a part 100.5 points wide at scale 2 is 201
  // pixels, so 200 to 202 pass and 203 fails. The subtraction is done in double, so a width below
  // the expected one gives a small negative number and does not wrap round.
  if (pixels > static_cast<std::uint64_t>(L::kMostTilePixels) || std::abs(width - t.rect.size.width * t.scale) > 1 ||
      std::abs(height - t.rect.size.height * t.scale) > 1) {
    return ok_ = false;
  }
  std::uint32_t size = 0;
  // Four bytes a pixel. The count was held to kMostTilePixels above, so the product stays small.
  const auto expected = static_cast<std::size_t>(pixels) * 4;
  if (!u32(size)) return false;
  // The stated length must equal the one worked out from the sides, so no later code finds fewer
  // bytes than width times height calls for.
  if (size != expected || data_.size() - at_ < expected) return ok_ = false;
  const auto* pixelBytes = reinterpret_cast<const std::uint8_t*>(data_.data() + at_);
  // The pixels are copied, so the tile does not depend on the frame's bytes afterwards.
  t.rgba.assign(pixelBytes, pixelBytes + expected);
  at_ += expected;
  t.pixelWidth = static_cast<int>(width);
  t.pixelHeight = static_cast<int>(height);
  return true;
}

// Messages.

namespace {

// A count, then each text, none longer than `most`.
void writeTexts(WebPageWriter& writer, const std::vector<std::string>& texts) {
  writer.u32(static_cast<std::uint32_t>(texts.size()));
  for (const std::string& text : texts) writer.text(text);
}

// The count is held to `mostTexts` before the list is resized, so the frame cannot choose how much
// is allocated. On failure the list is left partly filled, for the caller to drop.
bool readTexts(WebPageReader& reader, std::vector<std::string>& texts, std::size_t mostTexts, std::size_t most) {
  std::size_t count = 0;
  if (!reader.count(count, mostTexts)) return false;
  texts.resize(count);
  for (std::string& text : texts) {
    if (!reader.text(text, most)) return false;
  }
  return true;
}

}  // namespace

// The kind goes in with the writer and the header comes before the fields, as it does for the
// other requests; WebPageChannelRules::sent() reads that header without decoding the rest.
WebPageFrame encodeLoad(const WebPageHeader& header, WebPageLoad load) {
  WebPageWriter writer(WebPageKind::Load);
  writer.header(header).text(load.url).viewport(load.viewport);
  writeTexts(writer, load.cookies);
  writer.text(load.extraCaPem);
  return writer.take();
}

// Nothing is returned unless each field holds, but `header` is the caller's and may be filled in
// even when the result is nullopt.
std::optional<WebPageLoad> decodeLoad(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  WebPageLoad load;
  if (frame.kind != WebPageKind::Load || !reader.header(header) || !reader.text(load.url, L::kMostAddressBytes) ||
      !reader.viewport(load.viewport) || !readTexts(reader, load.cookies, L::kMostCookies, L::kMostCookieBytes) ||
      !reader.text(load.extraCaPem, L::kMostCaPemBytes) || !reader.finished()) {
    return std::nullopt;
  }
  return load;
}

WebPageFrame encodeViewportRequest(WebPageKind kind, const WebPageHeader& header, const WebPageViewport& viewport) {
  return WebPageWriter(kind).header(header).viewport(viewport).take();
}

// The frame's kind is not tested here, since the encoder takes it as a parameter; the caller must
// have told the message by its kind first.
std::optional<WebPageViewport> decodeViewportRequest(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  WebPageViewport viewport;
  if (!reader.header(header) || !reader.viewport(viewport) || !reader.finished()) return std::nullopt;
  return viewport;
}

WebPageFrame encodeDraw(const WebPageHeader& header, const WebPageDraw& draw) {
  return WebPageWriter(WebPageKind::Draw)
      .header(header)
      .viewport(draw.viewport)
      .u32(static_cast<std::uint32_t>(draw.layer))
      .take();
}

std::optional<WebPageDraw> decodeDraw(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  WebPageDraw draw;
  std::size_t layer = 0;
  // WebPageLayer::Fixed is the highest value taken, which keeps the cast below within the enum. A
  // layer added after it needs this bound moved.
  if (frame.kind != WebPageKind::Draw || !reader.header(header) || !reader.viewport(draw.viewport) ||
      !reader.count(layer, static_cast<std::size_t>(WebPageLayer::Fixed)) || !reader.finished()) {
    return std::nullopt;
  }
  draw.layer = static_cast<WebPageLayer>(layer);
  return draw;
}

WebPageFrame encodeTextMessage(WebPageKind kind, const WebPageHeader& header, const std::string& text) {
  return WebPageWriter(kind).header(header).text(text).take();
}

// As with the viewport request, the caller tells the kind, and `most` is the limit the caller sets
// for the text.
std::optional<std::string> decodeTextMessage(const WebPageFrame& frame, WebPageHeader& header, std::size_t most) {
  WebPageReader reader(frame);
  std::string text;
  if (!reader.header(header) || !reader.text(text, most) || !reader.finished()) return std::nullopt;
  return text;
}

WebPageFrame encodeCall(const WebPageHeader& header, const WebPageCall& call) {
  WebPageWriter writer(WebPageKind::CallFunction);
  writer.header(header).text(call.name);
  writeTexts(writer, call.arguments);
  return writer.take();
}

// The name and the arguments have limits of their own: each argument may be as long as a piece of
// JSON may be, and kMostArguments bounds how many there are.
std::optional<WebPageCall> decodeCall(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  WebPageCall call;
  if (frame.kind != WebPageKind::CallFunction || !reader.header(header) || !reader.text(call.name, L::kMostNameBytes) ||
      !readTexts(reader, call.arguments, L::kMostArguments, L::kMostJSONBytes) || !reader.finished()) {
    return std::nullopt;
  }
  return call;
}

WebPageFrame encodeObject(const WebPageHeader& header, const WebPageObject& object) {
  WebPageWriter writer(WebPageKind::SetObject);
  writer.header(header).text(object.name);
  writeTexts(writer, object.members);
  return writer.take();
}

// Members are held to the same length as the object's own name, which is also what
// decodeBridgeCall() allows when the page calls one.
std::optional<WebPageObject> decodeObject(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  WebPageObject object;
  if (frame.kind != WebPageKind::SetObject || !reader.header(header) || !reader.text(object.name, L::kMostNameBytes) ||
      !readTexts(reader, object.members, L::kMostMembers, L::kMostNameBytes) || !reader.finished()) {
    return std::nullopt;
  }
  return object;
}

WebPageFrame encodeTap(const WebPageHeader& header, const uikit::CGPoint& point) {
  return WebPageWriter(WebPageKind::Tap).header(header).point(point).take();
}

// The point may be negative or outside the view: only its range as a number is checked here.
std::optional<uikit::CGPoint> decodeTap(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  uikit::CGPoint point;
  if (frame.kind != WebPageKind::Tap || !reader.header(header) || !reader.point(point) || !reader.finished()) {
    return std::nullopt;
  }
  return point;
}

// Shares the kind Done with other replies but adds a flag, 1 when the focus takes typing. The
// channel's rules decode it for that reason, so a tap answered by a Done without the flag counts
// as a broken protocol.
WebPageFrame encodeTapDone(const WebPageHeader& header, bool editing) {
  return WebPageWriter(WebPageKind::Done).header(header).u32(editing ? 1 : 0).take();
}

std::optional<bool> decodeTapDone(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  std::size_t editing = 0;
  // A count of at most 1 refuses a flag of 2 instead of reading it as true.
  if (frame.kind != WebPageKind::Done || !reader.header(header) || !reader.count(editing, 1) || !reader.finished()) {
    return std::nullopt;
  }
  return editing == 1;
}

// Has no header, as it answers a navigation and not a request. The id must stay the first field:
// WebPageChannelRules::delivered() reads it there to take the navigation off its list.
WebPageFrame encodeDecision(const WebPageDecision& decision) {
  return WebPageWriter(WebPageKind::Decision).u32(decision.id).u32(decision.use ? 1 : 0).take();
}

std::optional<WebPageDecision> decodeDecision(const WebPageFrame& frame) {
  WebPageReader reader(frame);
  WebPageDecision decision;
  std::size_t use = 0;
  if (frame.kind != WebPageKind::Decision || !reader.u32(decision.id) || !reader.count(use, 1) || !reader.finished()) {
    return std::nullopt;
  }
  decision.use = use != 0;
  return decision;
}

// The page and the id come first because the channel's rules read just those two, in that order,
// before the message is decoded.
WebPageFrame encodeNavigate(const WebPageNavigate& navigate) {
  return WebPageWriter(WebPageKind::Navigate)
      .u32(navigate.page)
      .u32(navigate.id)
      .text(navigate.url)
      .u32(static_cast<std::uint32_t>(navigate.type))
      .u32(navigate.mainFrame ? 1 : 0)
      .u32(navigate.sameDocument ? 1 : 0)
      .text(navigate.method)
      .take();
}

std::optional<WebPageNavigate> decodeNavigate(const WebPageFrame& frame) {
  WebPageReader reader(frame);
  WebPageNavigate navigate;
  std::size_t type = 0;
  std::size_t mainFrame = 0;
  std::size_t sameDocument = 0;
  // Redirect is the highest navigation type taken, and the bound must follow if one is added after
  // it. The enum and the flags are read as counts first and converted only once the whole frame
  // has passed.
  if (frame.kind != WebPageKind::Navigate || !reader.u32(navigate.page) || !reader.u32(navigate.id) ||
      !reader.text(navigate.url, L::kMostAddressBytes) ||
      !reader.count(type, static_cast<std::size_t>(WebPageNavigationType::Redirect)) || !reader.count(mainFrame, 1) ||
      !reader.count(sameDocument, 1) || !reader.text(navigate.method, L::kMostMethodBytes) || !reader.finished()) {
    return std::nullopt;
  }
  navigate.type = static_cast<WebPageNavigationType>(type);
  navigate.mainFrame = mainFrame != 0;
  navigate.sameDocument = sameDocument != 0;
  return navigate;
}

// The page leads here too, but no id follows: a commit waits for no decision.
WebPageFrame encodeCommitted(const WebPageCommitted& committed) {
  return WebPageWriter(WebPageKind::Committed).u32(committed.page).text(committed.url).take();
}

std::optional<WebPageCommitted> decodeCommitted(const WebPageFrame& frame) {
  WebPageReader reader(frame);
  WebPageCommitted committed;
  if (frame.kind != WebPageKind::Committed || !reader.u32(committed.page) ||
      !reader.text(committed.url, L::kMostAddressBytes) || !reader.finished()) {
    return std::nullopt;
  }
  return committed;
}

// Carries neither header nor page number, so the rules can only check that some load was sent
// before it.
WebPageFrame encodeCookies(const std::vector<std::string>& cookies) {
  WebPageWriter writer(WebPageKind::Cookies);
  writeTexts(writer, cookies);
  return writer.take();
}

std::optional<std::vector<std::string>> decodeCookies(const WebPageFrame& frame) {
  WebPageReader reader(frame);
  std::vector<std::string> cookies;
  if (frame.kind != WebPageKind::Cookies || !readTexts(reader, cookies, L::kMostCookies, L::kMostCookieBytes) ||
      !reader.finished()) {
    return std::nullopt;
  }
  return cookies;
}

namespace {

// Each link states its number of rows just before them, and the anchors follow the last link with
// a count of their own. readNavigation() depends on this nesting to know where each list ends.
void writeNavigation(WebPageWriter& writer, const WebPageNavigation& navigation) {
  writer.u32(static_cast<std::uint32_t>(navigation.links.size()));
  for (const WebPageLink& link : navigation.links) {
    writer.text(link.address).text(link.text).u32(link.fixed ? 1 : 0).u32(static_cast<std::uint32_t>(link.rows.size()));
    for (const uikit::CGRect& row : link.rows) writer.rect(row);
  }
  writer.u32(static_cast<std::uint32_t>(navigation.anchors.size()));
  for (const WebPageAnchor& anchor : navigation.anchors) writer.text(anchor.name).point(anchor.origin);
}

// Each list is resized only after its count has passed its limit, so memory grows with kMostLinks,
// kMostLinkRows and kMostAnchorNames at the worst and not with the number a frame states. On
// false, `navigation` may be half filled.
bool readNavigation(WebPageReader& reader, WebPageNavigation& navigation) {
  std::size_t links = 0;
  if (!reader.count(links, L::kMostLinks)) return false;
  navigation.links.resize(links);
  for (WebPageLink& link : navigation.links) {
    std::size_t rows = 0;
    std::size_t fixed = 0;
    if (!reader.text(link.address, L::kMostAddressBytes) || !reader.text(link.text, L::kMostLinkTextBytes) ||
        !reader.count(fixed, 1) || !reader.count(rows, L::kMostLinkRows)) {
      return false;
    }
    link.fixed = fixed != 0;
    link.rows.resize(rows);
    for (uikit::CGRect& row : link.rows) {
      if (!reader.rect(row)) return false;
    }
  }
  std::size_t anchors = 0;
  if (!reader.count(anchors, L::kMostAnchorNames)) return false;
  navigation.anchors.resize(anchors);
  for (WebPageAnchor& anchor : navigation.anchors) {
    if (!reader.text(anchor.name, L::kMostAnchorNameBytes) || !reader.point(anchor.origin)) return false;
  }
  return true;
}

}  // namespace

WebPageFrame encodeLaidOut(const WebPageHeader& header, const WebPageLaidOut& page) {
  WebPageWriter writer(WebPageKind::LaidOut);
  writer.header(header).text(page.title).u32(page.fixedLayer ? 1 : 0);
  writer.number(page.contentSize.width).number(page.contentSize.height);
  // The flag tells a page sent without navigation from one whose lists are empty: the first writes
  // 0 and nothing more, the second writes 1 and two counts of 0.
  writer.u32(page.navigation ? 1 : 0);
  if (page.navigation) writeNavigation(writer, *page.navigation);
  return writer.tile(page.tile).take();
}

std::optional<WebPageLaidOut> decodeLaidOut(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  WebPageLaidOut page;
  std::size_t fixedLayer = 0;
  std::size_t withNavigation = 0;
  // Reads up to the navigation's flag, because what comes next depends on it; the tile is read
  // last, after the lists if there are any.
  if (frame.kind != WebPageKind::LaidOut || !reader.header(header) || !reader.text(page.title, L::kMostTitleBytes) ||
      !reader.count(fixedLayer, 1) ||
      !reader.number(page.contentSize.width, 0, kMostPoints) ||
      !reader.number(page.contentSize.height, 0, kMostPoints) || !reader.count(withNavigation, 1)) {
    return std::nullopt;
  }
  page.fixedLayer = fixedLayer != 0;
  // emplace() runs only when the flag is set, so `page.navigation` stays empty for a page sent
  // without it.
  if (withNavigation != 0 && !readNavigation(reader, page.navigation.emplace())) return std::nullopt;
  if (!reader.tile(page.tile) || !reader.finished()) return std::nullopt;
  return page;
}

WebPageFrame encodeDrawn(const WebPageHeader& header, const WebPageTile& tile) {
  return WebPageWriter(WebPageKind::Drawn).header(header).tile(tile).take();
}

// The tile's reader does the real checking: its sides must agree with its rectangle and scale, and
// its bytes with its sides. Whether it is the part that was asked for is left to the caller.
std::optional<WebPageTile> decodeDrawn(const WebPageFrame& frame, WebPageHeader& header) {
  WebPageReader reader(frame);
  WebPageTile tile;
  if (frame.kind != WebPageKind::Drawn || !reader.header(header) || !reader.tile(tile) || !reader.finished()) {
    return std::nullopt;
  }
  return tile;
}

// The page and the call's number come first, where the channel's rules read them. The arguments
// travel as one text, held to the limit for JSON.
WebPageFrame encodeBridgeCall(const WebPageBridgeCall& call) {
  return WebPageWriter(WebPageKind::BridgeCall)
      .u32(call.page)
      .u32(call.call)
      .text(call.object)
      .text(call.member)
      .text(call.arguments)
      .take();
}

std::optional<WebPageBridgeCall> decodeBridgeCall(const WebPageFrame& frame) {
  WebPageReader reader(frame);
  WebPageBridgeCall call;
  if (frame.kind != WebPageKind::BridgeCall || !reader.u32(call.page) || !reader.u32(call.call) || !reader.text(call.object, L::kMostNameBytes) ||
      !reader.text(call.member, L::kMostNameBytes) || !reader.text(call.arguments, L::kMostJSONBytes) ||
      !reader.finished()) {
    return std::nullopt;
  }
  return call;
}

// Leads with the call's number and names no page; delivered() reads that number to count the call
// as answered.
WebPageFrame encodeBridgeAnswer(std::uint32_t call, const std::string& json) {
  return WebPageWriter(WebPageKind::BridgeAnswer).u32(call).text(json).take();
}

// `call` may be set even when the result is nullopt, so it means something only together with an
// answer.
std::optional<std::string> decodeBridgeAnswer(const WebPageFrame& frame, std::uint32_t& call) {
  WebPageReader reader(frame);
  std::string json;
  if (frame.kind != WebPageKind::BridgeAnswer || !reader.u32(call) || !reader.text(json, L::kMostJSONBytes) ||
      !reader.finished()) {
    return std::nullopt;
  }
  return json;
}

// Decides which check a frame from the page gets: these kinds must answer the oldest open request,
// and another kind is judged as sent unasked. A new reply kind left out here would end the page.
bool isReply(WebPageKind kind) {
  return kind == WebPageKind::Done || kind == WebPageKind::LaidOut || kind == WebPageKind::Drawn ||
         kind == WebPageKind::Evaluated || kind == WebPageKind::LoadFailed;
}

// The range rests on the enum's order: a kind put between Load and SetObject becomes a request by
// its place alone, while one put elsewhere must be named here.
bool isRequest(WebPageKind kind) {
  return (kind >= WebPageKind::Load && kind <= WebPageKind::SetObject) || kind == WebPageKind::WarmUp ||
         kind == WebPageKind::Tap || kind == WebPageKind::Type;
}

// Load, Resize and Draw may also end in a plain Done, without a picture. A Draw answered by
// LaidOut is refused, though both carry a tile.
bool answers(WebPageKind request, WebPageKind reply) {
  switch (request) {
    case WebPageKind::Load:
      return reply == WebPageKind::LaidOut || reply == WebPageKind::LoadFailed || reply == WebPageKind::Done;
    case WebPageKind::Resize:
      return reply == WebPageKind::LaidOut || reply == WebPageKind::Done;
    case WebPageKind::Draw:
      return reply == WebPageKind::Drawn || reply == WebPageKind::Done;
    case WebPageKind::Evaluate:
      return reply == WebPageKind::Evaluated;
    case WebPageKind::CallFunction:
    case WebPageKind::SetObject:
    case WebPageKind::WarmUp:
    case WebPageKind::Tap:
    case WebPageKind::Type:
      return reply == WebPageKind::Done;
    default:
      // Kinds that are not requests have no reply that fits.
      return false;
  }
}

// Streams.

bool WebPageFrameReader::add(const char* data, std::size_t size) {
  // A piece may hold part of a frame or several, so each turn takes what the current stage needs.
  // Both stages take at least one byte here, since neither is entered with nothing left to fill,
  // so the loop ends.
  while (size > 0 && !broken_) {
    const std::size_t taken = filling_ ? takeFields(data, size) : takeHead(data, size);
    data += taken;
    size -= taken;
  }
  return !broken_;
}

std::size_t WebPageFrameReader::takeHead(const char* data, std::size_t size) {
  // Takes no more than is missing from the five bytes of the head: with three already held, at
  // most two.
  const std::size_t taken = std::min(size, kLengthBytes + 1 - head_.size());
  head_.append(data, taken);
  if (head_.size() < kLengthBytes) return taken;
  // The length is judged as soon as its bytes are in: a head that can never
  // make a frame breaks the stream whether or not more bytes follow.
  const std::uint32_t length = readLength(head_.data());
  // The kind byte is counted, so an honest length is at least 1. The stream cannot recover from a
  // bad one, as nothing marks where the next frame begins.
  if (length == 0 || length > most_) {
    broken_ = true;
    return taken;
  }
  if (head_.size() < kLengthBytes + 1) return taken;
  filling_.emplace();
  // Any byte is taken as a kind at this point; one that names none is turned down later, by the
  // decoders that test the kind or by the channel's rules.
  filling_->kind = static_cast<WebPageKind>(head_[kLengthBytes]);
  fieldsLeft_ = length - 1;
  // Reserves the whole frame at once, which `most_` has already bounded, so long fields are not
  // moved as they grow.
  filling_->fields.reserve(fieldsLeft_);
  head_.clear();
  // A frame of its kind alone is whole already.
  if (fieldsLeft_ == 0) takeFields(data, 0);
  return taken;
}

std::size_t WebPageFrameReader::takeFields(const char* data, std::size_t size) {
  const std::size_t taken = std::min(size, fieldsLeft_);
  filling_->fields.append(data, taken);
  fieldsLeft_ -= taken;
  // With the last field byte in, the frame joins the queue and `filling_` is emptied, which sends
  // add() back to reading a head.
  if (fieldsLeft_ == 0) {
    whole_.push_back(std::move(*filling_));
    filling_.reset();
  }
  return taken;
}

std::optional<WebPageFrame> WebPageFrameReader::next() {
  // Once the stream is broken, frames completed before the break are held back too.
  if (broken_ || whole_.empty()) return std::nullopt;
  WebPageFrame frame = std::move(whole_.front());
  whole_.pop_front();
  return frame;
}

std::string cutText(std::string text, std::size_t most) {
  if (text.size() <= most) return text;
  // A UTF-8 character's later bytes are 10xxxxxx: a cut inside one drops
  // the character.
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // With "a" followed by the two bytes C3 A9 and a `most` of 2, the cut would fall on A9; it steps
  // back to C3, which starts the character, and leaves "a". The result may thus be shorter than
  // `most`, never longer.
  text.resize(end);
  return text;
}

std::string frameHead(const WebPageFrame& frame) {
  std::string head;
  // Adds one for the kind byte: eight bytes of fields give a length of 9, written 09 00 00 00,
  // with the kind after it.
  appendLittleEndian(head, frame.fields.size() + 1, kLengthBytes);
  head += static_cast<char>(frame.kind);
  return head;
}

// Copies the fields into one string; a sender of large frames can write frameHead() and then the
// fields themselves.
std::string frameBytes(const WebPageFrame& frame) { return frameHead(frame) + frame.fields; }

// Counts the fields only, without the five bytes of the head.
std::size_t frameSize(const WebPageFrame& frame) { return frame.fields.size(); }

}  // namespace services
