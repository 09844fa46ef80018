#pragma once
// WebPageWire: the messages between a web view and its page engine, and
// their bytes. A frame on the stream is a 4-byte little-endian length, then
// that many bytes: one byte of kind, then the fields. Every field read is
// bounded: a text or a count past its named limit, a frame past its
// direction's limit, a short or over-long frame, fails the read, and the
// side that reads it treats the peer as broken (the app ends the page
// process). The app side reads everything from the page as hostile.
//
// Requests carry the page they are about (the load's number) and a
// sequence number; each request gets exactly one reply in order, of a kind
// that answers it (answers()) and naming its page, so the app knows what
// the page engine is busy with.
//
// Thread safety: values only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/Geometry.h"

namespace services {

// What one frame may hold, either way. Every bound on a page, and where it
// lives: platform/services/webview/README.md.
struct WebPageWireLimits {
  // Frames to the page: a load with the most cookies and certificates, a
  // script, typed text, and a little.
  static constexpr std::size_t kMostFrameToPageBytes = 8 * 1024 * 1024;
  // Frames from the page: one drawn part, the links and the anchors.
  static constexpr std::size_t kMostFrameFromPageBytes = 40 * 1024 * 1024;
  static constexpr std::size_t kMostTitleBytes = 1024;
  static constexpr std::size_t kMostAddressBytes = 4096;
  static constexpr std::size_t kMostLinkTextBytes = 512;
  static constexpr std::size_t kMostLinks = 4000;
  static constexpr std::size_t kMostLinkRows = 16;
  // Named places on a page (ids and <a name>s), and the longest name kept:
  // a section link reaches every anchor of a page far larger than real
  // sites, and a reply carries at most about 2 MB of them.
  static constexpr std::size_t kMostAnchors = 8000;
  // Names of those anchors: an <a> may be named by its id and its name.
  static constexpr std::size_t kMostAnchorNames = 2 * kMostAnchors;
  static constexpr std::size_t kMostAnchorNameBytes = 256;
  static constexpr std::size_t kMostErrorBytes = 1024;
  static constexpr std::size_t kMostNameBytes = 256;
  static constexpr std::size_t kMostMembers = 64;
  static constexpr std::size_t kMostScriptBytes = 1024 * 1024;
  static constexpr std::size_t kMostJSONBytes = 1024 * 1024;
  static constexpr std::size_t kMostArguments = 32;
  // A drawn part: at most this many pixels (a phone screen at scale 3 has
  // about 2.5 million).
  static constexpr std::int64_t kMostTilePixels = 4LL * 1024 * 1024;
  static constexpr double kMostScale = 4;
  // Cookies either way (a browser keeps a few thousand in all, at most 4 KB
  // of name and value each, and a few hundred bytes of attributes).
  static constexpr std::size_t kMostCookies = 1000;
  static constexpr std::size_t kMostCookieBytes = 4096 + 512;
  // The certificates a load trusts beyond the system's, as PEM.
  static constexpr std::size_t kMostCaPemBytes = 256 * 1024;
  // Text typed into the page by one request: the page program types it a
  // key at a time (a few milliseconds each, a round trip through the page),
  // so a request types well within its time ceiling; a longer paste goes
  // as several requests.
  static constexpr std::size_t kMostTypedBytes = 512;
  static constexpr std::size_t kMostMethodBytes = 16;
};

enum class WebPageKind : std::uint8_t {
  // App to page.
  Load = 1,
  Resize = 3,
  Draw = 4,
  Evaluate = 5,
  CallFunction = 6,
  SetObject = 7,
  BridgeAnswer = 8,
  // Pays a page's first-use costs ahead (a built-in page), in a process no
  // page has used yet; answered by Done.
  WarmUp = 9,
  // A tap at a point of the page, and text typed into what has the focus;
  // each answered by Done once the page handled it (a tap's Done says
  // whether the focus is where typing goes: encodeTapDone).
  Tap = 10,
  Type = 11,
  // The app's answer to a Navigate (not a request: no reply).
  Decision = 12,
  // Page to app.
  LaidOut = 64,
  Drawn = 65,
  Evaluated = 66,
  Done = 67,
  BridgeCall = 69,
  // A navigation the page wants, held until the app's Decision (not a
  // reply).
  Navigate = 70,
  // The address a load committed to, redirects followed (not a reply).
  Committed = 71,
  // The page's cookies, whenever they changed (not a reply).
  Cookies = 72,
  // A load that failed: the reply to a Load instead of LaidOut.
  LoadFailed = 73,
};

// Why the page navigates; the app's UIWebViewNavigationType.
enum class WebPageNavigationType : std::uint32_t {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
  Redirect = 6,
};

// One frame's kind and fields, not yet read.
struct WebPageFrame {
  WebPageKind kind{};
  std::string fields;
};

// The part of the page in view and the pixels per point it is drawn at.
struct WebPageViewport {
  double width = 0;
  double height = 0;
  double x = 0;
  double y = 0;
  double scale = 1;
  bool operator==(const WebPageViewport&) const = default;
};

// A drawn part of the page: `rect` in page points, pixels straight RGBA.
struct WebPageTile {
  uikit::CGRect rect{};
  double scale = 1;
  int pixelWidth = 0;
  int pixelHeight = 0;
  std::vector<std::uint8_t> rgba;
};

struct WebPageLink {
  std::string address;  // resolved against the page
  std::string text;     // what a person reads, cut to kMostLinkTextBytes
  std::vector<uikit::CGRect> rows;  // one a line, in page points (in view points when `fixed`)
  // In a box fixed in the view: it stays at its place in the view whatever
  // the scroll, drawn in the fixed layer (WebPageLayer::Fixed).
  bool fixed = false;
  bool operator==(const WebPageLink&) const = default;
};

// A place on the page a link's fragment names (#name): the first element
// with that id, else the first <a name> of it.
struct WebPageAnchor {
  std::string name;
  uikit::CGPoint origin{};  // the element's top left, in page points
  bool operator==(const WebPageAnchor&) const = default;
};

// Where the page's links go, and the named places within it they reach.
struct WebPageNavigation {
  std::vector<WebPageLink> links;
  std::vector<WebPageAnchor> anchors;
  bool operator==(const WebPageNavigation&) const = default;
};

// What a draw holds. A browser composites a page so: the page's cells
// scroll, and the boxes fixed in the view (position: fixed) are a layer of
// their own over them, which stays where the view is.
enum class WebPageLayer : std::uint32_t {
  Page = 0,   // the page in the rectangle, the fixed boxes left out
  Fixed = 1,  // only the fixed boxes, for the view scrolled to the rectangle
};

// Requests to the page (each with its page and sequence number).
// A draw of the part of the page in `viewport`: a cell of the page, or the
// fixed layer for the view as it is (its size, where it is scrolled).
struct WebPageDraw {
  WebPageViewport viewport;
  WebPageLayer layer = WebPageLayer::Page;
};
// A page to load: the page program loads `url` itself, with the app's
// `cookies` (Set-Cookie lines, each naming its Domain), trusting
// `extraCaPem` beyond the system's certificates.
struct WebPageLoad {
  std::string url;
  WebPageViewport viewport;
  std::vector<std::string> cookies{};
  std::string extraCaPem{};
};
struct WebPageCall {
  std::string name;
  std::vector<std::string> arguments;  // JSON texts; empty text: undefined
};
struct WebPageObject {
  std::string name;
  std::vector<std::string> members;
};

// Replies and calls from the page.
struct WebPageLaidOut {
  std::string title;
  // The page has boxes fixed in the view: the view asks for them apart
  // (WebPageLayer::Fixed); the reply's part leaves them out.
  bool fixedLayer = false;
  uikit::CGSize contentSize{};
  // Present in the first reply of a page and whenever it changed since
  // the page's last reply; absent when it is as that reply said.
  std::optional<WebPageNavigation> navigation;
  WebPageTile tile;
};
struct WebPageBridgeCall {
  std::uint32_t page = 0;  // the page whose object is called
  std::uint32_t call = 0;
  std::string object;
  std::string member;
  std::string arguments;  // a JSON array
};

// A navigation the page asks to make (`id` names it in the app's Decision).
struct WebPageNavigate {
  std::uint32_t page = 0;
  std::uint32_t id = 0;
  std::string url;
  WebPageNavigationType type = WebPageNavigationType::Other;
  bool mainFrame = true;
  bool sameDocument = false;  // a move to a fragment of the page shown
  std::string method;
  bool operator==(const WebPageNavigate&) const = default;
};
struct WebPageDecision {
  std::uint32_t id = 0;
  bool use = false;
};
struct WebPageCommitted {
  std::uint32_t page = 0;
  std::string url;
};

// Header of every request and reply.
struct WebPageHeader {
  std::uint32_t page = 0;
  std::uint32_t sequence = 0;
};

// Writes fields into a frame.
class WebPageWriter {
 public:
  explicit WebPageWriter(WebPageKind kind) { frame_.kind = kind; }
  WebPageWriter& u32(std::uint32_t value);
  WebPageWriter& u64(std::uint64_t value);
  WebPageWriter& number(double value);
  WebPageWriter& text(const std::string& value);
  WebPageWriter& bytes(const std::uint8_t* data, std::size_t size);
  WebPageWriter& header(const WebPageHeader& header) { return u32(header.page).u32(header.sequence); }
  WebPageWriter& viewport(const WebPageViewport& viewport);
  WebPageWriter& point(const uikit::CGPoint& point);
  WebPageWriter& rect(const uikit::CGRect& rect);
  WebPageWriter& tile(const WebPageTile& tile);
  WebPageFrame take() { return std::move(frame_); }

