// The interface's helpers: application keys, trimming, Base64, the earlier
// version's password decryption, buffer file names, path re-basing,
// tolerant dictionary reads and error conversion.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/client/VQClientTunables.h"
#include "engine/client/VQDataUtil.h"
#include "engine/client/VQDictionaryUtil.h"
#include "engine/client/VQError.h"
#include "engine/client/VQOptions.h"
#include "engine/client/VQStringUtil.h"
#include "engine/runtime/VQError.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/TestEnvironment.h"

namespace vqsdk {
namespace {

using foundation::Value;

// Encodes raw bytes as one unbroken line, which is what a line length of 0 means.
std::string base64(const std::string& bytes) {
  return VQDataUtil::base64EncodedString(foundation::Data(bytes.begin(), bytes.end()), 0);
}

// What the earlier version stored: Base64 of AES-256-ECB with PKCS#7.
std::string legacyCipherText(const std::string& plain, const std::string& key) {
  // The key is passed in so that tests can also encrypt with one that differs from the setting. It
  // must hold 32 bytes, since the cipher reads that many without checking the string's length.
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // Leaves room for the padding, which is at most one 16-byte block; the string is cut to the real
  // length below.
  std::string out(plain.size() + 16, '\0');
  int written = 0;
  int last = 0;
  EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
  EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + written, &last);
  EVP_CIPHER_CTX_free(context);
  out.resize(static_cast<size_t>(written + last));
  return base64(out);
}

// Only the number of hash signs counts. Either side may be empty, so "#app" and "org#" pass, while
// none or two fail.
TEST(VQStringUtilTest, AppKeysNeedExactlyOneHash) {
  const struct {
    const char* key;
    bool valid;
  } cases[] = {{"org#app", true}, {"#app", true}, {"org#", true}, {"", false}, {"orgapp", false}, {"a#b#c", false}};
  for (const auto& entry : cases) EXPECT_EQ(VQStringUtil::isAppkey(entry.key), entry.valid) << entry.key;
}

TEST(VQStringUtilTest, TrimKeepsInnerBlanksAndUtf8ChecksTheBytes) {
  EXPECT_EQ(VQStringUtil::trimWhiteSpace(" \t a b \r\n"), "a b");
  EXPECT_EQ(VQStringUtil::trimWhiteSpace(" \n "), "");
  // The two bytes of the accented letter form valid UTF-8 and pass unchanged.
  EXPECT_EQ(VQStringUtil::stdToNSString("caf\xc3\xa9"), "caf\xc3\xa9");
  // The byte 0xff cannot occur in UTF-8, and one such byte empties the whole result instead of
  // being cut out.
  EXPECT_EQ(VQStringUtil::stdToNSString("bad\xff"), "");
  EXPECT_EQ(VQStringUtil::charToStdString(nullptr), "");
}

TEST(VQDataUtilTest, Base64SkipsForeignCharactersAndWrapsFullLines) {
  EXPECT_EQ(base64("hello"), "aGVsbG8=");
  // The line break falls between two groups and must not shift the decoding.
  const auto decoded = VQDataUtil::dataWithBase64EncodedString("aGVs\r\nbG8=");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::string(decoded->begin(), decoded->end()), "hello");
  // Padding alone gives no result at all, as opposed to empty data.
  EXPECT_FALSE(VQDataUtil::dataWithBase64EncodedString("===="));
  // The line length is rounded down to whole groups of four characters, so 5 acts as 4. Six bytes
  // give two full lines, and the last one is also followed by a break.
  EXPECT_EQ(VQDataUtil::base64EncodedString(foundation::Data(6, 'a'), 5), "YWFh\r\nYWFh\r\n");
  // The fourth byte leaves a padded group, "YQ==", and no break follows it.
  EXPECT_EQ(VQDataUtil::base64EncodedString(foundation::Data(4, 'a'), 4), "YWFh\r\nYQ==");
  EXPECT_EQ(VQDataUtil::base64EncodedString({}, 4), "");
}

// Each failure, whether empty input, text that is not Base64 or the wrong key, gives an empty
// string, so callers cannot tell them apart.
TEST(VQStringUtilTest, EarlierVersionPasswordDecryptsWithTheKeySetting) {
  supporttest::TestEnvironment environment;
  const std::string key = VQClientTunables::current().legacyCredentialKey;
  // The helper hands the key's bytes straight to the cipher, so its length has to be right before
  // anything is encrypted.
  ASSERT_EQ(key.size(), 32u);
  EXPECT_EQ(VQStringUtil::aes256Base64Decrypt(legacyCipherText("pa55word", key)), "pa55word");
  EXPECT_EQ(VQStringUtil::aes256Base64Decrypt(""), "");
  EXPECT_EQ(VQStringUtil::aes256Base64Decrypt("not base64 !!"), "");
  EXPECT_EQ(VQStringUtil::aes256Base64Decrypt(legacyCipherText("x", std::string(32, 'z'))), "");

  // Replaces the setting while running. The text refused just above now decrypts, which shows that
  // the key is looked up on each call.
  VQClientTunables tunables;
  tunables.legacyCredentialKey = std::string(32, 'z');
  VQClientTunables::set(tunables);
  EXPECT_EQ(VQStringUtil::aes256Base64Decrypt(legacyCipherText("x", std::string(32, 'z'))), "x");
}

