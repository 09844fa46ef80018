/*
 * Builds, parses, measures and prints chat bodies on top of protobuf messages. Each node keeps its
 * message in pb_ beside lists of child nodes: getters, setters and serialize() work on pb_, while
 * toString() prints the children from the lists. On the way out, addContent() copies a content's
 * wire form into the body, and setBody() stores the body's bytes as the item's payload. On the way
 * in, the Message constructor parses the payload and parse() builds the child nodes. Both outward
 * steps take a snapshot, so fill children first and call refreshPayload() after changing a body
 * that is already set.
 */
#include "engine/protocol/MessageBody.h"

#include <limits>
#include <string_view>

#include "engine/protocol/Check.h"
#include "engine/protocol/WireSize.h"
#include "engine/protocol/generated/keyvalue.pb.h"
#include "engine/protocol/generated/messagebody.pb.h"
#include "engine/protocol/generated/msync.pb.h"

namespace velquo::protocol {

namespace {

// toString() indexes this table with the enum number, so the order must follow
// pb::MessageBody_Type, and a new enum value needs a name here.
constexpr std::string_view kChatTypeNames[] = {"NORMAL",   "CHAT",     "GROUPCHAT",
                                               "CHATROOM", "READ_ACK", "DELIVER_ACK"};
// Indexed by the content type in the same way: 0 prints as TEXT, 6 as COMMAND.
constexpr std::string_view kContentTypeNames[] = {"TEXT",  "IMAGE", "VIDEO",  "LOCATION",
                                                  "VOICE", "FILE",  "COMMAND"};

bool positive(double value) { return value > 0; }  // NaN is not positive

void storeSize(pb::MessageBody_Content_Size* target, MessageBodyContent::Size size) {
  target->set_width(size.width);
  target->set_height(size.height);
}

// An absent size reads as 0 x 0, a value the size setters refuse to store.
MessageBodyContent::Size readSize(bool present, const pb::MessageBody_Content_Size& size) {
  if (!present) return {};
  return {size.width(), size.height()};
}

}  // namespace

// --- MessageBodyContent ---

MessageBodyContent::MessageBodyContent(int type) {
  VQ_CHECK(pb::MessageBody_Content_Type_IsValid(type));
  pb_->set_type(static_cast<pb::MessageBody_Content_Type>(type));
}

// The nodes are built from the copy in pb_, in wire order, so params_[i] and the wire parameter i
// describe the same entry.
MessageBodyContent::MessageBodyContent(const pb::MessageBody_Content& wire) : pb_(wire) {
  params_.reserve(pb_->params_size());
  for (const pb::KeyValue& param : pb_->params()) params_.push_back(std::make_unique<KeyValue>(param));
}

// The -1 keeps an absent type apart from 0, which is a real type; pb_->type() alone would return
// the enum's default.
int MessageBodyContent::type() const { return pb_->has_type() ? pb_->type() : -1; }

MessageBodyContent::Size MessageBodyContent::size() const {
  return readSize(pb_->has_size(), pb_->size());
}

MessageBodyContent::Size MessageBodyContent::thumbnailSize() const {
  return readSize(pb_->has_thumbnailsize(), pb_->thumbnailsize());
}

// Clearing first means that an empty path removes an earlier one, so the field is then missing
// from the wire and from toString().
void MessageBodyContent::setThumbnailRemotePath(const std::string& path) {
  pb_->clear_thumbnailremotepath();
  if (!path.empty()) pb_->set_thumbnailremotepath(path);
}

void MessageBodyContent::setThumbnailSecretKey(const std::string& key) {
  pb_->clear_thumbnailsecretkey();
  if (!key.empty()) pb_->set_thumbnailsecretkey(key);
}

void MessageBodyContent::setThumbnailDisplayName(const std::string& name) {
  pb_->clear_thumbnaildisplayname();
  if (!name.empty()) pb_->set_thumbnaildisplayname(name);
}

// Both sides must be positive: setSize({640, 0}) drops any earlier size and stores nothing, after
// which size() returns 0 x 0.
void MessageBodyContent::setSize(Size size) {
  pb_->clear_size();
  if (positive(size.width) && positive(size.height)) storeSize(pb_->mutable_size(), size);
}

void MessageBodyContent::setThumbnailSize(Size size) {
  pb_->clear_thumbnailsize();
  if (positive(size.width) && positive(size.height)) storeSize(pb_->mutable_thumbnailsize(), size);
}

// The wire copy has to be made before the move, which leaves param null.
void MessageBodyContent::addParam(std::unique_ptr<KeyValue> param) {
  if (!param) return;
  *pb_->add_params() = param->pb();
  params_.push_back(std::move(param));
}

// Writes a nested object into the text that toString() is composing, so it may only be called
// between that method's beginObject() and endObject().
void MessageBodyContent::sizeText(const char* name, const pb::MessageBody_Content_Size& size) const {
  key(name);
  beginObject();
  if (size.has_width()) floatingField("width", size.width());
  if (size.has_height()) floatingField("height", size.height());
  endObject();
}

// Only present fields are printed. User text, places and paths go through the masking helpers, and
// both secret keys are replaced by a constant, so a new field that carries such data needs the
// same treatment.
std::string MessageBodyContent::toString() const {
  beginObject();
  if (pb_->has_type()) {
    key("contenttype");
    nameValue(kContentTypeNames[pb_->type()]);
  }
  if (pb_->has_text()) maskedTextField("text", pb_->text());
  // Only the field name is passed for a coordinate, so its value cannot reach the text.
  if (pb_->has_latitude()) maskedField("latitude");
  if (pb_->has_longitude()) maskedField("longitude");
  if (pb_->has_address()) maskedTextField("address", pb_->address());
  if (pb_->has_displayname()) maskedTextField("displayname", pb_->displayname());
  if (pb_->has_remotepath()) maskedTextField("remotepath", pb_->remotepath());
  if (pb_->has_secretkey()) textField("secretkey", kMaskedSecret);
  if (pb_->has_filelength()) signedField("filelength", pb_->filelength());
  if (pb_->has_action()) textField("action", pb_->action());
  if (!params_.empty()) {
    key("params");
    beginList();
    for (const auto& param : params_) textValue(param->toString());
    endList();
  }
  if (pb_->has_duration()) signedField("duration", pb_->duration());
  if (pb_->has_size()) sizeText("size", pb_->size());
  if (pb_->has_thumbnailremotepath()) maskedTextField("thumbnailremotepath", pb_->thumbnailremotepath());
  if (pb_->has_thumbnailsecretkey()) textField("thumbnailsecretkey", kMaskedSecret);
  if (pb_->has_thumbnaildisplayname()) maskedTextField("thumbnaildisplayname", pb_->thumbnaildisplayname());
  if (pb_->has_thumbnailfilelength()) signedField("thumbnailfilelength", pb_->thumbnailfilelength());
  if (pb_->has_thumbnailsize()) sizeText("thumbnailsize", pb_->thumbnailsize());
  endObject();
  return BaseNode::toString();
}

MessageBodyContent::~MessageBodyContent() = default;
// For an absent field these getters return the protobuf default, so a missing duration looks like
// a stored one of 0. The returned strings are references into pb_ and must not be kept beyond a
// change to the field or the life of the node.
const std::string& MessageBodyContent::text() const { return pb_->text(); }
double MessageBodyContent::latitude() const { return pb_->latitude(); }
double MessageBodyContent::longitude() const { return pb_->longitude(); }
const std::string& MessageBodyContent::address() const { return pb_->address(); }
const std::string& MessageBodyContent::displayName() const { return pb_->displayname(); }
const std::string& MessageBodyContent::remotePath() const { return pb_->remotepath(); }
const std::string& MessageBodyContent::secretKey() const { return pb_->secretkey(); }
int32_t MessageBodyContent::fileLength() const { return pb_->filelength(); }
const std::string& MessageBodyContent::action() const { return pb_->action(); }
int32_t MessageBodyContent::duration() const { return pb_->duration(); }
const std::string& MessageBodyContent::thumbnailRemotePath() const { return pb_->thumbnailremotepath(); }
const std::string& MessageBodyContent::thumbnailSecretKey() const { return pb_->thumbnailsecretkey(); }
const std::string& MessageBodyContent::thumbnailDisplayName() const { return pb_->thumbnaildisplayname(); }
int32_t MessageBodyContent::thumbnailFileLength() const { return pb_->thumbnailfilelength(); }
void MessageBodyContent::setText(const std::string& text) { pb_->set_text(text); }
void MessageBodyContent::setLatitude(double latitude) { pb_->set_latitude(latitude); }
void MessageBodyContent::setLongitude(double longitude) { pb_->set_longitude(longitude); }
void MessageBodyContent::setAddress(const std::string& address) { pb_->set_address(address); }
void MessageBodyContent::setDisplayName(const std::string& name) { pb_->set_displayname(name); }
void MessageBodyContent::setRemotePath(const std::string& path) { pb_->set_remotepath(path); }
void MessageBodyContent::setSecretKey(const std::string& key) { pb_->set_secretkey(key); }
void MessageBodyContent::setFileLength(int32_t length) { pb_->set_filelength(length); }
void MessageBodyContent::setAction(const std::string& action) { pb_->set_action(action); }
void MessageBodyContent::setDuration(int32_t duration) { pb_->set_duration(duration); }
const pb::MessageBody_Content& MessageBodyContent::pb() const { return *pb_; }

// --- MessageBody ---

MessageBody::MessageBody() = default;

// The typed zero selects the acknowledgement constructor, which then writes no ack id; this one
// only adds the content, and addContent() passes over the default null.
MessageBody::MessageBody(int chatType, const JID& from, const JID& to,
                         std::unique_ptr<MessageBodyContent> content)
    : MessageBody(chatType, from, to, uint64_t{0}) {
  addContent(std::move(content));
}

// Taking the mutable from and to makes both fields present even when the JID is empty, so their
// bytes count in the serialised size as well.
MessageBody::MessageBody(int chatType, const JID& from, const JID& to, uint64_t ackMessageId) {
  VQ_CHECK(pb::MessageBody_Type_IsValid(chatType));
  pb_->set_type(static_cast<pb::MessageBody_Type>(chatType));
  *pb_->mutable_from() = from.pb();
  *pb_->mutable_to() = to.pb();
  if (ackMessageId != 0) pb_->set_ack_message_id(ackMessageId);
}

// The lists are emptied before parsing so that a failure cannot leave nodes of the previous body
// beside the new wire data.
bool MessageBody::parse(const std::string& bytes) {
  contents_.clear();
  exts_.clear();
  if (!pb_->ParseFromString(bytes)) return false;
  contents_.reserve(pb_->contents_size());
  for (const auto& content : pb_->contents())
    contents_.push_back(std::make_unique<MessageBodyContent>(content));
  exts_.reserve(pb_->exts_size());
  for (const auto& ext : pb_->exts()) exts_.push_back(std::make_unique<KeyValue>(ext));
  return true;
}

int MessageBody::type() const { return pb_->has_type() ? pb_->type() : -1; }

// Copies the content's wire form as it is now and then takes the node, so both lists keep the same
// order.
void MessageBody::addContent(std::unique_ptr<MessageBodyContent> content) {
  if (!content) return;
  *pb_->add_contents() = content->pb();
  contents_.push_back(std::move(content));
}

void MessageBody::addExt(std::unique_ptr<KeyValue> ext) {
  if (!ext) return;
  *pb_->add_exts() = ext->pb();
  exts_.push_back(std::move(ext));
}

// Contents and extensions are embedded as the text of their own toString(), so the masking done
// there holds here too.
std::string MessageBody::toString() const {
  beginObject();
  if (pb_->has_type()) {
    key("chattype");
    nameValue(kChatTypeNames[pb_->type()]);
  }
  if (pb_->has_from()) textField("from", JID(pb_->from()).full());
  if (pb_->has_to()) textField("to", JID(pb_->to()).full());
  if (!contents_.empty()) {
    key("contents");
    beginList();
    for (const auto& content : contents_) textValue(content->toString());
    endList();
  }
  if (!exts_.empty()) {
    key("exts");
    beginList();
    for (const auto& ext : exts_) textValue(ext->toString());
    endList();
  }
  if (pb_->has_ack_message_id()) unsignedField("ack_message_id", pb_->ack_message_id());
  endObject();
  return BaseNode::toString();
}

MessageBody::~MessageBody() = default;
// Only pb_ is written; the node lists are not consulted, so a change made to a content after it
// was added is missing from the bytes.
std::string MessageBody::serialize() const { return pb_->SerializeAsString(); }
JID MessageBody::from() const { return JID(pb_->from()); }
JID MessageBody::to() const { return JID(pb_->to()); }
uint64_t MessageBody::ackMessageId() const { return pb_->ack_message_id(); }
const pb::MessageBody& MessageBody::pb() const { return *pb_; }

// --- MessageBodyMeter ---

MessageBodyMeter::MessageBodyMeter(int chatType, const JID& from, const JID& to)
    : bytes_(MessageBody(chatType, from, to).pb().ByteSizeLong()) {}

// Protobuf writes each list item as a tag, a length and its bytes, so items can be summed one by
// one onto the size of the bare body. With a one-byte tag, a 200-byte content adds 1 + 2 + 200 =
// 203 bytes, as the length 200 needs two. The node is freed once it is counted.
void MessageBodyMeter::addContent(std::unique_ptr<MessageBodyContent> content) {
  if (content) bytes_ += delimitedFieldBytes(pb::MessageBody::kContentsFieldNumber, content->pb().ByteSizeLong());
}

void MessageBodyMeter::addExt(std::unique_ptr<KeyValue> ext) {
  if (ext) bytes_ += delimitedFieldBytes(pb::MessageBody::kExtsFieldNumber, ext->pb().ByteSizeLong());
}

// --- Message ---

Message::Message(const pb::Meta& wire) : Meta(wire) {
  // Another or a missing namespace (-1) leaves the item usable as a plain Meta with a null body().
  if (ns() != pb::Meta::CHAT) return;
  auto body = std::make_unique<MessageBody>();
  // The body is kept only when the parse succeeds, so body() never exposes a half-read one.
  if (body->parse(payload())) body_ = std::move(body);
}

Message::Message(const JID& to, std::unique_ptr<MessageBody> body, uint64_t id)
    : Meta(pb::Meta::CHAT, id) {
  setTo(to);
  setBody(std::move(body));
}

void Message::setBody(std::unique_ptr<MessageBody> body) {
  body_ = std::move(body);
  refreshPayload();
}

// Without a body the payload field is removed rather than set to an empty string, so the item
// carries no payload at all.
void Message::refreshPayload() {
  if (body_)
    setPayload(body_->serialize());
  else
    clearPayload();
}

// Measures a real item without a body, whose payload is cleared, and adds the payload field
// separately. Replacing 0 with the largest id also keeps the Meta constructor from drawing, so
// measuring uses up no id.
size_t Message::itemBytes(const JID& to, uint64_t id, size_t bodyBytes) {
  const Message item(to, nullptr, id != 0 ? id : std::numeric_limits<uint64_t>::max());
  return item.pb().ByteSizeLong() + delimitedFieldBytes(pb::Meta::kPayloadFieldNumber, bodyBytes);
}

// Prints the held body instead of parsing the payload again, so changes not yet stored by
// refreshPayload() show up here. The text is empty when the payload did not parse.
std::string Message::payloadText() const { return body_ ? body_->toString() : std::string(); }

}  // namespace velquo::protocol
