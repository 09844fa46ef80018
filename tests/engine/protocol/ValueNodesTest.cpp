// JID and KeyValue nodes: text forms, typed values, wire bytes, debug text.

#include <gtest/gtest.h>

#include "engine/protocol/JID.h"
#include "engine/protocol/KeyValue.h"
#include "engine/protocol/generated/jid.pb.h"
#include "engine/protocol/generated/keyvalue.pb.h"
#include "tests/engine/protocol/WireBytes.h"

namespace velquo::protocol {
namespace {

using protocoltest::bytes;
using protocoltest::hex;

// The underscore appears only between a key and a name, while the @ belongs to the domain and
// stays even when nothing precedes it. A lone resource appears only in the full form and without
// its slash. The last row shows that the one-argument constructor does not parse: the whole text
// becomes the name, so bare() returns it with "/r" included.
TEST(JIDTest, TextFormsLeaveOutAbsentPartsAndTheirSeparators) {
  struct Case {
    JID jid;
    const char* bare;
    const char* full;
  };
  const Case cases[] = {
      {JID("n", "k", "d", "r"), "k_n@d", "k_n@d/r"},
      {JID("n"), "n", "n"},
      {JID("n", "k", "", ""), "k_n", "k_n"},
      {JID("", "", "d", ""), "@d", "@d"},
      {JID("", "k", "d", ""), "k@d", "k@d"},
      {JID("", "", "", "r"), "", "r"},
      {JID(""), "", ""},
      {JID("k_n@d/r"), "k_n@d/r", "k_n@d/r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.jid.bare(), c.bare);
    EXPECT_EQ(c.jid.full(), c.full);
    EXPECT_EQ(c.jid.toString(), c.full);
  }
}

// Empty constructor arguments leave their fields unset, so they take no bytes. In the full case
// the tags 0A, 12, 1A and 22 are fields 1 to 4, holding k, n, d and r.
TEST(JIDTest, WireBytesHoldOnlyTheGivenParts) {
  EXPECT_EQ(hex(JID("").pb().SerializeAsString()), "");
  EXPECT_EQ(JID("bob").pb().SerializeAsString(), JID("bob", "", "", "").pb().SerializeAsString());
  EXPECT_EQ(hex(JID("n", "k", "d", "r").pb().SerializeAsString()),
            "0A 01 6B 12 01 6E 1A 01 64 22 01 72");

  JID server;
  // Unlike the constructor, the setter marks the field as present even for an empty text, so a tag
  // and a zero length are written.
  server.setDomain("");
  EXPECT_EQ(hex(server.pb().SerializeAsString()), "1A 00");
}

TEST(JIDTest, CopiesAreIndependent) {
  JID original("a");
  JID copy = original;
  copy.setDomain("d");
  EXPECT_EQ(original.full(), "a");
  EXPECT_EQ(copy.full(), "a@d");
  const JID& self = copy;
  copy = self;  // self-assignment changes nothing
  EXPECT_EQ(copy.full(), "a@d");
  EXPECT_EQ(copy.copyPb().domain(), "d");
}

// Booleans and integers share field 3 (tag 18), while float, double and text have fields of their
// own. An int32 of -1 is sign-extended to 64 bits and takes ten varint bytes, whereas the largest
// uint32 takes five. The value 300 becomes AC 02, since 44 + 2 * 128 = 300. The text row also
// guards overload choice, because a string literal converts to bool more readily than to
// std::string.
TEST(KeyValueTest, TypedConstructorsWriteTheirTypeAndValueField) {
  struct Case {
    KeyValue kv;
    const char* wire;
  };
  const Case cases[] = {
      {KeyValue("k", true), "0A 01 6B 10 01 18 01"},
      {KeyValue("k", int32_t{-1}), "0A 01 6B 10 02 18 FF FF FF FF FF FF FF FF FF 01"},
      {KeyValue("k", uint32_t{4294967295u}), "0A 01 6B 10 03 18 FF FF FF FF 0F"},
      {KeyValue("k", int64_t{300}), "0A 01 6B 10 04 18 AC 02"},
      {KeyValue("k", 1.5f), "0A 01 6B 10 05 25 00 00 C0 3F"},
      {KeyValue("k", 1.5), "0A 01 6B 10 06 29 00 00 00 00 00 00 F8 3F"},
      {KeyValue("k", "v"), "0A 01 6B 10 07 32 01 76"},
      {KeyValue("", false), "0A 00 10 01 18 00"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(c.kv.pb().SerializeAsString()), c.wire);
}

// The integer getters narrow the one stored 64-bit value: -1 read as uint32 gives 4294967295, and
// that number read as int32 gives -1. Float and double are separate fields, so reading one through
// the other gives 0 and no conversion.
TEST(KeyValueTest, GettersReadTheHeldValueFieldWhateverTheType) {
  KeyValue minusOne("k", int32_t{-1});
  EXPECT_EQ(minusOne.intValue(), -1);
  EXPECT_EQ(minusOne.int64Value(), -1);
  EXPECT_EQ(minusOne.uintValue(), 4294967295u);

  KeyValue maxUint("k", uint32_t{4294967295u});
  EXPECT_EQ(maxUint.int64Value(), 4294967295);
  EXPECT_EQ(maxUint.intValue(), -1);

  KeyValue flag("k", true);
  EXPECT_EQ(flag.intValue(), 1);
  EXPECT_TRUE(flag.boolValue());
  EXPECT_EQ(KeyValue("k", false).intValue(), 0);

  EXPECT_EQ(KeyValue("k", 2.5).floatValue(), 0);
  EXPECT_EQ(KeyValue("k", 2.5f).doubleValue(), 0);
  EXPECT_EQ(KeyValue("k", "x").int64Value(), 0);

  KeyValue json("k", "{}");
  // Changes only the type; the text already held stays readable.
  json.setType(pb::KeyValue::JSON_STRING);
  EXPECT_EQ(json.type(), 8);
  EXPECT_EQ(json.stringValue(), "{}");
}

TEST(KeyValueTest, ReceivedBytesFollowTheWireRules) {
  pb::KeyValue wire;
  // Type 9 is not in the enumeration, so type() reports -1 while the value stays readable. The
  // unrecognised bytes are kept and written after the known fields, which moves 10 09 to the end.
  ASSERT_TRUE(wire.ParseFromString(bytes("0A 01 6B 10 09 18 05")));
  KeyValue unknownType(wire);
  EXPECT_EQ(unknownType.type(), -1);
  EXPECT_EQ(unknownType.int64Value(), 5);
  EXPECT_EQ(hex(unknownType.pb().SerializeAsString()), "0A 01 6B 18 05 10 09");

  // An integer and then a text: the value fields exclude one another, so the later one clears the
  // earlier and the integer reads as 0.
  ASSERT_TRUE(wire.ParseFromString(bytes("18 05 32 01 78")));
  KeyValue lastWins(wire);
  EXPECT_EQ(lastWins.stringValue(), "x");
  EXPECT_EQ(lastWins.int64Value(), 0);
  EXPECT_FALSE(lastWins.boolValue());
}

// Attribute values are what users attached to a message: the log shows
// their key, type and, for a text, its length only.
TEST(KeyValueTest, DebugTextShowsKeyAndTypeAndMasksTheValue) {
  EXPECT_EQ(KeyValue("level", int32_t{5}).toString(), "{ key : level, type : 2, value : <masked> }");
  EXPECT_EQ(KeyValue("r", 0.1).toString(), "{ key : r, type : 6, value : <masked> }");
  EXPECT_EQ(KeyValue("s", "hi").toString(), "{ key : s, type : 7, value : <masked> 2 bytes }");
  // A node with no fields set prints neither key nor type.
  EXPECT_EQ(KeyValue(pb::KeyValue()).toString(), "{  }");
}

}  // namespace
}  // namespace velquo::protocol