 private:
  WebPageFrame frame_;
};

// Reads a frame's fields; every read fails past the end or a limit, and
// once one fails all later ones do.
class WebPageReader {
 public:
  explicit WebPageReader(const WebPageFrame& frame) : data_(frame.fields) {}
  bool u32(std::uint32_t& value);
  bool u64(std::uint64_t& value);
  // A finite number within [low, high].
  bool number(double& value, double low, double high);
  bool text(std::string& value, std::size_t most);
  bool count(std::size_t& value, std::size_t most);
  bool header(WebPageHeader& header) { return u32(header.page) && u32(header.sequence); }
  bool viewport(WebPageViewport& viewport);
  bool point(uikit::CGPoint& point);
  bool rect(uikit::CGRect& rect);
  // The pixels are read once, straight into the tile.
  bool tile(WebPageTile& tile);
  // True when every field was read and nothing is left over.
  bool finished() const { return ok_ && at_ == data_.size(); }

 private:
  bool take(void* out, std::size_t size);

  const std::string& data_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The messages as frames and back. A read answers nullopt (or false) when
// the frame is not a well-formed message of its kind.
WebPageFrame encodeLoad(const WebPageHeader& header, WebPageLoad load);
std::optional<WebPageLoad> decodeLoad(const WebPageFrame& frame, WebPageHeader& header);
WebPageFrame encodeViewportRequest(WebPageKind kind, const WebPageHeader& header, const WebPageViewport& viewport);
std::optional<WebPageViewport> decodeViewportRequest(const WebPageFrame& frame, WebPageHeader& header);
WebPageFrame encodeDraw(const WebPageHeader& header, const WebPageDraw& draw);
std::optional<WebPageDraw> decodeDraw(const WebPageFrame& frame, WebPageHeader& header);
WebPageFrame encodeTextMessage(WebPageKind kind, const WebPageHeader& header, const std::string& text);
std::optional<std::string> decodeTextMessage(const WebPageFrame& frame, WebPageHeader& header, std::size_t most);
WebPageFrame encodeCall(const WebPageHeader& header, const WebPageCall& call);
std::optional<WebPageCall> decodeCall(const WebPageFrame& frame, WebPageHeader& header);
WebPageFrame encodeObject(const WebPageHeader& header, const WebPageObject& object);
std::optional<WebPageObject> decodeObject(const WebPageFrame& frame, WebPageHeader& header);
WebPageFrame encodeLaidOut(const WebPageHeader& header, const WebPageLaidOut& page);
std::optional<WebPageLaidOut> decodeLaidOut(const WebPageFrame& frame, WebPageHeader& header);
WebPageFrame encodeDrawn(const WebPageHeader& header, const WebPageTile& tile);
std::optional<WebPageTile> decodeDrawn(const WebPageFrame& frame, WebPageHeader& header);
WebPageFrame encodeBridgeCall(const WebPageBridgeCall& call);
std::optional<WebPageBridgeCall> decodeBridgeCall(const WebPageFrame& frame);
WebPageFrame encodeBridgeAnswer(std::uint32_t call, const std::string& json);
std::optional<std::string> decodeBridgeAnswer(const WebPageFrame& frame, std::uint32_t& call);

WebPageFrame encodeTap(const WebPageHeader& header, const uikit::CGPoint& point);
std::optional<uikit::CGPoint> decodeTap(const WebPageFrame& frame, WebPageHeader& header);
// The Done that answers a tap: whether the tap left the focus in what takes
// typing (a text field, a text area, an element the page made editable), so
// the app shows its keyboard for it or puts it away.
WebPageFrame encodeTapDone(const WebPageHeader& header, bool editing);
std::optional<bool> decodeTapDone(const WebPageFrame& frame, WebPageHeader& header);
WebPageFrame encodeDecision(const WebPageDecision& decision);
std::optional<WebPageDecision> decodeDecision(const WebPageFrame& frame);
WebPageFrame encodeNavigate(const WebPageNavigate& navigate);
std::optional<WebPageNavigate> decodeNavigate(const WebPageFrame& frame);
WebPageFrame encodeCommitted(const WebPageCommitted& committed);
std::optional<WebPageCommitted> decodeCommitted(const WebPageFrame& frame);
WebPageFrame encodeCookies(const std::vector<std::string>& cookies);
std::optional<std::vector<std::string>> decodeCookies(const WebPageFrame& frame);
// Type and LoadFailed are text messages (encodeTextMessage): the text typed
// (kMostTypedBytes) and why the load failed (kMostErrorBytes).

// Whether the kind is a reply to a request (Done, LaidOut, Drawn, Evaluated,
// LoadFailed).
bool isReply(WebPageKind kind);
// Whether the kind is a request, which gets one reply.
bool isRequest(WebPageKind kind);
// Whether a reply of kind `reply` answers a request of kind `request`: a
// load and a new width are answered by the page laid out (a load
// also by its failure), a draw by the part drawn, a script by its value, a
// call, an object, a warm-up, a tap or typing by Done; all but a script may
// end in Done (the engine no longer holds the page).
bool answers(WebPageKind request, WebPageKind reply);

// Reads frames from a stream of bytes as they come.
class WebPageFrameReader {
 public:
  explicit WebPageFrameReader(std::size_t mostFrameBytes) : most_(mostFrameBytes) {}
  // Adds bytes received; false once the stream broke the framing (a frame
  // longer than the limit, or empty), judged as soon as the length is in.
  bool add(const char* data, std::size_t size);
  // The next whole frame, if one has come.
  std::optional<WebPageFrame> next();
  bool broken() const { return broken_; }