// The clock does not advance here, so names must differ by suffix. The test writes none of the
// returned paths, so checking the disk alone would not keep them apart.
TEST(VQStringUtilTest, CacheFileNamesNeverCollideWithinOneMillisecond) {
  supporttest::TestEnvironment environment;
  const std::string buffer = VQOptions::optionsWithAppkey("org#app")->workPath() + "/chatbuffer";
  EXPECT_EQ(VQStringUtil::dataBufferPath(), buffer);

  const auto millis = std::to_string(static_cast<long long>(environment.clock().now() * 1000));
  std::set<std::string> paths;
  for (int i = 0; i < 5; ++i) paths.insert(VQStringUtil::cacheFilePath(false));
  paths.insert(VQStringUtil::cacheFilePath(true));
  // A file that already exists under a later name. The nine requests below use the plain name and
  // _2 to _8, and the ninth has to step over _9.
  foundation::FileManager::writeAtomically(buffer + "/" + millis + "_9.pdf", {1});
  for (int i = 0; i < 9; ++i) paths.insert(VQStringUtil::cacheFilePath(false, "pdf"));
  // Five plain names, one thumbnail and nine with an extension make 15; any repeat would shrink
  // the set.
  EXPECT_EQ(paths.size(), 15u);
  EXPECT_TRUE(paths.count(buffer + "/" + millis));
  EXPECT_TRUE(paths.count(buffer + "/thumb_" + millis));
  EXPECT_TRUE(paths.count(buffer + "/" + millis + ".pdf"));
  EXPECT_FALSE(paths.count(buffer + "/" + millis + "_9.pdf"));
}

// The part of a stored path from /Documents or /Library on is kept and the current home goes in
// front of it.
TEST(VQStringUtilTest, StoredPathsMoveOntoTheCurrentHome) {
  supporttest::TestEnvironment environment;
  const std::string work = VQOptions::optionsWithAppkey("org#app")->workPath();
  const std::string home = environment.home();
  EXPECT_EQ(VQStringUtil::resetLocalPath("/old/home/Documents/a/b.jpg"), home + "/Documents/a/b.jpg");
  // When both folder names occur, Documents decides, even though Library comes first in the path.
  EXPECT_EQ(VQStringUtil::resetLocalPath("/old/Library/x/Documents/c"), home + "/Documents/c");
  EXPECT_EQ(VQStringUtil::resetLocalPath("/old/Library/Caches/c"), home + "/Library/Caches/c");
  // The work path already lies inside the current home, so the path stays as it is; rewriting it
  // would cut out the folders before /Documents.
  EXPECT_EQ(VQStringUtil::resetLocalPath(work + "/Documents/c"), work + "/Documents/c");
  // Without either folder name there is nothing to anchor on, and the path is returned unchanged.
  EXPECT_EQ(VQStringUtil::resetLocalPath("/elsewhere/c"), "/elsewhere/c");
  EXPECT_EQ(VQStringUtil::resetLocalPath(""), "");
}

// Reads convert where they can, 12 to "12" and "34" to 34. Otherwise they fall back to an empty
// string or zero, so callers need not check the kind first.
TEST(VQDictionaryUtilTest, ReadsTolerateMissingNullAndOtherKinds) {
  Value dictionary = Value::makeDictionary();
  dictionary.setObject(12, "number");
  dictionary.setObject("34", "text");
  dictionary.setObject(Value::makeArray(), "array");
  dictionary.mutableDictionary()->emplace("null", Value());
  EXPECT_EQ(VQDictionaryUtil::safeStringValueForKey(dictionary, "number"), "12");
  EXPECT_EQ(VQDictionaryUtil::safeStringValueForKey(dictionary, "array"), "");
  EXPECT_EQ(VQDictionaryUtil::safeIntValueForKey(dictionary, "text"), 34);
  EXPECT_EQ(VQDictionaryUtil::safeLongLongValueForKey(dictionary, "array"), 0);
  EXPECT_EQ(VQDictionaryUtil::safeDoubleValueForKey(dictionary, "missing"), 0.0);
  EXPECT_TRUE(VQDictionaryUtil::safeObjectForKey(dictionary, "null").isNull());
}

// Code 0 counts as success even with a description, so both it and a missing core error give null.
TEST(VQErrorTest, CoreErrorsBecomeInterfaceErrorsAndSuccessIsNull) {
  EXPECT_EQ(VQError::errorWithCoreError(nullptr), nullptr);
  const velquo::VQError success(0, "fine");
  EXPECT_EQ(VQError::errorWithCoreError(&success), nullptr);
  // Built with code 0 and then changed by hand, so the error has a failure code without any
  // description. The conversion must pass on the empty text and not invent one.
  velquo::VQError unknown(0);
  unknown.code = 303;
  unknown.description.clear();
  const auto error = VQError::errorWithCoreError(&unknown);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 303);
  EXPECT_EQ(error->errorDescription, "");
  // Here only a code is given, so the description comes from the core error's own text for 301.
  const auto timeout = VQError::errorWithCoreError(std::make_shared<velquo::VQError>(301));
  EXPECT_EQ(timeout->errorDescription, "Wait server response timeout.");
}

}  // namespace
}  // namespace vqsdk
