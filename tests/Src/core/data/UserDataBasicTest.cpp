/*
 * Stores plain settings and archived ADObj entries, then reads them back in the same process or
 * after a simulated restart. For a restart, a child process does the writing, the parent resets
 * its standard defaults, and only then does it read, so the values have to come from storage.
 * Adverts are kept as an array of archives under one key, which is why damaged and foreign entries
 * in that array are tested too.
 */
#include "Src/core/data/UserDataBasic.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "Src/core/data/ADObj.h"
#include "platform/foundation/KeyedArchiver.h"
#include "tests/support/TestEnvironment.h"
#include "platform/foundation/UserDefaults.h"

using foundation::Value;

namespace {

// The text fields all differ from one another, and with type 3 the two numbers differ as well, so
// two archive keys that were swapped would show in the comparison.
std::shared_ptr<ADObj> advert(const std::string& place, std::int32_t type) {
  auto ad = std::make_shared<ADObj>();
  ad->placeId = place;
  ad->contentId = "c" + place;
  ad->goToType = type;
  ad->goToIdOrURL = "http://example.invalid/" + place;
  ad->goToName = "名字";
  ad->goToDes = "desc";
  ad->picNormal = "n.png";
  ad->pic4S = "4s.png";
  ad->pic5S = "5s.png";
  ad->picPad = "pad.png";
  ad->isPadNeed = true;
  ad->pic6 = "6.png";
  ad->pic6P = "6p.png";
  ad->showFrequence = 2;
  return ad;
}

// Runs `work` in a child process, as a separate run of the app would.
void inAnotherProcess(const std::function<void()>& work) {
  // The child works on a copy of the memory. What it sets cannot reach the parent's objects, only
  // the stored settings.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The _exit that follows skips destructors and exit handlers, so the child does not tear down
    // the parent's test environment. It also means that the work must have stored its settings by
    // the time it returns.
    work();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A child ended by a signal has no exit status to compare, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

class UserDataBasicTest : public ::testing::Test {
 protected:
  supporttest::TestEnvironment env_;
};

TEST_F(UserDataBasicTest, ValuesAndIntegers) {
  EXPECT_TRUE(UserDataBasic::getObjectForKey("guideShowKeyNew").isNull());
  // An unset key reads as 0, just like a stored 0; getObjectForKey tells them apart, because it
  // answers null.
  EXPECT_EQ(UserDataBasic::getIntValueForKey("todayFirstActiveInPHP"), 0);
  UserDataBasic::setObject(Value("101"), "guideShowKeyNew");
  UserDataBasic::setObject(Value("7"), "seven");
  UserDataBasic::setIntValue(-3, "minus");
  EXPECT_EQ(UserDataBasic::getObjectForKey("guideShowKeyNew").stringValue(), "101");
  EXPECT_EQ(UserDataBasic::getIntValueForKey("seven"), 7);
  EXPECT_EQ(UserDataBasic::getIntValueForKey("minus"), -3);
  UserDataBasic::removeObjectForkey("guideShowKeyNew");
  EXPECT_TRUE(UserDataBasic::getObjectForKey("guideShowKeyNew").isNull());
}

TEST_F(UserDataBasicTest, SettingsWrittenByOneProcessAreReadByAnother) {
  inAnotherProcess([] {
    UserDataBasic::setObject(Value(Value::Array{Value("坏"), Value("词")}), "DenyWordsArrayLocalKey");
    UserDataBasic::setIntValue(15, "todayFirstActiveInPHP");
  });
  // Without the reset the parent could answer from settings it loaded before the child wrote.
  foundation::UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(UserDataBasic::getObjectForKey("DenyWordsArrayLocalKey")[std::size_t{1}].stringValue(), "词");
  EXPECT_EQ(UserDataBasic::getIntValueForKey("todayFirstActiveInPHP"), 15);
}

TEST_F(UserDataBasicTest, AdvertsSurviveARestartUnderTheirKeys) {
  inAnotherProcess([] {
    UserDataBasic::saveThisObjectArray<ADObj>({advert("1", 2)}, "ADQueue");
    // Adds to the array saved just before, so advert "2" lands at index 1 behind "1".
    UserDataBasic::saveThisObjectToArray(*advert("2", 3), "ADQueue");
  });
  foundation::UserDefaults::resetStandardUserDefaults();
  auto ads = UserDataBasic::readObjectArrayForKey<ADObj>("ADQueue");
  ASSERT_EQ(ads.size(), 2u);
  auto expected = advert("2", 3);
  const ADObj& back = *ads[1];
  EXPECT_EQ(ads[0]->placeId, "1");
  EXPECT_EQ(back.placeId, expected->placeId);
  EXPECT_EQ(back.contentId, expected->contentId);
  EXPECT_EQ(back.goToType, 3);
  EXPECT_EQ(back.goToIdOrURL, expected->goToIdOrURL);
  EXPECT_EQ(back.goToName, "名字");
  EXPECT_EQ(back.goToDes, expected->goToDes);
  EXPECT_EQ(back.picNormal, expected->picNormal);
  EXPECT_EQ(back.pic4S, expected->pic4S);
  EXPECT_EQ(back.pic5S, expected->pic5S);
  EXPECT_EQ(back.picPad, expected->picPad);
  EXPECT_TRUE(back.isPadNeed);
  EXPECT_EQ(back.pic6, expected->pic6);
  EXPECT_EQ(back.pic6P, expected->pic6P);
  EXPECT_EQ(back.showFrequence, 2);

  // The archive holds exactly the fourteen numbered keys.
  foundation::Coder coder;
  expected->encodeWithCoder(coder);
  std::vector<std::string> keys;
  for (const auto& [key, value] : coder.fields().dictionaryValue()) keys.push_back(key);
  // The keys are compared in text order, which puts "10" before "2". They are the stored format:
  // renumbering a field would make it unreadable in archives already saved.
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "10", "11", "12", "13", "14", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(UserDataBasicTest, ObjectArraysEdgeCases) {
  EXPECT_TRUE(UserDataBasic::readObjectArrayForKey<ADObj>("absent").empty());
  UserDataBasic::saveThisObjectArray<ADObj>({}, "empty");
  // Saving no objects stores an empty array and does not remove the key, although reading objects
  // gives the same empty result for both.
  EXPECT_TRUE(UserDataBasic::getObjectForKey("empty").isArray());
  EXPECT_TRUE(UserDataBasic::readObjectArrayForKey<ADObj>("empty").empty());

  // Entries that are not adverts are skipped; a non-array value reads empty.
  Value mixed = Value::makeArray();
  mixed.addObject(Value("junk"));
  mixed.addObject(foundation::KeyedArchiver::archivedDataWithRootObject(*advert("9", 1)));
  // This is binary data like a real archive but cannot be decoded as one; the text "junk" is of
  // the wrong kind altogether. Only the advert between them is returned.
  mixed.addObject(Value(foundation::Data{1, 2, 3}));
  UserDataBasic::setObject(mixed, "ADQueue");
  auto ads = UserDataBasic::readObjectArrayForKey<ADObj>("ADQueue");
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_EQ(ads[0]->placeId, "9");
  UserDataBasic::setObject(Value("text"), "ADQueue");
  EXPECT_TRUE(UserDataBasic::readObjectArrayForKey<ADObj>("ADQueue").empty());
  // The key holds a text at this point. Adding an object starts a new array in its place, so the
  // size is 1.
  UserDataBasic::saveThisObjectToArray(*advert("5", 1), "ADQueue");
  EXPECT_EQ(UserDataBasic::readObjectArrayForKey<ADObj>("ADQueue").size(), 1u);

  // An archive without its typed keys restores the initial values.
  foundation::Coder partial(Value::makeDictionary());
  auto restored = ADObj::initWithCoder(partial);
  EXPECT_EQ(restored->goToType, 0);
  EXPECT_FALSE(restored->isPadNeed);
}

}  // namespace
