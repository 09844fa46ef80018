/*
 * Archives an object to bytes and rebuilds it, then checks which bytes are refused. The object
 * writes its fields to a coder by key, and a static function reads them back into a new one.
 * Refusal shows as an empty result.
 */
#include "platform/foundation/KeyedArchiver.h"

#include <gtest/gtest.h>

using foundation::Coder;
using foundation::Data;
using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;
using foundation::Value;

namespace {

struct Advert : foundation::Coding {
  std::string name;
  std::int64_t frequency = 0;
  static const char* archiveClassName() { return "Advert"; }
  void encodeWithCoder(Coder& coder) const override {
    coder.encodeObject(name, "name");
    coder.encodeInt(frequency, "frequency");
  }
  // The keys must match those in encodeWithCoder, since fields are found by key.
  static std::shared_ptr<Advert> initWithCoder(const Coder& coder) {
    auto a = std::make_shared<Advert>();
    a->name = coder.decodeObjectForKey("name").stringValue();
    a->frequency = coder.decodeIntForKey("frequency");
    return a;
  }
};

}  // namespace

TEST(KeyedArchiverTest, RoundTripsAndRefusesOtherBytes) {
  Advert ad;
  ad.name = "开屏";
  ad.frequency = 3;
  Data bytes = KeyedArchiver::archivedDataWithRootObject(ad);
  auto back = KeyedUnarchiver::unarchiveObjectWithData<Advert>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "开屏");
  EXPECT_EQ(back->frequency, 3);

  EXPECT_FALSE(KeyedUnarchiver::coderForData(bytes, "Other")) << "another class's archive";
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData<Advert>(Data{1, 2, 3}));
  // One missing byte at the end must be enough to refuse the archive.
  Data cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData<Advert>(cut));
}
