/*
 * Wraps a plain value in ValueRoot so the keyed archiver can take it as a root object, and unwraps
 * it on the way back. Both directions must use the same class name and root key.
 */
#include "Src/ui/ConvertToNSData.h"

namespace ConvertToNSData {
namespace {

constexpr const char* kRootKey = "root";

// A plain value as the root object of a keyed archive.
class ValueRoot : public foundation::Coding {
 public:
  explicit ValueRoot(const foundation::Value& value) : value_(value) {}
  void encodeWithCoder(foundation::Coder& coder) const override { coder.encodeObject(value_, kRootKey); }

 private:
  // A reference, not a copy: the value must outlive this object, which here lasts for one
  // archiving call.
  const foundation::Value& value_;
};

}  // namespace

foundation::Data convertObjToNSData(const foundation::Value& object) {
  return foundation::KeyedArchiver::archivedDataWithRootObject(ValueRoot(object), kValueArchiveClassName);
}

foundation::Value convertNSDataToObj(const foundation::Value& receiver) {
  if (!receiver.isData()) return foundation::Value();
  auto coder = foundation::KeyedUnarchiver::coderForData(receiver.dataValue(), kValueArchiveClassName);
  return coder ? coder->decodeObjectForKey(kRootKey) : foundation::Value();
}

}  // namespace ConvertToNSData
