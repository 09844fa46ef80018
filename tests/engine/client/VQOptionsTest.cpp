// Options: defaults, the persisted auto-login switch, switches that reach the
// running engine, and the carry-over of the earlier version's options file.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "engine/client/VQClient.h"
#include "engine/client/VQClientTunables.h"
#include "engine/client/VQDataUtil.h"
#include "engine/client/VQOptions.h"
#include "engine/runtime/VQChatConfigs.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestEnvironment.h"

namespace vqsdk {
namespace {

using foundation::Value;

// The first valid key creates the shared options, and later calls return that same object whatever
// key they pass. An empty key gives null both before and after, without replacing the object.
TEST(VQOptionsTest, SharedOptionsKeepTheFirstKey) {
  supporttest::TestEnvironment environment;
  EXPECT_EQ(VQOptions::optionsWithAppkey(""), nullptr);
  const auto first = VQOptions::optionsWithAppkey("org#app");
  EXPECT_EQ(VQOptions::optionsWithAppkey("other#key"), first);
  EXPECT_EQ(first->appkey(), "org#app");
  EXPECT_EQ(VQOptions::optionsWithAppkey(""), nullptr);
}

// Regression: the shared client and options outlived their test, so the
// next test got the same client, with the engine the first one started, and
// options pointing into a home already deleted.
TEST(VQOptionsTest, EachTestEnvironmentStartsWithANewSharedClientAndOptions) {
  // Held weakly so that the test itself does not keep the client alive past its environment.
  std::weak_ptr<VQClient> firstClient;
  std::string firstWorkPath;
  {
    // The inner block ends this environment, which must release the shared client and options
    // before the next one starts.
    supporttest::TestEnvironment environment;
    firstClient = VQClient::sharedClient();
    EXPECT_EQ(VQClient::sharedClient(), firstClient.lock());
    firstWorkPath = VQOptions::optionsWithAppkey("org#app")->workPath();
  }
  EXPECT_TRUE(firstClient.expired());
  supporttest::TestEnvironment environment;
  EXPECT_EQ(VQOptions::sharedOptions(), nullptr);
  const std::string workPath = VQOptions::optionsWithAppkey("org#app")->workPath();
  EXPECT_NE(workPath, firstWorkPath);
  // rfind with position 0 matches only at the start, so this checks that the work path lies inside
  // the new home.
  EXPECT_EQ(workPath.rfind(environment.home() + "/", 0), 0u) << workPath;
}

// Switching auto-login off must remove the stored name and password as well as saving the switch.
TEST(VQOptionsTest, AutoLoginIsOnByDefaultAndOffSurvivesARestartWithoutCredentials) {
  supporttest::TestEnvironment environment;
  auto defaults = foundation::UserDefaults::standardUserDefaults();
  VQOptions options("org#app");
  EXPECT_TRUE(options.isAutoLogin());
  EXPECT_TRUE(options.usingHttps());
  defaults->setObject("alice", VQClientNames::kUsernameKey);
  defaults->setObject("secret", VQClientNames::kPasswordKey);
  options.setIsAutoLogin(false);
  EXPECT_TRUE(defaults->objectForKey(VQClientNames::kUsernameKey).isNull());
  EXPECT_TRUE(defaults->objectForKey(VQClientNames::kPasswordKey).isNull());
  // A second options object stands in for a restart: it can know the switch only from the stored
  // defaults.
  EXPECT_FALSE(VQOptions("org#app").isAutoLogin());
}

TEST(VQOptionsTest, SwitchesReachTheRunningEngineExceptSandbox) {
  // No file can exist below /dev/null, so nothing these switches store reaches the disk. The test
  // has no environment of its own to give it a temporary home.
  VQOptions options("org#app", std::make_shared<foundation::UserDefaults>("/dev/null/none"));
  options.setEnableDeliveryAck(true);
  auto configs = std::make_shared<velquo::VQChatConfigs>("", "/tmp", "org#app", 0);
  // Switches set from here on are passed to these configs. The delivery acknowledgement was set
  // before, and attaching does not copy it over.
  options.setClientConfigs(configs);
  EXPECT_FALSE(configs->enableDeliveryAck);  // read from the options when the engine starts
  options.setIsChatroomOwnerLeaveAllowed(false);
  options.setUsingHttps(false);
  options.setIsSandboxMode(true);
  EXPECT_FALSE(configs->isChatroomOwnerLeaveAllowed);
  EXPECT_FALSE(configs->usingHttps);
  // The sandbox switch is the exception: it was set after attaching, yet the configs keep their
  // old value.
  EXPECT_FALSE(configs->isSandboxMode);
}

// Produces a password the way the earlier file stores it: AES-256 in ECB mode, then Base64. The
// key comes from the current tunables, the same setting the import reads, and must supply the 32
// bytes that the cipher takes from its pointer.
std::string legacyPassword(const std::string& plain) {
  const std::string key = VQClientTunables::current().legacyCredentialKey;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // Padding adds between 1 and 16 bytes, so 16 spare bytes are enough: the 6 bytes of "s3cret"
  // become one block of 16.
  foundation::Data out(plain.size() + 16);
  int written = 0;
  int last = 0;
  EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
  EVP_EncryptUpdate(context, out.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  // Writes the padded last block after the bytes already produced; the two lengths together give
  // the final size.
  EVP_EncryptFinal_ex(context, out.data() + written, &last);
  EVP_CIPHER_CTX_free(context);
  out.resize(static_cast<size_t>(written + last));
  return VQDataUtil::base64EncodedString(out, 0);
}

// Puts the file where the import looks for it. It has to run before the options are constructed,
// because the constructor does the import.
void writeLegacyFile(const Value& contents) {
  const std::string folder = foundation::FileManager::libraryDirectory() + "/velquoDB";
  foundation::FileManager::createDirectoryAtPath(folder);
  foundation::FileManager::writeAtomically(folder + "/velquoConfig.plist",
                                           foundation::PropertyListSerialization::dataFromPropertyList(contents));
}

TEST(VQOptionsTest, EarlierVersionFileIsCarriedOverOnceAndDeleted) {
  // Credentials are taken over only if auto-login was on. An "off" still stores the switch, and a
  // value that is not a number stores neither.
  const struct {
    const char* name;
    Value autoLogin;
    bool storesCredentials;
    bool storesSwitch;
  } cases[] = {
      {"on", Value(true), true, true},
      {"off", Value(false), false, true},
      {"not a number", Value("yes"), false, false},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    // A new environment for each case keeps the defaults and files of one case from leaking into
    // the next.
    supporttest::TestEnvironment environment;
    Value contents = Value::makeDictionary();
    contents.setObject(entry.autoLogin, "AutoLogin");
    contents.setObject("alice", "username");
    contents.setObject(legacyPassword("s3cret"), "password");
    writeLegacyFile(contents);

    VQOptions options("org#app");
    const auto defaults = options.userDefaults();
    EXPECT_EQ(defaults->stringForKey(VQClientNames::kUsernameKey), entry.storesCredentials ? "alice" : "");
    EXPECT_EQ(defaults->stringForKey(VQClientNames::kPasswordKey), entry.storesCredentials ? "s3cret" : "");
    // Checks only whether a switch was stored, not its value.
    EXPECT_EQ(!defaults->objectForKey(VQClientNames::kAutoLoginKey).isNull(), entry.storesSwitch);
    // The file goes even when nothing was taken from it, so a later start finds nothing to import.
    EXPECT_FALSE(foundation::FileManager::fileExistsAtPath(foundation::FileManager::libraryDirectory() +
                                                           "/velquoDB/velquoConfig.plist"));
  }
}

}  // namespace
}  // namespace vqsdk