 private:
  // Takes the next frame's head from `data`; answers the bytes it took.
  std::size_t takeHead(const char* data, std::size_t size);
  // Takes the fields of the frame being filled; answers the bytes it took.
  std::size_t takeFields(const char* data, std::size_t size);

  const std::size_t most_;
  // A frame's bytes go straight into its fields, taken at the size its head
  // announces: a frame is held once, never in a buffer that doubles.
  std::string head_;                     // the next frame's length and kind, as they come
  std::optional<WebPageFrame> filling_;  // the frame whose fields are coming
  std::size_t fieldsLeft_ = 0;           // of the frame being filled
  std::deque<WebPageFrame> whole_;       // frames come and not yet taken
  bool broken_ = false;
};

// A value as JSON text on the wire (empty for null) and back.
std::string wireJSON(const foundation::Value& value);
foundation::Value wireValue(const std::string& json);

// `text` cut to at most `most` bytes on a character's boundary.
std::string cutText(std::string text, std::size_t most);

// What goes before a frame's fields on the stream: its length and kind.
std::string frameHead(const WebPageFrame& frame);
// A frame as bytes on the stream.
std::string frameBytes(const WebPageFrame& frame);
// All the bytes a frame holds.
std::size_t frameSize(const WebPageFrame& frame);

}  // namespace services
