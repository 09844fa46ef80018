/*
 * Pins the error codes and their standard texts, and the rules by which an error picks its
 * description. A text given by the caller wins, and otherwise the table supplies one for the code.
 * The constructor and setErrorCode() share that rule but differ on negative codes, which is why
 * they are tested apart.
 */
#include "engine/runtime/VQError.h"

#include <gtest/gtest.h>

#include <set>

namespace velquo {
namespace {

// One row of the expected table. Texts are compared letter for letter, so a changed spelling on
// either side fails the test.
struct CodeText {
  int32_t code;
  const char* text;
};

// The whole table, so a changed code or text shows up here.
const CodeText kTable[] = {
    {0, "No error."},
    {1, "General error."},
    {2, "Network isn't avaliable."},
    {100, "App key is invalid."},
    {101, "User name is illegal."},
    {102, "Password is illegal."},
    {103, "URL is invalid."},
    {200, "User has already login."},
    {201, "User has not login."},
    {202, "User name or password is wrong."},
    {203, "User has already exist."},
    {204, "User dosn't exist."},
    {205, "Illegal argument."},
    {206, "User login on another device."},
    {207, "User was removed from server."},
    {208, "Register was not success."},
    {209, "Update push configs failed."},
    {210, "User has no right for this operation."},
    {300, "Server is not reachable."},
    {301, "Wait server response timeout."},
    {302, "Server is busy."},
    {303, "Unknown server error."},
    {400, "File isn't exist."},
    {401, "File is invalid."},
    {402, "Failed uploading file to server."},
    {403, "Failed donwloading file from server."},
    {500, "Message is invalid."},
    {501, "Message include illegal content."},
    {600, "Group id is invalid."},
    {601, "User has already joined the group."},
    {602, "User has not joined the group."},
    {603, "User has no right for this operation."},
    {604, "Group members is full."},
    {605, "Object is not exist."},
    {700, "Chatroom id is invalid."},
    {701, "User has already joined the chatroom."},
    {702, "User has not joined the chatroom."},
    {703, "User has no right for this operation."},
    {704, "Chatroom members is full."},
    {705, "Chatroom is not exist"},
    {800, "Call id is invalid."},
    {801, "Call in progress."},
    {802, "Remote is offline."},
    {803, "Establish connection failed."},
};

TEST(VQErrorTest, TableHoldsEveryCodeWithItsStandardText) {
  std::set<int32_t> codes;
  for (const auto& entry : kTable) {
    // Adds the code to a failure message, since the rows all run through the same assertions.
    SCOPED_TRACE(entry.code);
    VQError error(entry.code);
    EXPECT_EQ(error.code, entry.code);
    EXPECT_EQ(error.description, entry.text);
    codes.insert(entry.code);
  }
  // A set drops repeats, so a row entered twice would leave fewer than 44 codes. Adding a row
  // means raising this number.
  EXPECT_EQ(codes.size(), 44u);
}

// Codes that the table does not hold, such as SERVER_GET_DNSLIST_FAILED, are kept and simply get
// no text. The constructor also keeps -1 as given.
TEST(VQErrorTest, ConstructorKeepsCodeAndGivenText) {
  struct Case {
    int32_t code;
    const char* given;
    const char* expected;
  } cases[] = {
      {201, "", "User has not login."},
      {201, "custom", "custom"},
      {VQError::SERVER_GET_DNSLIST_FAILED, "", ""},
      {-1, "", ""},
  };
  for (const auto& c : cases) {
    VQError error(c.code, c.given);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.description, c.expected);
  }
}

TEST(VQErrorTest, SetErrorCodeIgnoresNegativeCodesAndFillsTableText) {
  VQError error(300);
  // A negative code leaves the whole error untouched: the text passed with it is dropped as well,
  // and 300 keeps its description.
  error.setErrorCode(-5, "ignored");
  EXPECT_EQ(error.code, 300);
  EXPECT_EQ(error.description, "Server is not reachable.");

  // Changing the code must replace the old text too, or the error would pair 705 with the words
  // for 300.
  error.setErrorCode(705);
  EXPECT_EQ(error.description, "Chatroom is not exist");
  error.setErrorCode(0, "");
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(error.description, "No error.");
  // The code has a table text of its own, yet the given one takes its place.
  error.setErrorCode(202, "bad password");
  EXPECT_EQ(error.description, "bad password");
}

}  // namespace
}  // namespace velquo
