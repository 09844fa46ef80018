// Golden bytes of the envelope schema and the parsing rules the engine
// relies on (closed enumerations, unrecognised fields written back).

#include <gtest/gtest.h>

#include <functional>

#include "engine/protocol/generated/jid.pb.h"
#include "engine/protocol/generated/msync.pb.h"
#include "tests/engine/protocol/WireBytes.h"

namespace velquo::protocol {
namespace {

using protocoltest::bytes;
using protocoltest::hex;

// Serialises to 12 01 71, the three bytes that follow a length of 03 wherever a queue appears in
// the golden texts.
pb::JID queueJid() {
  pb::JID jid;
  jid.set_name("q");
  return jid;
}

// Holds a function instead of finished bytes, so each row can build its message step by step; the
// name labels a failing row.
struct GoldenCase {
  const char* name;
  std::function<std::string()> serialize;
  const char* expected;
};

// Fields are written in order of their numbers. Each tag is the field number times 8 plus the wire
// type, so 10 is field 2 as a varint and 1A is field 3 with a length.
TEST(WireSchemaTest, EveryEnvelopeMessageSerialisesToItsGoldenBytes) {
  const GoldenCase cases[] = {
      {"Status with code 5",
       [] {
         pb::Status m;
         m.set_error_code(pb::Status::REDIRECT);
         return m.SerializeAsString();
       },
       "08 05"},
      {"RedirectInfo",
       [] {
         pb::RedirectInfo m;
         m.set_host("h");
         // 5222 is 40 * 128 + 102: the low seven bits with the continuation bit set give E6, and
         // the rest gives 28.
         m.set_port(5222);
         return m.SerializeAsString();
       },
       "0A 01 68 10 E6 28"},
      {"MetaQueue with n only",
       [] {
         pb::MetaQueue m;
         m.set_n(3);
         return m.SerializeAsString();
       },
       "10 03"},
      {"CommUnreadUL", [] { return pb::CommUnreadUL().SerializeAsString(); }, ""},
      {"Provision",
       [] {
         pb::Provision m;
         m.set_os_type(pb::Provision::OS_LINUX);
         // The list is written unpacked, so each element carries its own tag 28.
         m.add_compress_type(pb::Provision::COMPRESS_ZLIB);
         return m.SerializeAsString();
       },
       "08 02 28 01"},
      {"MSync heartbeat: set defaults are written",
       [] {
         pb::MSync m;
         m.set_version(pb::MSync::MSYNC_V1);
         m.set_command(pb::MSync::UNREAD);
         // Setting an empty payload still marks it as present, which produces the closing 4A 00.
         m.set_payload("");
         return m.SerializeAsString();
       },
       "08 00 40 01 4A 00"},
      {"CommNotice",
       [] {
         pb::CommNotice m;
         *m.mutable_queue() = queueJid();
         return m.SerializeAsString();
       },
       "0A 03 12 01 71"},
      {"CommUnreadDL",
       [] {
         pb::CommUnreadDL m;
         m.mutable_status()->set_error_code(pb::Status::OK);
         pb::MetaQueue* entry = m.add_unread();
         *entry->mutable_queue() = queueJid();
         // The entry's length of 07 is five bytes for the queue (0A 03 12 01 71) and two for the
         // count (10 02).
         entry->set_n(2);
         m.set_timestamp(1);
         return m.SerializeAsString();
       },
       "0A 02 08 00 12 07 0A 03 12 01 71 10 02 18 01"},
      {"Meta",
       [] {
         pb::Meta m;
         // 0x1F5 is 501, or 3 * 128 + 117, and so takes the two bytes F5 03.
         m.set_id(0x1F5);
         m.mutable_from()->set_name("a");
         m.mutable_to()->set_name("b");
         m.set_timestamp(1000);
         m.set_ns(pb::Meta::CHAT);
         m.set_payload("x");
         return m.SerializeAsString();
       },
       "08 F5 03 12 03 12 01 61 1A 03 12 01 62 20 E8 07 28 01 32 01 78"},
      {"CommSyncUL",
       [] {
         pb::CommSyncUL m;
         m.mutable_meta()->set_id(1);
         m.set_key(2);
         *m.mutable_queue() = queueJid();
         return m.SerializeAsString();
       },
       "0A 02 08 01 10 02 1A 03 12 01 71"},
      {"CommSyncDL",
       [] {
         pb::CommSyncDL m;
         m.mutable_status()->set_error_code(pb::Status::FAIL);
         // The reason is seven bytes long. With its tag and length, and two bytes for the code,
         // the status has a length of 0B, which is 11.
         m.mutable_status()->set_reason("blocked");
         m.set_meta_id(5);
         m.set_server_id(6);
         m.add_metas()->set_id(1);
         m.set_next_key(7);
         *m.mutable_queue() = queueJid();
         m.set_is_last(true);
         m.set_timestamp(8);
         return m.SerializeAsString();
       },
       "0A 0B 08 01 12 07 62 6C 6F 63 6B 65 64 10 05 18 06 22 02 08 01 28 07 32 03 12 01 71 "
       "38 01 40 08"},
  };
  for (const GoldenCase& c : cases) EXPECT_EQ(hex(c.serialize()), c.expected) << c.name;
}

TEST(WireSchemaTest, EnumerationValuesOutsideTheSchemaAreKeptAsUnrecognisedBytes) {
  pb::Meta meta;
  ASSERT_TRUE(meta.ParseFromString(bytes("08 01 28 09")));
  // Value 9 is no member of the enumeration, so the field counts as absent and the getter returns
  // its default, while the bytes survive being written again.
  EXPECT_FALSE(meta.has_ns());
  EXPECT_EQ(meta.ns(), pb::Meta::STATISTIC);
  EXPECT_EQ(hex(meta.SerializeAsString()), "08 01 28 09");

  pb::Provision provision;
  ASSERT_TRUE(provision.ParseFromString(bytes("08 07")));
  EXPECT_FALSE(provision.has_os_type());
  // Parsing clears the message first, so nothing remains of the value 7 before. Hex 10 is 16,
  // which is a member although 7 is not: the enumeration has gaps.
  ASSERT_TRUE(provision.ParseFromString(bytes("08 10")));
  EXPECT_EQ(provision.os_type(), pb::Provision::OS_OTHER);

  // Unpacked out-of-range element: the list is unchanged, the bytes are kept.
  ASSERT_TRUE(provision.ParseFromString(bytes("28 05")));
  EXPECT_EQ(provision.compress_type_size(), 0);
  EXPECT_EQ(hex(provision.SerializeAsString()), "28 05");
}

TEST(WireSchemaTest, PackedRepeatedEnumerationIsAcceptedAndKeepsOnlyMembersInTheList) {
  pb::Provision provision;
  // Tag 2A is the same field 5 as 28, but in packed form with a length of two. Element 1 enters
  // the list, while 5 is no member and is left out.
  ASSERT_TRUE(provision.ParseFromString(bytes("2A 02 01 05")));
  ASSERT_EQ(provision.compress_type_size(), 1);
  EXPECT_EQ(provision.compress_type(0), pb::Provision::COMPRESS_ZLIB);
}

TEST(WireSchemaTest, UnknownFieldsSurviveAParseAndReserialisationAfterKnownFields) {
  pb::MSync msync;
  // Field 11 (tag 58) is unknown and comes first in the input. It is written last, after the known
  // fields 1 and 10.
  ASSERT_TRUE(msync.ParseFromString(bytes("58 01 08 00 50 07")));
  EXPECT_EQ(hex(msync.SerializeAsString()), "08 00 50 07 58 01");
}

TEST(WireSchemaTest, InterleavedRepeatedFieldsKeepTheirOrder) {
  pb::CommSyncDL sync;
  // The single field meta_id stands between two elements of metas. The parser must append the
  // second element and not start the list afresh.
  ASSERT_TRUE(sync.ParseFromString(bytes("22 02 08 01 10 05 22 02 08 02")));
  ASSERT_EQ(sync.metas_size(), 2);
  EXPECT_EQ(sync.metas(0).id(), 1u);
  EXPECT_EQ(sync.metas(1).id(), 2u);
  EXPECT_EQ(sync.meta_id(), 5u);
}

// A failed parse does not roll back: fields read before the error stay set, so the return value
// has to be checked before the message is used. The second field claims nine bytes but only one
// follows.
TEST(WireSchemaTest, MalformedInputFailsButKeepsWhatWasRead) {
  pb::CommSyncDL sync;
  // meta_id, then a length that runs past the end.
  EXPECT_FALSE(sync.ParseFromString(bytes("10 05 22 09 08")));
  EXPECT_EQ(sync.meta_id(), 5u);
  // An empty input is a valid message with no fields set, not an error.
  EXPECT_TRUE(pb::CommUnreadUL().ParseFromString(""));
}

// The name comes from the package in the schema, velquo.pb, and not from the C++ namespace the
// classes are used in.
TEST(WireSchemaTest, TypeNamesCarryThePackage) {
  EXPECT_EQ(pb::MSync().GetTypeName(), "velquo.pb.MSync");
  EXPECT_EQ(pb::Provision().GetTypeName(), "velquo.pb.Provision");
}

}  // namespace
}  // namespace velquo::protocol
