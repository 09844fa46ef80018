// Meta, Provision, MSync and the sync, unread, notice and status nodes.

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/protocol/MSync.h"
#include "engine/protocol/Meta.h"
#include "engine/protocol/Provision.h"
#include "engine/protocol/Sync.h"
#include "engine/protocol/generated/msync.pb.h"
#include "tests/engine/protocol/WireBytes.h"

namespace velquo::protocol {
namespace {

using protocoltest::bytes;
using protocoltest::hex;

// The low byte is 0xF0 plus the clock's seconds modulo 16, and a counter starting at 1 sits above
// it: 1 << 8 | 0xF5 is 0x1F5, then 0x2F5 and 0x3F5. The clock is read once for the three ids, so
// the prefix stays the same while the counter moves.
TEST(MetaIdGeneratorTest, LowByteIsTheClockPrefixAndTheBitsAboveCount) {
  int reads = 0;
  MetaIdGenerator generator([&reads] {
    ++reads;
    return int64_t{1767225605};  // seconds % 16 == 5
  });
  EXPECT_EQ(generator.next(), 0x1F5u);
  EXPECT_EQ(generator.next(), 0x2F5u);
  EXPECT_EQ(generator.next(), 0x3F5u);
  EXPECT_EQ(reads, 1);
}

TEST(MetaIdGeneratorTest, ProcessWideIdsNeverRepeatAcrossThreads) {
  // Sized up front, so the references taken by the threads stay valid. Each thread fills its own
  // vector and needs no lock; the ids are compared after the joins.
  std::vector<std::vector<uint64_t>> drawn(4);
  std::vector<std::thread> threads;
  for (auto& ids : drawn)
    threads.emplace_back([&ids] {
      for (int i = 0; i < 500; ++i) ids.push_back(Meta::nextId());
    });
  for (auto& t : threads) t.join();
  std::set<uint64_t> unique;
  for (const auto& ids : drawn)
    for (uint64_t id : ids) {
      EXPECT_GE(id & 0xFF, 0xF0u);
      unique.insert(id);
    }
  // Four threads draw 500 ids each, and a set drops duplicates, so one repeated id would leave
  // fewer than 2000.
  EXPECT_EQ(unique.size(), 2000u);
}

TEST(MetaTest, SendingConstructorDrawsAnIdAndSetsTheNamespace) {
  Meta meta(pb::Meta::CHAT);
  EXPECT_NE(meta.id(), 0u);
  EXPECT_EQ(meta.ns(), pb::Meta::CHAT);
  meta.setTo(JID("bob"));
  meta.setPayload("p");
  EXPECT_EQ(meta.to().name(), "bob");
  // Clearing removes the field itself instead of leaving an empty string, so it would not be
  // written to the wire.
  meta.clearPayload();
  EXPECT_FALSE(meta.pb().has_payload());
}

TEST(MetaTest, DebugTextOfReceivedItems) {
  pb::Meta wire;
  wire.set_id(7);
  wire.mutable_from()->set_name("a");
  wire.set_timestamp(1000);
  Meta noNamespace(wire);
  // A namespace that was not received reads as -1, and the debug text leaves the field out. A
  // missing receiver reads as an empty JID, not as an error.
  EXPECT_EQ(noNamespace.ns(), -1);
  EXPECT_EQ(noNamespace.toString(), "{ id : 7, from : a, timestamp : 1000 }");
  EXPECT_EQ(noNamespace.to().full(), "");

  pb::Meta conference;
  conference.set_ns(pb::Meta::CONFERENCE);
  conference.set_payload("x");
  // This payload is not decoded for a conference item: the text shows the field with nothing after
  // it, and the "x" does not appear.
  EXPECT_EQ(Meta(conference).toString(), "{ ns : CONFERENCE, payload :  }");

  pb::Meta chat;
  chat.set_ns(pb::Meta::CHAT);
  // Field 1 with the value 1, which the chat namespace decodes as a message body with its chat
  // type.
  chat.set_payload(bytes("08 01"));
  EXPECT_EQ(Meta(chat).toString(), "{ ns : CHAT, payload : { chattype : CHAT } }");
}

TEST(ProvisionTest, CompressTypesAndLoginAnswer) {
  Provision provision;
  EXPECT_EQ(provision.firstCompressType(), 0);
  provision.setCompressType(1);
  // Setting the same type twice must not add a second entry to the repeated field.
  provision.setCompressType(1);
  EXPECT_EQ(provision.pb().compress_type_size(), 1);
  EXPECT_EQ(provision.firstCompressType(), 1);
  provision.setOsType(2);
  provision.setVersion("3.1.1");
  // Fields go out by number, not in the order they were set: 08 02 is the OS type, 12 05 the five
  // bytes of "3.1.1", and 28 01 the compression type that was set first.
  EXPECT_EQ(hex(provision.serialize()), "08 02 12 05 33 2E 31 2E 31 28 01");
  EXPECT_EQ(provision.status(), nullptr);

  Provision answer(bytes("28 01"));
  EXPECT_EQ(answer.toString(), "{ compress_type : [ COMPRESS_ZLIB ] }");

  // Field 8 holds a nested status of two bytes, whose own field 1 is the error code 2.
  Provision refused(bytes("42 02 08 02"));
  ASSERT_NE(refused.status(), nullptr);
  EXPECT_EQ(refused.status()->errorCode(), 2);
  EXPECT_EQ(refused.toString(), "{ status : { error_code : 2 } }");
}

TEST(MSyncTest, DebugTextOfTheHeartbeatAndTheMaskedLogin) {
  UnreadUL heartbeat;
  MSync frame(heartbeat, 0);
  // The caller supplies the payload's text and the envelope adds its own fields around it. The
  // spellings "verison" and "compress_algorimth" are part of the expected text.
  EXPECT_EQ(frame.debugText(heartbeat.toString()),
            "{ verison : MSYNC_V1, compress_algorimth : 0, command : UNREAD, payload : {  } }");

  Provision provision;
  provision.setOsType(2);
  MSync login(provision, JID("u", "k", "d", "r"), "$t$secret-token", 1);
  std::string text = login.debugText(provision.toString());
  EXPECT_EQ(text,
            "{ verison : MSYNC_V1, guid : k_u@d/r, auth : ******, compress_algorimth : 1, "
            "command : PROVISION, payload : { os_type : 2 } }");
  // Looks for the token in the whole text, so it would also catch a leak outside the auth field.
  EXPECT_EQ(text.find("secret-token"), std::string::npos);
}

TEST(MSyncTest, BytesThatDoNotParseGiveANodeWithoutMessage) {
  // Field 1 announces five bytes but one follows, so parsing fails. The accessors then give -1 or
  // empty text, and no frame is produced, not even a header.
  MSync broken(bytes("0A 05 01"));
  EXPECT_FALSE(broken.hasMessage());
  EXPECT_EQ(broken.command(), -1);
  EXPECT_EQ(broken.payload(), "");
  EXPECT_EQ(broken.debugText("x"), "");
  EXPECT_EQ(broken.serializeFrame(nullptr), "");

  MSync noCommand(bytes("08 00"));
  EXPECT_EQ(noCommand.command(), -1);
  // Field 8 carries a command number without a name here. The number is kept and printed as it is,
  // unlike the missing command above, which reads as -1.
  MSync unknownCommand(bytes("40 04"));
  EXPECT_EQ(unknownCommand.command(), 4);
  EXPECT_EQ(unknownCommand.debugText(""), "{ command : 4 }");
}

TEST(SyncNodesTest, RequestsSerialiseToTheirGoldenBytes) {
  JID queue("q");
  // 1A 03 opens the queue in field 3, and 12 01 71 is its name "q". A key of 0 is left out, while
  // a key of 7 adds 10 07 in front.
  EXPECT_EQ(hex(SyncUL(queue, 0).serialize()), "1A 03 12 01 71");
  EXPECT_EQ(hex(SyncUL(queue, 7).serialize()), "10 07 1A 03 12 01 71");
  EXPECT_EQ(SyncUL(queue, 7).toString(), "{ key : 7, queue : q }");

  pb::Meta wire;
  wire.set_id(9);
  EXPECT_EQ(hex(SyncUL(Meta(wire)).serialize()), "0A 02 08 09");
  EXPECT_EQ(SyncUL(Meta(wire)).toString(), "{ meta : { id : 9 } }");

  // An unread request has no fields, so it serialises to no bytes at all.
  EXPECT_EQ(UnreadUL().serialize(), "");
  EXPECT_EQ(UnreadUL().toString(), "{  }");
}

TEST(SyncNodesTest, EmptySyncAnswerReadsAsAbsentFields) {
  SyncDL sync("");
  EXPECT_EQ(sync.status(), nullptr);
  EXPECT_EQ(sync.metaId(), 0u);
  EXPECT_FALSE(sync.isLast());
  EXPECT_EQ(sync.metasCount(), 0);
  EXPECT_EQ(sync.queue().name(), "");
  EXPECT_EQ(sync.toString(), "{  }");

  // The status is present but empty. That differs from no status: the pointer is set and the
  // missing code reads as -1.
  SyncDL noCode(bytes("0A 00"));
  ASSERT_NE(noCode.status(), nullptr);
  EXPECT_EQ(noCode.status()->errorCode(), -1);
}

TEST(SyncNodesTest, SyncAnswerDebugTextInFieldOrder) {
  pb::CommSyncDL wire;
  wire.mutable_status()->set_error_code(pb::Status::OK);
  // The top bit is set, so the decimal text below shows that the id is printed as unsigned; as a
  // signed number it would come out as -11.
  wire.set_meta_id(0xFFFFFFFFFFFFFFF5ull);
  wire.set_server_id(6);
  wire.add_metas()->set_id(1);
  wire.set_next_key(7);
  wire.mutable_queue()->set_name("q");
  // Set explicitly to false, and therefore printed, whereas the empty answer above shows no
  // is_last at all.
  wire.set_is_last(false);
  wire.set_timestamp(8);
  SyncDL sync(wire.SerializeAsString());
  EXPECT_EQ(sync.toString(),
            "{ status : { error_code : 0 }, meta_id : 18446744073709551605, server_id : 6, "
            "metas : [ { id : 1 } ], next_key : 7, queue : q, is_last : false, timestamp : 8 }");
  EXPECT_EQ(sync.metaAt(0).id(), 1u);
  EXPECT_EQ(sync.metaId(), 0xFFFFFFFFFFFFFFF5ull);
}

TEST(SyncNodesTest, PartiallyParsedAnswerKeepsWhatWasRead) {
  // 10 05 is a complete meta id of 5. The list entry after it announces nine bytes and has one, so
  // parsing breaks off there and the id already read is kept.
  SyncDL sync(bytes("10 05 22 09 08"));
  EXPECT_EQ(sync.metaId(), 5u);
  EXPECT_FALSE(sync.isLast());
}

TEST(SyncNodesTest, UnreadAnswerListsQueuesAndStatusFirst) {
  pb::CommUnreadDL wire;
  pb::MetaQueue* first = wire.add_unread();
  first->mutable_queue()->set_name("a");
  first->set_n(2);
  wire.add_unread()->mutable_queue()->set_name("b");
  EXPECT_EQ(UnreadDL(wire.SerializeAsString()).toString(),
            "{ unread : [ { n : 2, queue : a }, { queue : b } ] }");

  // Added after the queues but printed before them, so the text follows a fixed order and not the
  // order of setting. The second queue has no count, and its text leaves out `n`.
  wire.mutable_status()->set_error_code(pb::Status::OK);
  wire.set_timestamp(5);
  UnreadDL unread(wire.SerializeAsString());
  EXPECT_EQ(unread.toString(),
            "{ status : { error_code : 0 }, unread : [ { n : 2, queue : a }, { queue : b } ], "
            "timestamp : 5 }");
  ASSERT_EQ(unread.unreadCount(), 2);
  EXPECT_EQ(MetaQueue(unread.unreadAt(1)).queue().name(), "b");
  EXPECT_EQ(unread.timestamp(), 5u);
}

TEST(SyncNodesTest, NoticeNamesItsQueue) {
  Notice notice(bytes("0A 03 12 01 71"));
  EXPECT_EQ(notice.queue().bare(), "q");
  EXPECT_EQ(notice.toString(), "{ queue : q }");
  EXPECT_EQ(Notice("").queue().full(), "");
}

TEST(StatusTest, RedirectEntriesAndDebugText) {
  pb::Status wire;
  wire.set_error_code(pb::Status::REDIRECT);
  pb::RedirectInfo* first = wire.add_redirect_info();
  first->set_host("h");
  first->set_port(5222);
  Status one(wire);
  EXPECT_EQ(one.toString(), "{ error_code : 5, redirect_info : [ { host : h, port : 5222 } ] }");

  wire.add_redirect_info()->set_host("g");
  Status two(wire);
  EXPECT_EQ(two.redirectInfoCount(), 2);
  EXPECT_EQ(two.redirectInfoAt(0).port, 5222);
  EXPECT_EQ(two.redirectInfoAt(1).host, "g");
  // An entry without a port reads as -1. An index outside the list, above or below, gives an empty
  // host and the same -1 instead of stopping the program.
  EXPECT_EQ(two.redirectInfoAt(1).port, -1);
  EXPECT_EQ(two.redirectInfoAt(2).host, "");
  EXPECT_EQ(two.redirectInfoAt(2).port, -1);
  EXPECT_EQ(two.redirectInfoAt(-1).port, -1);
}

// Unlike the redirect entries of a status, these lists do not tolerate a bad index: the check ends
// the process, so callers must stay below the count. EXPECT_DEATH runs the call in a child
// process, and the test itself goes on.
TEST(SyncNodesDeathTest, IndexOutsideTheListStopsTheProgram) {
  SyncDL sync("");
  EXPECT_DEATH(sync.metaAt(0), "CHECK failed");
  UnreadDL unread("");
  EXPECT_DEATH(unread.unreadAt(-1), "CHECK failed");
}

}  // namespace
}  // namespace velquo::protocol
